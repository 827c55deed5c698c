/*
 * Moves the general settings between the running configuration and the settings store, and
 * converts, checks and writes the company code. FromConfig takes a copy to edit and Save puts it
 * back, into the configuration as well as the store. The company code goes its own way: its text
 * is split by ParseCompanyCode, and WriteCompany puts the parts in the database. The Accepts
 * functions check texts alone and change nothing.
 */
#include "settings/BaseConfigSettings.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ServerPort.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The whole number nearest to the text's numeric value; false when the text is not a number
// or the value does not fit 32 bits.
bool wholeNumber(const QString& text, qint64& value)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    // Rounding comes before the range test, so 2147483647.4 is taken and 2147483647.6 is refused.
    const double r = RoundHalfEven(d);
    if (r < -2147483648.0 || r > 2147483647.0)
        return false;
    value = static_cast<qint64>(r);
    return true;
}

// An empty, unreadable or too large piece counts as 0, so splitting a code cannot fail.
qint32 pieceValue(const QString& piece)
{
    qint64 v = 0;
    return wholeNumber(piece, v) ? static_cast<qint32>(v) : 0;
}
} // namespace

// Several switches are numbers in the configuration: any non-zero HouseScale is on, but
// DispAddress must be exactly 1.
BaseConfigSettings BaseConfigSettings::FromConfig(const GlobalConfig& config)
{
    BaseConfigSettings s;
    s.ConsultingDir = config.ConsultingConfig.Dir;
    s.DBPort = config.DBPort;
    s.BackupEnable = config.CardDataBackup.Enable;
    s.BackupDir = config.CardDataBackup.Dir;
    s.HasMap = config.MapConfig.MapVersion != 0;
    s.MapDir = config.MapConfig.MapDir;
    s.AdrDir = config.MapConfig.AdrDir;
    s.Radius = config.MapConfig.Radius;
    s.HouseScale = config.HouseScale != 0;
    s.DispAddress = config.DispAddress == 1;
    // The flag has two homes, chosen by the model; Save makes the same choice, so the two must be
    // changed together.
    s.Extension = config.LoginInfo.SystemModel == 1 ? config.AdminAccount.SupportFlag : config.PreferenceConfig.NaviFlg;
    s.MainResize = config.MainResize;
    return s;
}

// Each value is set in `config` and then written under its own key.
void BaseConfigSettings::Save(GlobalConfig& config) const
{
    config.ConsultingConfig.Dir = ConsultingDir;
    SaveIniSetting(kVantelo, QStringLiteral("Consulting"), QStringLiteral("DIR"), ConsultingDir);
    config.DBPort = DBPort;
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("DBPort"), QString::number(DBPort));
    config.CardDataBackup.Enable = BackupEnable;
    SaveIniSetting(kVantelo, QStringLiteral("BkUp"), QStringLiteral("ENABLE"), flagText(BackupEnable));
    config.CardDataBackup.Dir = BackupDir;
    SaveIniSetting(kVantelo, QStringLiteral("BkUp"), QStringLiteral("DIR"), BackupDir);
    // Without map software the stored folders are left alone rather than overwritten with values
    // nobody could edit.
    if (HasMap) {
        config.MapConfig.MapDir = MapDir;
        config.MapConfig.AdrDir = AdrDir;
        SaveIniSetting(QStringLiteral("RegAtlas"), QStringLiteral("PathSection"), QStringLiteral("MapDir"), MapDir);
        SaveIniSetting(QStringLiteral("RegAtlas"), QStringLiteral("PathSection"), QStringLiteral("AdrDir"), AdrDir);
    }
    // The radius is kept with or without a map, which is why it stands between the two map blocks.
    config.MapConfig.Radius = Radius;
    SaveIniSetting(QStringLiteral("regRadius"), QStringLiteral("RadiusSection"), QStringLiteral("Radius"),
                   QString::number(Radius));
    if (HasMap) {
        config.HouseScale = HouseScale ? 1 : 0;
        config.HouseScaleOn = HouseScale;
        SaveIniSetting(kVantelo, QStringLiteral("MAP"), QStringLiteral("HouseScale"), flagText(HouseScale));
        config.DispAddress = DispAddress ? 1 : 0;
        SaveIniSetting(kVantelo, QStringLiteral("MAP"), QStringLiteral("DispAddress"), flagText(DispAddress));
    }
    if (config.LoginInfo.SystemModel == 1) {
        config.AdminAccount.SupportFlag = Extension;
        SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("Halcyra"), flagText(Extension));
    } else {
        config.PreferenceConfig.NaviFlg = Extension;
        SaveIniSetting(kVantelo, QStringLiteral("FlashData"), QStringLiteral("NaviFlg"), flagText(Extension));
    }
    config.MainResize = MainResize;
    SaveIniSetting(kVantelo, QStringLiteral("Login"), QStringLiteral("MainResize"), flagText(MainResize));
}

