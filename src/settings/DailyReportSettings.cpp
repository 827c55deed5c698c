/*
 * Loads and saves the daily report settings, decides which options the installation supports, and
 * checks the temperature and CO2 entries. A DailyReportEnvironment, taken once from the running
 * program, selects the groups of settings that are read and written, so Load and Save should be
 * given the same one. Load is not purely a read: it corrects some stored values in the settings
 * file. The shown flags it sets are used again by Save, which writes options that are not shown as
 * off.
 */
#include "settings/DailyReportSettings.h"

#include "core/CommonHelpers.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <QDir>

namespace {
const QString kGavrel = QStringLiteral("Gavrel");
const QString kRept = QStringLiteral("ReptSection");
const QString kTemplates = QStringLiteral("rgReptName");
const QString kTimes = QStringLiteral("RegReptTime");
const QString kUser = QStringLiteral("UserSection");

QString get(const QString& key, const QString& def)
{
    return GetIniSetting(kGavrel, kRept, key, def);
}
// A whole number as the settings file holds it; anything else 0.
int whole(const QString& text)
{
    bool ok = false;
    const qint16 v = ToInteger(Val(text), &ok);
    return ok ? v : 0;
}
// Any non-zero number counts as on; `def` applies when the key has no value.
bool tick(const QString& key, bool def)
{
    return whole(get(key, def ? QStringLiteral("1") : QStringLiteral("0"))) != 0;
}
QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
// Accepts the time with or without seconds and with a one-digit hour, so "5:00" and "05:00:00" are
// the same; text in neither form gives `def`.
QTime timeOr(const QString& key, const QTime& def)
{
    const QString text = GetIniSetting(kTimes, kUser, key, def.toString(QStringLiteral("HH:mm:ss"))).trimmed();
    for (const char* form : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(form));
        if (t.isValid())
            return t;
    }
    return def;
}
// The names contain Japanese characters, so they are decoded as UTF-8 and this source must be kept
// in that encoding.
QString programFile(const QString& folder, const char* name)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(QString::fromUtf8(name)));
}
} // namespace

// Gathers what the rules below depend on in one value, so that they can be applied to an
// environment that is not the running one.
DailyReportEnvironment DailyReportEnvironment::Current()
{
    const GlobalConfig& c = TheConfig();
    DailyReportEnvironment env;
    env.SystemModel = c.LoginInfo.SystemModel;
    env.NaviFlg = c.PreferenceConfig.NaviFlg;
    env.BBMode = c.BBMode;
    env.ProgramFolder = ::ProgramFolder();
    env.GavrelVersion = GetFileVersionText(QDir(env.ProgramFolder).filePath(QStringLiteral("Gavrel.EXE")));
    return env;
}

// Kind 0 is asked for the GrpColor option and kind 1 for the two diagnosis options; other kinds
// are unsupported.
bool DailyReportSettings::IsReportOptionSupported(int kind, const DailyReportEnvironment& env)
{
    if (kind != 0 && kind != 1)
        return false;
    // Either condition is enough by itself, and the program's version is then not looked at.
    if (env.SystemModel == 1 || env.NaviFlg)
        return true;
    // major.minor.revision: the build (third part) does not count.
    const QStringList parts = env.GavrelVersion.split(u'.');
    // Stays 0, below both limits, when the version does not have exactly four parts; an empty
    // version splits into one.
    qint64 number = 0;
    if (parts.size() == 4)
        number = VersionToNumber(parts[0] + u'.' + parts[1] + u'.' + parts[3]).toLongLong();
    // The limit for kind 1 is the higher one, so a version that supports it supports kind 0 too.
    return number >= (kind == 0 ? 1003011 : 3001001);
}

