/*
 * Carries the measuring settings, mostly as box texts, between the configuration record, the
 * settings file and the Preference table. Load fills the boxes, Check judges one text at a time,
 * SaveRow writes the database row, and Apply updates the record and the settings file. The box
 * numbers link all four, so a box's meaning cannot be changed in one alone. System model 1 stores
 * boxes 9 to 14 and the event switches, other models the boxes 5 to 7 and their two flags. SaveRow
 * and Apply convert without reporting errors, so the texts should have passed Check.
 */
#include "settings/MeasureSettings.h"

#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

#include <cmath>

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kLogin = QStringLiteral("Login");
const QString kRedur = QStringLiteral("veRedurUvo");
const QString kAccum = QStringLiteral("AccumRevoEx");

double valueOf(const QString& text)
{
    return Val(TrimNull(text));
}

double whole(const QString& text)
{
    return RoundHalfEven(valueOf(text));
}

qint16 short16(const QString& text)
{
    return ToInteger(valueOf(text));
}

qint32 long32(const QString& text)
{
    return ToLong(valueOf(text));
}

// Up to 15 significant digits without trailing zeros: 600 stays 600 and 2.5 stays 2.5.
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

// The result is a whole number even where Apply stored a fraction.
int readInt(const QString& app, const QString& section, const char* key, int fallback)
{
    return static_cast<int>(ToLong(Val(GetIniSetting(app, section, QString::fromLatin1(key), fallback))));
}
} // namespace

MeasureSettings MeasureSettings::Load(const GlobalConfig& c)
{
    MeasureSettings s;
    const PreferenceConfig& p = c.PreferenceConfig;
    s.Boxes[0] = QString::number(p.DeadZone);
    s.Boxes[1] = QString::number(p.UnitTime);
    s.Boxes[2] = QString::number(p.SpeedLimit);
    s.Boxes[3] = QString::number(p.IdleStart);
    s.Boxes[4] = QString::number(p.EcoLimit);
    // A stored value other than 0 or 1 selects neither option; OK then stores 0.
    s.WorkIdling = p.WaveLikeLimitHigh == 0 || p.WaveLikeLimitHigh == 1 ? p.WaveLikeLimitHigh : -1;
    s.SpdDist8 = p.SpdDist8;
    // The option is the inverse of the record's flag; Apply inverts it back.
    s.OptLimitOn = !p.OptLimit;
    s.Boxes[8] = QString::number(p.DeadZoneRadius);
    const AccumRevoExConfig& a = c.AccumRevoExConfig;
    s.AccumRevoEx = a.ARFlag == 1;
    s.Enginebrake = a.Enginebrake == 1;
    s.Boxes[5] = QString::number(a.ARSpeed);
    // The record holds sixty times the box's value. Integer division drops the rest, so 150 shows
    // as 2.
    s.Boxes[6] = QString::number(a.ARTime / 60);
    s.Boxes[7] = QString::number(a.AROver);
    // Fixed values for models other than 1, for which Apply does not store these boxes; model 1
    // replaces them below.
    s.Boxes[9] = QStringLiteral("600");
    s.Boxes[10] = QStringLiteral("10");
    s.Boxes[11] = QStringLiteral("3");
    s.Boxes[12] = QStringLiteral("300");
    s.Boxes[13] = QStringLiteral("3600");
    s.DispEventEngine = c.DispEventEngine;
    s.DispEventIdling = c.DispEventIdling;
    if (c.LoginInfo.SystemModel == 1) {
        // Only a stored 1 selects option 0; any other number selects option 1, which Apply writes
        // back as 0.
        s.DeadCircle = p.HihyoukaCircle == 1 ? 0 : 1;
        s.EngineOnOff = readInt(kVantelo, kLogin, "EngineON_OFF_USE", 0) != 0;
        s.Boxes[9] = QString::number(readInt(kVantelo, kLogin, "NoRecSpan", 600));
        s.Boxes[10] = QString::number(readInt(kVantelo, kLogin, "NoRecSpeedLimit", 10));
        s.Boxes[11] = QString::number(readInt(kVantelo, kLogin, "IdlingSpeedLimit", 3));
        s.Boxes[12] = QString::number(readInt(kVantelo, kLogin, "IdlingSpan", 300));
        s.Boxes[13] = QString::number(readInt(kVantelo, kLogin, "ForceNoRecSpan", 3600));
        // -1 marks a key that is not there yet. The 3 is then written so that the read below,
        // which passes no default, finds it; loading under model 1 can thus change the settings
        // file. Other models take 3 as a default without writing it.
        if (readInt(kVantelo, kLogin, "OptLimitSpeed", -1) == -1)
            SaveIniSetting(kVantelo, kLogin, QStringLiteral("OptLimitSpeed"), QStringLiteral("3"));
        s.Boxes[14] = GetIniSetting(kVantelo, kLogin, QStringLiteral("OptLimitSpeed"));
    } else {
        s.Boxes[14] = GetIniSetting(kVantelo, kLogin, QStringLiteral("OptLimitSpeed"), 3);
    }
    return s;
}

