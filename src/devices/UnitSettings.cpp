/*
 * Keeps the values of the unit settings page: their limits, their stored defaults, and their
 * exchange with a GPS logger (kind 0) or a tank logger (other kinds) over the conversation's port.
 * A read parses the unit's replies into the shared lastRead() record and the global configuration,
 * and ReadUnitSettings then moves them to the page if they fit. A write checks the page, reads the
 * unit once, copies the page into the configuration and sends from there; a GPS logger is then
 * queried again and compared with the page. Failures in the conversation go through fail(), which
 * ends it before showing the message.
 */
#include "devices/UnitSettings.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "devices/LoggerPause.h"
#include "devices/MtkCommand.h"
#include "devices/TankCommand.h"
#include "platform/GpsCom.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

namespace {

const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("LoggerSettings");
const QString kNotConnected = QStringLiteral("GPSが接続されていないか、GPSの電源が入っていません");
const QString kSendError = QStringLiteral("送信エラーが発生しました。");
const QString kTimeout = QStringLiteral("ロガーとの通信がタイムアウトしました");
const QString kGeneral = QStringLiteral("送受信エラーが発生しました。");
const QString kSettingsError = QStringLiteral("ビープ音設定値取得エラー");
const QString kPowerError = QStringLiteral("電源SWロック状態取得エラー");
const QString kDeadZoneError = QStringLiteral("不感帯速度取得エラー");

// The 18 keys in the order they are loaded and stored.
const char* const kKeys[] = {"GSensor",   "Buzzer",      "Sleep",    "Power",   "OverSpeed", "OverTime",
                             "IdlingSpeed", "IdlingTime", "AccSpeed", "AccTime", "DecSpeed",  "DecTime",
                             "DeadZone",  "Volume",      "DGPSSource", "DGPSMode", "TankMode", "TankBuzzer"};
// Parallel to kKeys by index: 0 to 3 are switches, 4 to 12 the nine boxes, 13 to 17 the rest.
// Loading and saving use the same indexes, so a new key has to be added in each of these places.
const int kBuiltIn[] = {0, 1, 1, 1, 110, 2, 3, 300, 15, 2, 15, 2, 15, 1, 2, 1, 0, 1};

constexpr int kGpsMax[9] = {255, 600, 255, 600, 255, 10, 255, 10, 255};
// Indexed by box like kBoxLabels. The tank's over-speed and dead-zone boxes start at 1, so there a
// 0 or an empty box is refused; the GPS logger's minimum is 0 throughout.
constexpr int kTankMin[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr int kTankMax[9] = {255, 99, 99, 999, 99, 99, 99, 99, 99};
const char* const kBoxLabels[9] = {"速度超過 判定速度 (",     "速度超過 判定秒数 (", "アイドリング 判定速度 (",
                                   "アイドリング 判定秒数 (", "急加速 判定速度 (",   "急加速 判定秒数 (",
                                   "急減速 判定速度 (",       "急減速 判定秒数 (",   "不感帯 判定速度 ("};
constexpr int kVolumeMax = 10;

QString title() { return QCoreApplication::applicationName(); }

// Text that is no integer gives 0, the same as an empty box. Where the difference matters, as in
// pageFits, the text is parsed again with its own check.
int boxNumber(const QString& text) { return text.trimmed().toInt(); }

// The integer part of a field's number; false when the field is no number.
bool fieldNumber(const QString& field, int& value)
{
    bool ok = false;
    const double d = field.trimmed().toDouble(&ok);
    // The limit keeps the conversion to int within its range. The fraction is cut towards zero:
    // "12.7" gives 12 and "-0.5" gives 0.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 1e9)
        return false;
    value = int(std::trunc(d));
    return true;
}

bool isSwitch(int v) { return v == 0 || v == 1; }

int getValue(int index, bool& present)
{
    const QString text = GetIniSetting(kApp, kSection, QString::fromLatin1(kKeys[index]), QString()).trimmed();
    present = false;
    bool ok = false;
    const int v = text.toInt(&ok);
    // A missing key and a text that is no integer are treated alike: the built-in value is
    // returned and `present` stays false.
    if (text.isEmpty() || !ok)
        return kBuiltIn[index];
    present = true;
    return v;
}

} // namespace

int UnitBoxMinimum(int kind, int box)
{
    if (box < 0 || box > 8)
        return 0;
    // Kind 0 is the GPS logger; any other kind uses the tank limits.
    return kind == 0 ? 0 : kTankMin[box];
}

int UnitBoxMaximum(int kind, int box)
{
    if (box < 0 || box > 8)
        return 0;
    return kind == 0 ? kGpsMax[box] : kTankMax[box];
}

bool UnitBoxAccepts(int kind, int box, int value)
{
    // The box is tested here as well, because both limits are 0 for an unknown box and a value of
    // 0 would otherwise be accepted.
    return box >= 0 && box <= 8 && value >= UnitBoxMinimum(kind, box) && value <= UnitBoxMaximum(kind, box);
}

QString UnitBoxToolTip(int kind, int box)
{
    if (box < 0 || box > 8)
        return {};
    // Even boxes hold speeds and odd ones seconds. For kind 0 and box 5 the text ends in "0～10秒)".
    const bool speed = box % 2 == 0 || box == 8;
    const QString unit = speed ? QStringLiteral("km/h)") : QStringLiteral("秒)");
    return QString::fromUtf8(kBoxLabels[box]) + QString::number(UnitBoxMinimum(kind, box)) + QStringLiteral("～")
           + QString::number(UnitBoxMaximum(kind, box)) + unit;
}

UnitPageValues BuiltInUnitDefaults()
{
    UnitPageValues v;
    // Box i has index 4 + i in kBuiltIn, after the four switches.
    for (int i = 0; i < 9; ++i)
        v.Edit[i] = QString::number(kBuiltIn[4 + i]);
    v.GSensor = kBuiltIn[0];
    v.Buzzer = kBuiltIn[1];
    v.Sleep = kBuiltIn[2];
    v.Power = kBuiltIn[3];
    v.Volume = kBuiltIn[13];
    v.DGPSSource = kBuiltIn[14];
    v.DGPSMode = kBuiltIn[15];
    v.TankMode = kBuiltIn[16];
    v.TankBuzzer = kBuiltIn[17];
    return v;
}

UnitPageValues LoadDefaultUnitSettings(int kind)
{
    UnitPageValues v = BuiltInUnitDefaults();
    bool present = false;
    // A stored value its control refuses gives the built-in default.
    auto pick = [&](int index, auto accepts) {
        // getValue sets `present` before it is tested. With kind 0 a stored AccTime of 20 exceeds
        // the box's 10 and gives the built-in 2; with a tank, whose limit is 99, the 20 is kept.
        const int value = getValue(index, present);
        return present && accepts(value) ? value : kBuiltIn[index];
    };
    v.GSensor = pick(0, isSwitch);
    v.Buzzer = pick(1, isSwitch);
    v.Sleep = pick(2, isSwitch);
    v.Power = pick(3, isSwitch);
    for (int box = 0; box < 9; ++box) {
        const int value = pick(4 + box, [&](int x) { return UnitBoxAccepts(kind, box, x); });
        // A built-in default outside the tank box's range still shows: the box is the judge.
        v.Edit[box] = QString::number(value);
    }
    v.Volume = pick(13, [](int x) { return x >= 0 && x <= kVolumeMax; });
    v.DGPSSource = pick(14, [](int x) { return x >= 0 && x <= 2; });
    v.DGPSMode = pick(15, isSwitch);
    v.TankMode = pick(16, isSwitch);
    v.TankBuzzer = pick(17, isSwitch);
    return v;
}

bool SaveDefaultUnitSettings(const UnitPageValues& page, int kind, int* focusBox)
{
    // The pairs are checked before the question, so the user is not asked to confirm values that
    // would be turned down.
    if (CheckSettingPairs(page, kind, focusBox) != 0)
        return false;
    if (!Dialogs().askYesNo(title(), QStringLiteral("現在入力されている内容を、規定値として保存していいですか？")))
        return false;
    // The list must follow kKeys exactly, since the loop below pairs values and keys by index
    // alone: four switches, nine boxes, then Volume to TankBuzzer.
    QList<int> values {page.GSensor, page.Buzzer, page.Sleep, page.Power};
    for (const QString& e : page.Edit)
        values << boxNumber(e);
    values << page.Volume << (page.DGPSSource == 0 ? 0 : page.DGPSSource == 1 ? 1 : 2) << page.DGPSMode
           << page.TankMode << page.TankBuzzer;
    for (int i = 0; i < 18; ++i)
        SaveIniSetting(kApp, kSection, QString::fromLatin1(kKeys[i]), QString::number(values[i]));
    return true;
}

void ClearDefaultUnitSettings()
{
    for (const char* key : kKeys)
        ClearIniSetting(kApp, kSection, QString::fromLatin1(key));
}

int CheckSettingPairs(const UnitPageValues& page, int kind, int* focusBox)
{
    // Covers the four speed and time pairs in boxes 0 to 7. The dead zone in box 8 has no partner
    // and is left out.
    int n[8];
    for (int i = 0; i < 8; ++i)
        n[i] = boxNumber(page.Edit[i]);
    struct Rule {
        bool broken;
        const char* message;
        int focus;
    };
    // Both halves of a pair may be 0, but not one alone. Rules are tried in order and the first
    // broken one is reported: boxes 0 and 1 holding 0 and 5 break the first rule and focus box 0.
    // A tank may have an over-speed time of 0 with a speed set, hence the kind test in the second
    // rule.
    const Rule rules[] = {
        {n[0] == 0 && n[1] != 0, "速度超過は、速度のみを0に設定することはできません。", 0},
        {kind == 0 && n[1] == 0 && n[0] != 0, "速度超過は、秒数のみを0に設定することはできません。", 1},
        {n[2] == 0 && n[3] != 0, "アイドリングは、速度のみを0に設定することはできません。", 2},
        {n[3] == 0 && n[2] != 0, "アイドリングは、秒数のみを0に設定することはできません。", 3},
        {n[5] == 0 && n[4] != 0, "急加速は、秒数のみを0に設定することはできません。", 5},
        {n[4] == 0 && n[5] != 0, "急加速は、速度のみを0に設定することはできません。", 4},
        {n[7] == 0 && n[6] != 0, "急減速は、秒数のみを0に設定することはできません。", 7},
        {n[6] == 0 && n[7] != 0, "急減速は、速度のみを0に設定することはできません。", 6},
    };
    // Set before the rules run, so the caller finds -1 when no rule is broken and never a leftover
    // index.
    if (focusBox)
        *focusBox = -1;
    for (const Rule& r : rules) {
        if (r.broken) {
            Dialogs().message(DialogIcon::None, title(), QString::fromUtf8(r.message));
            if (focusBox)
                *focusBox = r.focus;
            return -1;
        }
    }
    return 0;
}

UnitSettingsCommands::UnitSettingsCommands(LoggerToolConversation& conversation, ToolCommandHooks hooks)
    : c_(conversation), hooks_(std::move(hooks))
{
}

bool UnitSettingsCommands::fail(const QString& message, bool resume, bool critical)
{
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    // `resume` is for failures after the output was stopped. Before that, or once the output has
    // been resumed, closing the port is enough.
    if (resume)
        c_.EndConversation();   // resumes the output when it is still stopped
    else
        c_.ClosePort();
    Dialogs().message(critical ? DialogIcon::Critical : DialogIcon::None, title(),
                      message.isEmpty() ? kGeneral : message);
    // The result is false in every case, so callers can report and leave with a single return.
    return false;
}

namespace {

// Settings reply "$PTSIK7300B,x,GSensor,...,DecTime,x": 14 fields, 11 numbers from field 2.
bool parseSettingsReply(const QString& line, int values[11])
{
    const QStringList f = line.split(QLatin1Char(','));
    if (f.size() != 14 || f[0] != QLatin1String("$PTSIK7300B"))
        return false;
    // Fields 2 to 12 are read; fields 1 and 13 are not examined. On a false return the array may
    // be partly filled, so it must not be used.
    for (int i = 0; i < 11; ++i)
        if (!fieldNumber(f[2 + i], values[i]))
            return false;
    return true;
}

bool parsePowerReply(const QString& line, int& value)
{
    // In "$PTSIK7300B,10,x,1" the value is the last field, here 1; the third field is not
    // examined. The dead zone reply has the same shape but is told apart by "G" and "2" in fields
    // 1 and 2.
    const QStringList f = line.split(QLatin1Char(','));
    return f.size() == 4 && f[0] == QLatin1String("$PTSIK7300B") && f[1] == QLatin1String("10")
           && fieldNumber(f[3], value);
}

bool parseDeadZoneReply(const QString& line, int& value)
{
    const QStringList f = line.split(QLatin1Char(','));
    return f.size() == 4 && f[0] == QLatin1String("$PTSIK7300B") && f[1] == QLatin1String("G")
           && f[2] == QLatin1String("2") && fieldNumber(f[3], value);
}

// The unit's values in page order: GSensor, Buzzer, Sleep, the nine boxes.
struct UnitRead {
    int Switches[3] = {};
    int Boxes[9] = {};
    int Power = 0;
    int DGPSSource = 0;
    int DGPSMode = 1;
    int Buzzer = 1;
    int TankMode = 0;
};
UnitRead& lastRead()
{
    // One record shared by all callers. The two read methods replace it after a complete read, so
    // after a failed one it still holds the earlier values and must not be taken for new.
    static UnitRead r;
    return r;
}

// Clamps instead of wrapping: 300 gives 255 and -1 gives 0.
quint8 byteOf(int v) { return quint8(qBound(0, v, 255)); }

} // namespace

bool UnitSettingsCommands::ReadLoggerUnitSettings()
{
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(true);
    // From here to ResumeOutput the unit's output is stopped, so each failure in between passes
    // `resume` as true.
    if (!openK7300(true))
        return false;
    UnitRead r;
    if (c_.HasPowerLock()) {
        if (hooks_.SetPowerEnabled)
            hooks_.SetPowerEnabled(true);
        if (!c_.Send(24))
            return fail(kSendError, true);
        if (c_.ReadReplyLine() != 0)
            return fail(kTimeout, true);
        if (!parsePowerReply(c_.ReplyLine, r.Power))
            return fail(kPowerError, true);
    } else {
        if (hooks_.SetPowerEnabled)
            hooks_.SetPowerEnabled(false);
        // A model without the lock gives 0, which passes the switch test in ReadUnitSettings.
        r.Power = 0;
    }
    r.Boxes[8] = 0;
    if (c_.HasDeadZone()) {
        if (!c_.Send(29))
            return fail(kSendError, true);
        if (c_.ReadReplyLine() != 0)
            return fail(kTimeout, true);
        if (!parseDeadZoneReply(c_.ReplyLine, r.Boxes[8]))
            return fail(kDeadZoneError, true);
    }
    auto queryOne = [&](int step, const char* name, const QStringList& allowed, int& value,
                        const QString& error) -> bool {
        if (!c_.Send(step))
            return fail(kSendError, true);
        if (c_.ReadReplyLine() != 0)
            return fail(kTimeout, true);
        const QStringList f = c_.ReplyLine.split(QLatin1Char(','));
        // The reply has to be exactly the name and one listed value, such as "$PMTK501,2". The
        // list is checked on the text, so "02" is refused although it would convert to 2.
        if (f.size() != 2 || f[0] != QLatin1String(name) || !allowed.contains(f[1]))
            return fail(error, true);
        value = f[1].toInt();
        return true;
    };
    if (!queryOne(35, "$PMTK501", {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}, r.DGPSSource,
                  QStringLiteral("DGPSソース問合せエラー")))
        return false;
    if (!queryOne(36, "$PMTK513", {QStringLiteral("0"), QStringLiteral("1")}, r.DGPSMode,
                  QStringLiteral("DGPSモード問合せエラー")))
        return false;
    c_.FlushToolInput();
    if (!c_.Send(13))
        return fail(kSendError, true);
    if (c_.ReadReplyLine() != 0)
        return fail(kTimeout, true);
    // Copied out of the conversation first, because the output is resumed and the port closed
    // before the reply is parsed.
    const QString reply = c_.ReplyLine;
    if (!c_.ResumeOutput())
        return fail(kSendError, true);
    c_.ClosePort();
    int v[11];
    // The output is already running again and the port closed, so a bad reply needs no resume.
    if (!parseSettingsReply(reply, v))
        return fail(kSettingsError, false);
    for (int i = 0; i < 3; ++i)
        r.Switches[i] = v[i];
    // The reply's numbers 3 to 10 are boxes 0 to 7. Box 8 was filled by its own query above.
    for (int i = 0; i < 8; ++i)
        r.Boxes[i] = v[3 + i];
    r.Buzzer = v[1];
    // Stored once everything has parsed, so the shared record does not mix values from two reads.
    lastRead() = r;

    LoggerUnitSettings& u = TheConfig().GpsLoggerConfig.LoggerUnitSettings;
    u.GSensor = qint16(v[0]);
    u.Buzzer = qint16(v[1]);
    u.Sleep = qint16(v[2]);
    u.OverSpeed = byteOf(v[3]);
    u.OverTime = qint16(v[4]);
    u.IdlingSpeed = byteOf(v[5]);
    u.IdlingTime = qint16(v[6]);
    u.AccSpeed = byteOf(v[7]);
    u.AccTime = qint16(v[8]);
    u.DecSpeed = byteOf(v[9]);
    u.DecTime = qint16(v[10]);
    u.PowerLock = qint16(r.Power);
    u.DeadZone = byteOf(r.Boxes[8]);
    u.DGPSSource = quint8(r.DGPSSource);
    u.DGPSMode = quint8(r.DGPSMode);
    u.Volume = 0;
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    return true;
}

bool UnitSettingsCommands::ReadTankUnitSettings()
{
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(true);
    // The tank's output is not stopped for this exchange, so the failures below close the port
    // without resuming anything.
    if (!c_.OpenPort())
        return fail(kNotConnected, false);
    c_.ModelName = QStringLiteral("TANK");
    if (hooks_.ShowProgressBar)
        hooks_.ShowProgressBar(false);
    if (hooks_.ModelKnown)
        hooks_.ModelKnown();
    if (hooks_.SetPowerEnabled)
        hooks_.SetPowerEnabled(false);
    TankDownloadState state;
    if (!SendTankLoggerCommand(c_.Port(), 1, state, c_.Notifier))
        return fail(kSendError, false);
    if (c_.ReadReplyLine() != 0)
        return fail(kTimeout, false);
    c_.ClosePort();
    const QStringList f = c_.ReplyLine.split(QLatin1Char(','));
    // Fourteen fields are needed because the loop below reads up to field 13; further fields are
    // ignored.
    if (f.size() < 14)
        return fail(kGeneral, false);
    int n[11];   // fields 3 to 13
    for (int i = 0; i < 11; ++i)
        if (!fieldNumber(f[3 + i], n[i]))
            return fail(kGeneral, false);
    UnitRead r;
    r.Switches[0] = 1;   // G sensor
    r.Switches[2] = 0;   // sleep
    r.Power = 1;
    r.Boxes[0] = n[0];   // OverSpeed
    r.Boxes[1] = n[1];   // OverTime
    r.Boxes[2] = n[2];   // IdlingSpeed
    r.Boxes[3] = n[3];   // IdlingTime
    // The tank gives time before speed for acceleration and deceleration, while the page has speed
    // first. With "2,15" in fields 7 and 8, n[4] = 2 goes to box 5 and n[5] = 15 to box 4.
    r.Boxes[5] = n[4];   // AccTime
    r.Boxes[4] = n[5];   // AccSpeed
    r.Boxes[7] = n[6];   // DecTime
    r.Boxes[6] = n[7];   // DecSpeed
    r.Boxes[8] = n[8];   // DeadZone
    // The same number is kept as the buzzer value and as switch 1, so ReadUnitSettings accepts a
    // tank's reply when it is 0 or 1.
    r.Buzzer = n[9];
    r.Switches[1] = n[9];
    r.TankMode = n[10];
    r.DGPSSource = 0;
    r.DGPSMode = 1;
    lastRead() = r;

    LoggerUnitSettings& u = TheConfig().GpsLoggerConfig.LoggerUnitSettings;
    u.GSensor = 1;
    u.Buzzer = qint16(r.Buzzer);
    u.Sleep = 0;
    u.PowerLock = 1;
    u.OverSpeed = byteOf(r.Boxes[0]);
    u.OverTime = qint16(r.Boxes[1]);
    u.IdlingSpeed = byteOf(r.Boxes[2]);
    u.IdlingTime = qint16(r.Boxes[3]);
    u.AccTime = qint16(r.Boxes[5]);
    u.AccSpeed = byteOf(r.Boxes[4]);
    u.DecTime = qint16(r.Boxes[7]);
    u.DecSpeed = byteOf(r.Boxes[6]);
    u.DeadZone = byteOf(r.Boxes[8]);
    u.Volume = byteOf(r.Buzzer);
    u.TankMode = qint16(r.TankMode);
    u.DGPSSource = 0;
    u.DGPSMode = 1;
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    return true;
}

bool UnitSettingsCommands::ReadUnitSettings(UnitPageValues& page)
{
    const int kind = TheConfig().GpsLoggerConfig.LoggerKind;
    if (hooks_.SetBusy)
        hooks_.SetBusy(true);
    bool ok = kind != 0 ? ReadTankUnitSettings() : ReadLoggerUnitSettings();
    // The read has already put the unit's values into the configuration. The test below decides
    // about the page alone.
    if (ok) {
        const UnitRead& r = lastRead();
        // A value the page would refuse fails the read; the page keeps what it shows.
        bool fits = isSwitch(r.Switches[0]) && isSwitch(r.Switches[1]) && isSwitch(r.Switches[2])
                    && isSwitch(r.Power) && isSwitch(r.DGPSMode) && r.DGPSSource >= 0 && r.DGPSSource <= 2;
        for (int box = 0; box < 9; ++box) {
            // A GPS logger without the dead zone reads it as 0, which its box takes.
            fits = fits && UnitBoxAccepts(kind, box, r.Boxes[box]);
        }
        if (!fits) {
            Dialogs().message(DialogIcon::None, title(), kSettingsError);
            ok = false;
        } else {
            // Works on a copy so that fields this kind does not supply keep their value: a tank
            // read sets TankBuzzer and leaves Buzzer as it was. The page is then replaced in one
            // step.
            UnitPageValues v = page;
            v.GSensor = r.Switches[0];
            if (kind != 0)
                v.TankBuzzer = r.Buzzer != 0 ? 1 : 0;
            else
                v.Buzzer = r.Switches[1];
            v.Sleep = r.Switches[2];
            v.Power = r.Power;
            for (int box = 0; box < 9; ++box)
                v.Edit[box] = QString::number(r.Boxes[box]);
            v.Volume = kind != 0 ? qBound(0, r.Buzzer, kVolumeMax) : 0;
            v.DGPSMode = r.DGPSMode;
            v.DGPSSource = r.DGPSSource;
            v.TankMode = r.TankMode != 0 ? 1 : 0;
            v.PowerEnabled = kind == 0 && c_.HasPowerLock();
            page = v;
            if (hooks_.SetIndicator)
                hooks_.SetIndicator(false);
            Dialogs().message(DialogIcon::None, title(), QStringLiteral("取得完了しました。"));
        }
    }
    if (hooks_.SetBusy)
        hooks_.SetBusy(false);
    return ok;
}

bool UnitSettingsCommands::WriteUnitSettings(const UnitPageValues& page, int* focusBox)
{
    // The configured kind picks the path, and both wrappers lead to writeUnit with a fixed kind.
    return TheConfig().GpsLoggerConfig.LoggerKind != 0 ? WriteTankUnitSettings(page, focusBox)
                                                       : WriteLoggerUnitSettings(page, focusBox);
}

namespace {

// The page's values fit what the unit's fields carry.
bool pageFits(const UnitPageValues& page, int kind)
{
    if (!isSwitch(page.GSensor) || !isSwitch(page.Buzzer) || !isSwitch(page.Sleep) || !isSwitch(page.Power)
        || !isSwitch(page.DGPSMode) || !isSwitch(page.TankMode) || !isSwitch(page.TankBuzzer))
        return false;
    for (int box = 0; box < 9; ++box) {
        bool ok = false;
        const QString t = page.Edit[box].trimmed();
        // An empty box counts as 0 and is then judged by its range: accepted for a GPS logger,
        // refused in a tank's box 0. Text such as "12a" is refused here, where boxNumber would
        // give 0.
        const int v = t.isEmpty() ? 0 : t.toInt(&ok);
        if ((!t.isEmpty() && !ok) || !UnitBoxAccepts(kind, box, v))
            return false;
    }
    return true;
}

void fillFromPage(const UnitPageValues& page, int kind)
{
    LoggerUnitSettings& u = TheConfig().GpsLoggerConfig.LoggerUnitSettings;
    u.GSensor = qint16(page.GSensor);
    // The page has a separate buzzer switch for each kind, but the configuration has one field for
    // both.
    u.Buzzer = qint16(kind != 0 ? page.TankBuzzer : page.Buzzer);
    u.Sleep = qint16(page.Sleep);
    u.PowerLock = qint16(page.Power);
    u.OverSpeed = byteOf(boxNumber(page.Edit[0]));
    u.OverTime = qint16(boxNumber(page.Edit[1]));
    u.IdlingSpeed = byteOf(boxNumber(page.Edit[2]));
    u.IdlingTime = qint16(boxNumber(page.Edit[3]));
    u.AccSpeed = byteOf(boxNumber(page.Edit[4]));
    u.AccTime = qint16(boxNumber(page.Edit[5]));
    u.DecSpeed = byteOf(boxNumber(page.Edit[6]));
    u.DecTime = qint16(boxNumber(page.Edit[7]));
    u.DeadZone = byteOf(boxNumber(page.Edit[8]));
    u.Volume = byteOf(page.Volume);
    // Any source other than 0 or 1 is sent as 2, which is why pageFits does not test it.
    u.DGPSSource = quint8(page.DGPSSource == 0 ? 0 : page.DGPSSource == 1 ? 1 : 2);
    u.DGPSMode = quint8(page.DGPSMode);
    u.TankMode = qint16(page.TankMode);
}

} // namespace

bool UnitSettingsCommands::openK7300(bool announce)
{
    // On success the port is open and the output stopped, and the caller has to undo both. The
    // port failure comes before the stop, so it does not resume.
    if (!c_.OpenPort())
        return fail(kNotConnected, false);
    if (!c_.StopOutput())
        return fail(kSendError, true);
    const QString model = c_.QueryLoggerModel();
    // A leading asterisk marks an error text in place of a model name; it is cut off before the
    // message is shown.
    if (model.startsWith(QLatin1Char('*')))
        return fail(model.mid(1), true);
    // Used by the read. A write comes here a second time after its preliminary read, which has
    // already announced the model.
    if (announce) {
        if (hooks_.ShowProgressBar)
            hooks_.ShowProgressBar(false);
        if (hooks_.ModelKnown)
            hooks_.ModelKnown();
    }
    if (!LoggerToolConversation::IsK7300Model(model)) {
        if (hooks_.SetUnitButtonsEnabled)
            hooks_.SetUnitButtonsEnabled(false);
        return fail(QStringLiteral("接続ロガーはビープ音対応機種ではありません。\r\r接続ロガー = (") + model
                        + QLatin1Char(')'),
                    true);
    }
    return true;
}

bool UnitSettingsCommands::WriteLoggerUnitSettings(const UnitPageValues& page, int* focusBox)
{
    return writeUnit(page, 0, focusBox);
}

bool UnitSettingsCommands::WriteTankUnitSettings(const UnitPageValues& page, int* focusBox)
{
    return writeUnit(page, 1, focusBox);
}

bool UnitSettingsCommands::writeUnit(const UnitPageValues& page, int kind, int* focusBox)
{
    // Checked before the port is touched, so a broken pair costs no exchange with the unit.
    if (CheckSettingPairs(page, kind, focusBox) != 0)
        return false;
    if (hooks_.SetBusy)
        hooks_.SetBusy(true);
    // The preliminary read confirms the unit answers before anything is sent to it.
    bool ok = kind != 0 ? ReadTankUnitSettings() : ReadLoggerUnitSettings();
    if (ok) {
        if (hooks_.SetIndicator)
            hooks_.SetIndicator(true);
        // Runs after the read and before fillFromPage, so a page that does not fit leaves the
        // unit's own values in the configuration and sends nothing.
        if (!pageFits(page, kind)) {
            ok = fail(kGeneral, false);
        } else {
            // Must follow the preliminary read, which fills the same configuration fields with the
            // unit's old values. In the other order those old values would be sent back.
            fillFromPage(page, kind);
            ok = kind != 0 ? sendTankSettings() : sendLoggerSettings(page);
        }
    }
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    // Reached on success and failure alike after the pair check, so the port, indicator and busy
    // state are left the same way on each path.
    c_.ClosePort();
    if (hooks_.SetBusy)
        hooks_.SetBusy(false);
    return ok;
}

bool UnitSettingsCommands::sendLoggerSettings(const UnitPageValues& page)
{
    if (!openK7300(false))
        return false;
    const LoggerUnitSettings& u = TheConfig().GpsLoggerConfig.LoggerUnitSettings;
    // Each switch chooses one of two commands, while steps 20 to 23 are sent in any case. GSensor
    // 1, Buzzer 0 and Sleep 1 give 14, 17, 18, 20, 21, 22, 23.
    QList<int> steps {u.GSensor == 1 ? 14 : 15, u.Buzzer == 1 ? 16 : 17, u.Sleep == 1 ? 18 : 19, 20, 21, 22, 23};
    if (c_.HasPowerLock())
        steps << (u.PowerLock == 1 ? 25 : 26);
    if (c_.HasDeadZone())
        steps << 30;
    for (const int step : steps) {
        if (!c_.Send(step))
            return fail(kSendError, true);
    }
    // The parameter is a global shared by both DGPS commands, so it has to be set directly before
    // each Send. Setting both values first would leave the second one for both.
    MtkCommandParameter = u.DGPSSource;
    const bool sourceSent = c_.Send(37);
    MtkCommandParameter = u.DGPSMode;
    // The short circuit keeps step 38 from being sent when step 37 failed.
    if (!sourceSent || !c_.Send(38))
        return fail(kSendError, true);
    QString message;
    bool critical = false;
    // `critical` is set when the unit answered with a value other than the page's, and stays false
    // for communication failures, so the two get different icons.
    if (!verifyAfterWrite(page, message, critical))
        return fail(message, true, critical);
    return true;
}

bool UnitSettingsCommands::sendTankSettings()
{
    if (!c_.OpenPort())
        return fail(kNotConnected, false);
    TankDownloadState state;
    if (!SendTankLoggerCommand(c_.Port(), 2, state, c_.Notifier))
        return fail(kSendError, false);
    LoggerPause(100);
    // The answer must match the whole line. A timeout and a different answer are reported in the
    // same way.
    if (c_.ReadReplyLine() != 0 || c_.ReplyLine != QLatin1String("$SET,OK,A"))
        return fail(kSendError, false);
    c_.FlushToolInput();
    c_.ClosePort();
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    Dialogs().message(DialogIcon::None, title(), QStringLiteral("設定完了しました。"));
    return true;
}

bool UnitSettingsCommands::verifyAfterWrite(const UnitPageValues& page, QString& message, bool& critical)
{
    // Parallel to `expected` and to the numbers of the settings reply, so the index of the first
    // difference selects its message. Power and dead zone have their own queries and messages
    // further down.
    static const char* const kMismatch[] = {
        "設定後照合エラー(Ｇセンサー)",           "設定後照合エラー(ブザー)",
        "設定後照合エラー(スリープモード)",       "設定後照合エラー(速度超過検知速度)",
        "設定後照合エラー(速度超過検知時間[秒])", "設定後照合エラー(アイドリング検知速度)",
        "設定後照合エラー(アイドリング検知時間[秒])", "設定後照合エラー(急加速検知速度)",
        "設定後照合エラー(急加速検知時間[秒])",   "設定後照合エラー(急減速検知速度)",
        "設定後照合エラー(急減速検知時間[秒])",
    };
    const int expected[11] = {page.GSensor, page.Buzzer, page.Sleep,
                              boxNumber(page.Edit[0]), boxNumber(page.Edit[1]), boxNumber(page.Edit[2]),
                              boxNumber(page.Edit[3]), boxNumber(page.Edit[4]), boxNumber(page.Edit[5]),
                              boxNumber(page.Edit[6]), boxNumber(page.Edit[7])};
    critical = false;
    // A reply that cannot be parsed leads to another attempt, up to ten. A send failure, a timeout
    // or a differing value ends the check at once.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        LoggerPause(500);
        c_.ClosePort();
        // Taken before OpenPort and put back after it, so that the later resume still knows there
        // is output to restart.
        const bool stopped = c_.OutputStopped;
        if (!c_.OpenPort()) {
            message = kNotConnected;
            return false;
        }
        c_.OutputStopped = stopped;   // the unit's output is still off across the reopening
        LoggerPause(300);
        // sendLoggerSettings reads no replies to its commands, so pending input is dropped here
        // before the query whose answer is wanted.
        c_.FlushToolInput();
        if (!c_.Send(13)) {
            message = kSendError;
            return false;
        }
        if (c_.ReadReplyLine() != 0) {
            message = kTimeout;
            return false;
        }
        int v[11];
        if (!parseSettingsReply(c_.ReplyLine, v)) {
            message = kSettingsError;
            continue;
        }
        for (int i = 0; i < 11; ++i) {
            if (v[i] != expected[i]) {
                message = QString::fromUtf8(kMismatch[i]);
                critical = true;
                return false;
            }
        }
        bool again = false;
        if (c_.HasPowerLock()) {
            int power = 0;
            if (!c_.Send(24)) {
                message = kSendError;
                return false;
            }
            if (c_.ReadReplyLine() != 0) {
                message = kTimeout;
                return false;
            }
            if (!parsePowerReply(c_.ReplyLine, power)) {
                message = kPowerError;
                // Skips the dead zone query and starts a new attempt with the whole sequence,
                // beginning with the settings reply.
                again = true;
            } else if (power != page.Power) {
                message = QStringLiteral("設定後照合エラー(電源SWロック状態)");
                critical = true;
                return false;
            }
        }
        if (!again && c_.HasDeadZone()) {
            int deadZone = 0;
            if (!c_.Send(29)) {
                message = kSendError;
                return false;
            }
            if (c_.ReadReplyLine() != 0) {
                message = kTimeout;
                return false;
            }
            if (!parseDeadZoneReply(c_.ReplyLine, deadZone)) {
                message = kDeadZoneError;
                again = true;
            } else if (deadZone != boxNumber(page.Edit[8])) {
                message = QStringLiteral("設定後照合エラー(不感帯速度)");
                critical = true;
                return false;
            }
        }
        if (again)
            continue;
        // An earlier attempt may have left its error text. If the first reply was garbled and the
        // second matches, the text must go, because the test after the loop takes any message as
        // failure.
        message.clear();
        break;
    }
    if (!message.isEmpty())
        return false;   // the tenth attempt's acquisition failure