DailyReportSettings DailyReportSettings::Load(const DailyReportEnvironment& env)
{
    DailyReportSettings s;
    if (env.ShowsQuorba()) {
        s.ReptName = GetIniSetting(kTemplates, kUser, QStringLiteral("ReptName"),
                                   programFile(env.ProgramFolder, "日報_カスタム_EV.xls"));
        // The presence of the key counts, not its value.
        s.SysVerSet = !GetIniSetting(QStringLiteral("RegDlent"), QStringLiteral("Login"), QStringLiteral("SysVer")).isEmpty();
        // 1 is taken as it is. Zero, a negative number, or anything higher without SysVer is put
        // back to 1 in the file as well. With SysVer set, a stored 2 or 5 both load as 2, and the
        // file is not touched.
        const int d = whole(GetIniSetting(kTemplates, kUser, QStringLiteral("PrintType"), QStringLiteral("1")));
        if (d == 1) {
            s.PrintType = 1;
        } else if (d <= 0 || !s.SysVerSet) {
            SaveIniSetting(kTemplates, kUser, QStringLiteral("PrintType"), QStringLiteral("1"));
            s.PrintType = 1;
        } else {
            s.PrintType = 2;
        }
        // The order is that of the Event array, which Save writes by fixed index.
        const char* events[] = {"PTO", "Warn", "EVTemp", "EVPosition"};
        for (int i = 0; i < 4; ++i)
            s.Event[i] = tick(QString::fromLatin1(events[i]), s.Event[i]);
        // A value other than 0 or 1 falls back to 0.
        const int g = whole(get(QStringLiteral("GStart"), QStringLiteral("0")));
        s.GStart = (g < 0 || g > 1) ? 0 : g;
        for (int i = 0; i < 4; ++i)
            s.Temp[i] = tick(QStringLiteral("Temp%1").arg(i + 1), s.Temp[i]);
        s.SpdRev = tick(QStringLiteral("SpdRev"), false);
        s.Spd70 = tick(QStringLiteral("Spd70"), false);
        // Going through a number tidies the text: "38.20" loads as "38.2".
        s.CalVal = QString::number(Val(get(QStringLiteral("CalVal"), QStringLiteral("38.2"))));
        s.Exhaustn = QString::number(Val(get(QStringLiteral("Exhaustn"), QStringLiteral("0.0187"))));
        // Must be set before the loop, which depends on it for both keys.
        s.DiagnosisShown = IsReportOptionSupported(1, env);
        for (auto [key, value] : {std::pair{"PrtSindan", &s.PrtSindan}, std::pair{"PrtEndExit", &s.PrtEndExit}}) {
            const QString k = QString::fromLatin1(key);
            // An unsupported option keeps its default in memory, and a tick left in the file is
            // cleared, so it does not stay on where it is not shown.
            if (s.DiagnosisShown)
                *value = tick(k, false);
            else if (whole(get(k, QStringLiteral("0"))) > 0)
                SaveIniSetting(kGavrel, kRept, k, QStringLiteral("0"));
        }
    }
    if (env.ShowsMirelka()) {
        // In mode 1 the motorcycle report is the default of the one template; in mode 2 it is a
        // second template beside the ordinary one, with a key of its own.
        const char* name = env.BBMode == 1 ? "日報_GPS_BusinessBike.xls" : "日報_GPS.xls";
        s.MirelkaReptName = GetIniSetting(kTemplates, kUser, QStringLiteral("MirelkaReptName"), programFile(env.ProgramFolder, name));
        s.BaseDate = whole(get(QStringLiteral("BaseDate"), QStringLiteral("0"))) == 1 ? 1 : 0;
        s.ExcelPreview = tick(QStringLiteral("ExcelPreview"), true);
        s.EditRept = tick(QStringLiteral("EditRept"), false);
        if (env.BBMode == 2)
            s.MirelkaReptNameBB = GetIniSetting(kTemplates, kUser, QStringLiteral("MirelkaReptNameBB"),
                                                programFile(env.ProgramFolder, "日報_GPS_BusinessBike.xls"));
    }
    // The night period and GrpColor belong to both groups and are loaded whatever the environment
    // shows. The default period, 22:00 to 05:00, runs across midnight, so the end may be earlier
    // than the start.
    s.MidNightStart = timeOr(QStringLiteral("MidNightStart"), QTime(22, 0, 0));
    s.MidNightEnd = timeOr(QStringLiteral("MidNightEnd"), QTime(5, 0, 0));
    s.PrintShown = IsReportOptionSupported(0, env);
    // The same treatment as the diagnosis options: read when supported, otherwise cleared in the
    // file.
    if (s.PrintShown)
        s.GrpColor = tick(QStringLiteral("GrpColor"), false);
    else if (whole(get(QStringLiteral("GrpColor"), QStringLiteral("0"))) > 0)
        SaveIniSetting(kGavrel, kRept, QStringLiteral("GrpColor"), QStringLiteral("0"));
    return s;
}