// The order of the tests decides the answer. Boxes 9 to 14 meet their range tests before the
// numeric test, so a text that Val reads as 0 in box 9 gets the range message instead of the
// refusal without text.
MeasureSettings::Verdict MeasureSettings::Check(int box, const QString& raw, const QString& box9, const QString& box13)
{
    const QString text = TrimNull(raw);
    const double v = Val(text);
    if ((box == 9 || box == 12 || box == 13) && (v < 2 || v > 9999))
        return {false, QStringLiteral("秒数は、[2～9999]の範囲で設定してください。"), true};
    if ((box == 10 || box == 11) && (v < 0 || v > 255))
        return {false, QStringLiteral("速度は、[0～255]の範囲で設定してください。"), true};
    // Compares the two arguments, not `raw`, so the caller must pass the current texts of both
    // boxes, including the one being checked. Equal values are refused: 600 against 600 fails, 601
    // against 600 passes.
    if ((box == 9 || box == 13) && !(Val(TrimNull(box13)) > Val(TrimNull(box9))))
        return {false,
                QStringLiteral("未記録時間帯検出時の最低時間間隔 ＜ 強制未記録時間帯検出時の最低時間間隔としてください。"),
                true};
    if (box == 14 && (v < 1 || v > 255))
        return {false, QStringLiteral("速度は、[1～255]の範囲で設定してください。"), true};
    if (!IsNumericText(text))
        return {false, {}, false};
    // Tested before any rounding, so 0.9 is refused here although it would round to 1.
    if ((box == 2 || box == 5 || box == 6 || box == 7) && v < 1)
        return {false, {}, false};
    if (box == 8 && v < 1)
        return {false, QStringLiteral("0 は設定できません。"), false};
    // Values the configuration record cannot hold are put back silently rather than wrapped.
    bool ok = true;
    // Box 6 is tested as the product that Apply will store: 546 gives 32760 and fits sixteen bits,
    // 547 gives 32820 and is refused. Boxes 9 to 14 need no such test, their ranges having bounded
    // them above.
    if (box <= 3 || (box >= 5 && box <= 7))
        ToInteger(box == 6 ? RoundHalfEven(v) * 60 : v, &ok);
    else if (box == 4 || box == 8)
        ToLong(v, &ok);
    if (!ok)
        return {false, {}, false};
    return {};
}

bool MeasureSettings::SaveRow(DbConnection& db, int dbEngine, QString& error) const
{
    bool ok = false;
    const QVariant count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Preference"), {}, &ok);
    if (!ok) {
        error = db.lastError();
        return false;
    }
    // The limit column's name depends on the engine. A column name cannot be a bound parameter, so
    // it is inserted into the statement text.
    const QString limit = dbEngine == 1 ? QStringLiteral("SpeedLimit") : QStringLiteral("Limit");
    // Follows the column order of the statements, not the box order: box 2, the limit, comes
    // before box 1, the unit time.
    const QVariantList values = {int(short16(Boxes[0])), int(short16(Boxes[2])), int(short16(Boxes[1])),
                                 int(short16(Boxes[3])), int(long32(Boxes[4])),  WorkIdling == 1 ? 1 : 0};
    // Any existing row means an UPDATE without a condition, which sets all rows alike; an empty
    // table gets its first row. Both forms take the six values in the same order and set
    // WaveLikeLimitLow to 0.
    const QString sql =
        count.toLongLong() > 0
            ? QStringLiteral("UPDATE Preference SET DeadZone=?,%1=?,UnitTime=?,IdleStart=?,EcoLimit=?,"
                             "WaveLikeLimitHigh=?,WaveLikeLimitLow=0")
                  .arg(limit)
            : QStringLiteral("INSERT INTO Preference (DeadZone,%1,UnitTime,IdleStart,EcoLimit,WaveLikeLimitHigh,"
                             "WaveLikeLimitLow) VALUES (?,?,?,?,?,?,0)")
                  .arg(limit);
    if (!db.execute(sql, values)) {
        error = db.lastError();
        return false;
    }
    return true;
}

