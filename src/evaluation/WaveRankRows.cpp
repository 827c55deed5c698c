/*
 * Carries the data of one ranking run: settings are copied from the configuration once and then
 * handed to the readers and the evaluator as narrower records. The helpers below them write the
 * optional trace and locate a belong or driver row by linear search. Organisation mode changes
 * that search, because belongs are then compared by grouped code instead of raw ID.
 */
#include "evaluation/WaveRankRows.h"

#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <QFile>

namespace WaveRanking {

WaveRankingSettings WaveRankingSettings::FromConfig(const GlobalConfig& config, const RankThresholdTable& thresholds,
                                                    const OrgSelection& org, DbEngine engine)
{
    WaveRankingSettings s;
    s.OrganisationMode = config.FeatureFlags.HasHighwayDistance;
    s.RankingOptPrint = config.RankingOptPrint;
    s.TaniKyori = config.TaniKyori;
    s.BBMode = config.BBMode;
    s.BikeBands = config.BikeBands;
    s.SpeedBandLimits = config.SpeedBandLimits;
    s.MonCalc = config.PreferenceConfig.MonCalc;
    s.SystemModel = config.LoginInfo.SystemModel;
    s.Engine = engine;
    s.Org = org;
    s.Thresholds = thresholds;
    s.Today = QDate::currentDate();
    return s;
}

WaveReadOptions WaveRankingSettings::readOptions() const
{
    WaveReadOptions o;
    o.SystemModel = SystemModel;
    o.RankingOptPrint = RankingOptPrint;
    o.BikeBands = BikeBands;
    o.OrganisationMode = OrganisationMode;
    o.OrgSelectionIds = Org.Ids;
    o.Engine = Engine;
    return o;
}

WaveEvalSettings WaveRankingSettings::evalSettings() const
{
    WaveEvalSettings e;
    e.MonCalc = MonCalc;
    e.RankingOptPrint = RankingOptPrint;
    // An address, not a copy: the result must not outlive the settings record it was taken from.
    e.Thresholds = &Thresholds;
    return e;
}

void RankingLog::start(const QString& path)
{
    m_path = path;
    // The file's presence is the switch, so it has to be read before the removal below.
    m_on = QFile::exists(path);
    // The first line creates it again.
    if (m_on)
        QFile::remove(path);
}

void RankingLog::write(const QString& text) const
{
    if (!m_on)
        return;
    // Opened and closed for each line, so earlier lines are already written if the run stops. A
    // failed open drops the line silently.
    QFile file(m_path);
    if (!file.open(QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")) + QLatin1Char(' ')
                         + text + QStringLiteral("\r\n");
    file.write(ToCp932(line));
}

QString FormatBelongCode(const WaveRankingState& state, qint32 code)
{
    QString text = FormatCode6(code);
    // With code 030112 and no level-2 choice the result is "030100", so 030112 and 030145 give the
    // same key.
    if (state.Settings.Org.Ids[1] == 0 && text.size() >= 6)
        text.replace(4, 2, QStringLiteral("00"));
    return text;
}

bool FindRankRow(const WaveRankingState& state, const QVector<WaveRankRow>& rows, qint32& found, qint32 key,
                 bool belongMode, qint32 kind)
{
    found = 0;
    const bool org = state.Settings.OrganisationMode;
    const QString keyCode = org && belongMode ? FormatBelongCode(state, key) : QString();
    for (int i = 1; i < rows.size(); ++i) {
        const WaveRankRow& r = rows[i];
        // Driver rows carry a BelongID too and must not be taken for the belong's own row.
        if (belongMode && r.DriverID != -1)
            continue;
        bool match = false;
        if (belongMode)
            match = org ? FormatBelongCode(state, r.BelongID) == keyCode : r.BelongID == key;
        else
            match = r.DriverID == key;
        if (match && r.Kind == kind) {
            found = i;
            return true;
        }
    }
    return false;
}

QString LogNumber(double value)
{
    return QString::number(value, 'g', 7);
}

}   // namespace WaveRanking