// The groups are written in turn, and the first failure stops the rest; what was written before it
// stays in the file.
bool DailyReportSettings::Save(const DailyReportEnvironment& env) const
{
    bool ok = true;
    if (env.ShowsQuorba()) {
        ok = ok && SaveIniSettings(kTemplates, kUser, {{QStringLiteral("ReptName"), TrimNull(ReptName)},
                                                       {QStringLiteral("PrintType"), PrintType == 2 ? QStringLiteral("2") : QStringLiteral("1")}});
        // Written as one group in a single call, with names that must match those Load reads.
        QList<QPair<QString, QString>> keys = {
            {QStringLiteral("PTO"), bit(Event[0])},
            {QStringLiteral("Warn"), bit(Event[1])},
            {QStringLiteral("EVTemp"), bit(Event[2])},
            {QStringLiteral("EVPosition"), bit(Event[3])},
            {QStringLiteral("GStart"), bit(GStart == 1)},
        };
        for (int i = 0; i < 4; ++i)
            keys.append({QStringLiteral("Temp%1").arg(i + 1), bit(Temp[i])});
        keys.append({QStringLiteral("SpdRev"), bit(SpdRev)});
        keys.append({QStringLiteral("Spd70"), bit(Spd70)});
        keys.append({QStringLiteral("CalVal"), CalVal});
        keys.append({QStringLiteral("Exhaustn"), Exhaustn});
        // Joined with the shown flag, so an option that is not shown is stored as 0 even if its
        // member is set.
        keys.append({QStringLiteral("PrtSindan"), bit(DiagnosisShown && PrtSindan)});
        keys.append({QStringLiteral("PrtEndExit"), bit(DiagnosisShown && PrtEndExit)});
        ok = ok && SaveIniSettings(kGavrel, kRept, keys);
    }
    if (ok && env.ShowsMirelka()) {
        QList<QPair<QString, QString>> names = {{QStringLiteral("MirelkaReptName"), TrimNull(MirelkaReptName)}};
        // The second template is written under the same condition as it is loaded; in other modes
        // its stored value is left alone.
        if (env.BBMode == 2)
            names.append({QStringLiteral("MirelkaReptNameBB"), TrimNull(MirelkaReptNameBB)});
        ok = SaveIniSettings(kTemplates, kUser, names)
             && SaveIniSettings(kGavrel, kRept, {{QStringLiteral("BaseDate"), bit(BaseDate == 1)},
                                                 {QStringLiteral("ExcelPreview"), bit(ExcelPreview)},
                                                 {QStringLiteral("EditRept"), bit(EditRept)}});
    }
    ok = ok && SaveIniSettings(kTimes, kUser, {{QStringLiteral("MidNightStart"), MidNightStart.toString(QStringLiteral("HH:mm:ss"))},
                                              {QStringLiteral("MidNightEnd"), MidNightEnd.toString(QStringLiteral("HH:mm:ss"))}});
    ok = ok && SaveIniSetting(kGavrel, kRept, QStringLiteral("GrpColor"), bit(PrintShown && GrpColor));
    return ok;
}

// Gives the message to show, or an empty text when the choice is allowed: one or two temperatures
// in monochrome, one to four in colour.
QString DailyReportSettings::CheckTemps(const std::array<bool, 4>& temps, bool colour)
{
    const auto n = std::count(temps.begin(), temps.end(), true);
    if (n == 0)
        return QStringLiteral("印刷温度を選択して下さい。");
    if (n > 2 && !colour)
        return QStringLiteral("モノクロ印刷時の印刷温度は２つまでです。");
    return {};
}

// Cuts a choice down to what CheckTemps allows without colour: with the first, third and fourth
// ticked, the first and third remain. Fewer than three ticks come back unchanged.
std::array<bool, 4> DailyReportSettings::KeepFirstTwo(const std::array<bool, 4>& temps)
{
    std::array<bool, 4> out{};
    int kept = 0;
    for (int i = 0; i < 4; ++i)
        if (temps[i] && kept < 2) {
            out[i] = true;
            ++kept;
        }
    return out;
}

// Box 0 takes values above 0 up to and including 100; the other box takes values strictly between
// 0 and 1. Text reading as "nan" fails every comparison and is refused.
bool DailyReportSettings::AcceptsCo2(int box, const QString& text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    if (!ok)
        return false;
    return box == 0 ? (v > 0 && v <= 100) : (v > 0 && v < 1);
}

// The same defaults as Load gives for CalVal and Exhaustn, so the two places must be changed
// together; each passes AcceptsCo2 for its own box.
QString DailyReportSettings::Co2Default(int box)
{
    return box == 0 ? QStringLiteral("38.2") : QStringLiteral("0.0187");
}