    QString done = QStringLiteral("設定完了しました。");
    DialogIcon icon = DialogIcon::None;
    if (TheConfig().GpsToolMode) {
        if (!c_.Send(3)) {
            message = kSendError;
            return false;
        }
        if (c_.ReadReplyLine() != 0) {
            message = QStringLiteral("GPSとの通信がタイムアウトしました");
            return false;
        }
        const QStringList f = c_.ReplyLine.split(QLatin1Char(','));
        bool ok = false;
        // The count is hexadecimal: "1F" is shown as 31. value() gives an empty string when the
        // field is absent, so a short reply ends in `ok` being false.
        const qint64 count = f.value(3).toLongLong(&ok, 16);
        if (!c_.ReplyLine.startsWith(QLatin1String("$PMTK182,3,10,")) || f.size() != 4 || !ok) {
            message = QStringLiteral("受信エラーが発生しました。");
            return false;
        }
        done += QStringLiteral("\r\rレコード数：") + QString::number(count);
        icon = DialogIcon::Information;
    }
    // The output has to be resumed while the port is still open. A failure goes back as a message,
    // and the caller's fail() then ends the conversation.
    if (!c_.ResumeOutput()) {
        message = kSendError;
        return false;
    }
    c_.ClosePort();
    if (hooks_.SetIndicator)
        hooks_.SetIndicator(false);
    Dialogs().message(icon, title(), done);
    return true;
}