// Boxes 0 to 4 and the idling option go through the same conversions as in SaveRow, so the record
// in memory agrees with the saved row. The database is not touched here.
void MeasureSettings::Apply(GlobalConfig& c) const
{
    PreferenceConfig& p = c.PreferenceConfig;
    p.DeadZone = short16(Boxes[0]);
    p.UnitTime = short16(Boxes[1]);
    p.SpeedLimit = short16(Boxes[2]);
    p.IdleStart = short16(Boxes[3]);
    p.EcoLimit = long32(Boxes[4]);
    p.WaveLikeLimitHigh = WorkIdling == 1 ? 1 : 0;
    p.OptLimit = !OptLimitOn;
    p.DeadZoneRadius = long32(Boxes[8]);
    p.HihyoukaCircle = DeadCircle == 0 ? 1 : 0;
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    if (c.LoginInfo.SystemModel == 1) {
        // Stored as the word True or False, unlike the switches below, which are stored as 1 or 0.
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("OptLimit"), p.OptLimit ? QStringLiteral("True") : QStringLiteral("False"));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("DeadZoneRadius"), QString::number(p.DeadZoneRadius));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("HihyoukaCircle"), QString::number(p.HihyoukaCircle));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("EngineON_OFF_USE"), flag(EngineOnOff));
        // The order matches boxes 9 to 13, as Load reads them: NoRecSpan goes with box 9,
        // ForceNoRecSpan with box 13.
        const char* keys[] = {"NoRecSpan", "NoRecSpeedLimit", "IdlingSpeedLimit", "IdlingSpan", "ForceNoRecSpan"};
        for (int k = 0; k < 5; ++k)
            SaveIniSetting(kVantelo, kLogin, QString::fromLatin1(keys[k]), number(valueOf(Boxes[9 + k])));
        c.DispEventEngine = DispEventEngine;
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("DispEventEngine"), flag(DispEventEngine));
        c.DispEventIdling = DispEventIdling;
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("DispEventIdling"), flag(DispEventIdling));
        SaveIniSetting(kVantelo, kLogin, QStringLiteral("OptLimitSpeed"), number(valueOf(Boxes[14])));
    } else {
        AccumRevoExConfig& a = c.AccumRevoExConfig;
        a.ARFlag = AccumRevoEx ? 1 : 0;
        SaveIniSetting(kRedur, kAccum, QStringLiteral("ARFlag"), QString::number(a.ARFlag));
        a.Enginebrake = Enginebrake ? 1 : 0;
        SaveIniSetting(kRedur, kAccum, QStringLiteral("Enginebrake"), QString::number(a.Enginebrake));
        a.ARSpeed = short16(Boxes[5]);
        SaveIniSetting(kRedur, kAccum, QStringLiteral("ARSpeed"), QString::number(a.ARSpeed));
        // Rounded before multiplying, as Check does, so the record holds a multiple of sixty: 2.5
        // becomes 2 and is kept as 120, 3.5 becomes 4 and is kept as 240.
        a.ARTime = ToInteger(whole(Boxes[6]) * 60);
        // The settings file keeps the box's unit, so the factor is taken out again: 120 in the
        // record is written as 2.
        SaveIniSetting(kRedur, kAccum, QStringLiteral("ARTime"), QString::number(a.ARTime / 60));
        a.AROver = short16(Boxes[7]);
        SaveIniSetting(kRedur, kAccum, QStringLiteral("AROver"), QString::number(a.AROver));
    }
}