// The parts after ID are padded to fixed widths so that the code can be split again from its right
// end. ID 12, EID 34, BID 5 and SID 6 give "120000340506" with five levels and "12000034" without.
QString BaseConfigSettings::CompanyCodeText(const CompanyIds& ids, bool levelFive)
{
    if (ids.ID <= 0)
        return QStringLiteral("0");
    QString text = QString::number(ids.ID) + QStringLiteral("%1").arg(ids.EID, 6, 10, QLatin1Char('0'));
    if (levelFive)
        text += QStringLiteral("%1%2").arg(ids.BID, 2, 10, QLatin1Char('0')).arg(ids.SID, 2, 10, QLatin1Char('0'));
    return text;
}

// Reverses CompanyCodeText. With five levels "120000340506" loses 06, then 05, then 000034, and
// leaves 12 as ID.
CompanyIds BaseConfigSettings::ParseCompanyCode(const QString& text, bool levelFive)
{
    QString rest = TrimNull(text);
    CompanyIds ids;
    // Reads the last characters and cuts them off, so each call sees what the one before left; the
    // order SID, BID, EID is therefore fixed.
    auto takeRight = [&rest](int count) {
        const qint32 v = pieceValue(rest.right(count));
        rest.chop(count);
        return v;
    };
    // Each part is taken only if something remains to its left. A code of nine characters has no
    // SID but still a BID, and one of six or fewer is all ID.
    if (levelFive) {
        if (rest.size() > 10)
            ids.SID = takeRight(2);
        if (rest.size() > 8)
            ids.BID = takeRight(2);
    }
    if (rest.size() > 6)
        ids.EID = takeRight(6);
    ids.ID = pieceValue(rest);
    return ids;
}

bool BaseConfigSettings::SameCompany(const CompanyIds& a, const CompanyIds& b)
{
    return a.ID == b.ID && a.EID == b.EID && a.BID == b.BID && a.SID == b.SID;
}

// The table is emptied before the insert, so a failed insert leaves it without a row unless the
// caller rolls the transaction back.
bool BaseConfigSettings::WriteCompany(DbConnection& db, const CompanyIds& ids, bool levelFive, QString& error)
{
    // The table holds one row; it is inserted by position, as the table's columns stand.
    if (!db.execute(QStringLiteral("TRUNCATE TABLE Company"))) {
        error = db.lastError();
        return false;
    }
    // An insert by position needs a value for every column: four with five levels, otherwise two.
    const bool ok = levelFive
        ? db.execute(QStringLiteral("INSERT INTO Company VALUES (?,?,?,?)"), {ids.ID, ids.EID, ids.BID, ids.SID})
        : db.execute(QStringLiteral("INSERT INTO Company VALUES (?,?)"), {ids.ID, ids.EID});
    if (!ok)
        error = db.lastError();
    return ok;
}

// Seven characters are one digit of ID and the six of EID, so the "0" that CompanyCodeText gives
// for no company is refused.
bool BaseConfigSettings::AcceptsCompanyCode(const QString& text)
{
    bool numeric = false;
    text.toDouble(&numeric);
    return numeric && text.size() >= 7;
}

bool BaseConfigSettings::AcceptsPort(const QString& text)
{
    qint64 v = 0;
    return wholeNumber(text, v) && IsServerPort(v);
}

// The limits apply to the rounded value: 1000.4 passes as 1000.
bool BaseConfigSettings::AcceptsRadius(const QString& text)
{
    qint64 v = 0;
    return wholeNumber(text, v) && v >= 0 && v <= 1000;
}

// The folder must exist at the moment of the check.
bool BaseConfigSettings::AcceptsFolder(const QString& text)
{
    return !text.isEmpty() && QFileInfo(text).isDir();
}
