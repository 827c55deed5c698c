/*
 * Loads, checks and saves the four switches and nine values of the GPS track correction in the
 * section Vantelo/Login of the settings file. The tables below are parallel: an index names a
 * frame or a box, and its key, default and kind of quantity stand at the same position in each
 * array. Load and Save turn texts into numbers the same way, so a value keeps its form between
 * them. Accepts judges a text and ZeroMessage words the refusal of 0, but Save does not call
 * either of them.
 */
#include "settings/OpCorrectSettings.h"

#include "core/SettingsStore.h"
#include "core/ValueConverters.h"

namespace {
const QString kVantelo = QStringLiteral("Vantelo");
const QString kLogin = QStringLiteral("Login");
const char* const kSwitchKeys[] = {"HaneHoseiSW", "HaneMiHoseiSW", "SaihosokuHoseiSW", "UmiHoseiSW"};
const char* const kValueKeys[] = {"HaneDSpeedLimit", "HaneTimeLimit", "HaneMiDSpeedLimit", "HaneMiTimeLimit",
                                  "HaneLostTime",    "HaneDSpeed",    "HaneCutTime",       "RunSeaDist",
                                  "RunSeaTime"};
// One default for each entry of kValueKeys, in the same order: box 6 ("HaneCutTime") gets 5, box 7
// ("RunSeaDist") 10 and box 8 ("RunSeaTime") 600.
const int kDefaults[] = {30, 30, 30, 30, 30, 30, 5, 10, 600};
enum Kind { Speed, Seconds, Distance };
const Kind kKinds[] = {Speed, Seconds, Speed, Seconds, Seconds, Speed, Seconds, Distance, Seconds};

QString NumberText(double value)
{
    // Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 comes out as "0.3",
    // and 30 as "30".
    return QString::number(value, 'g', 15);
}

// "HaneLostTime", "HaneDSpeed" and "HaneCutTime" are 16-bit numbers in the import server.
bool IsShortValue(int box)
{
    return box >= 4 && box <= 6;
}
} // namespace

QString OpCorrectSettings::SwitchKey(int frame)
{
    // The index is not checked, so it must lie between 0 and kFrames - 1.
    return QString::fromLatin1(kSwitchKeys[frame]);
}

QString OpCorrectSettings::ValueKey(int box)
{
    return QString::fromLatin1(kValueKeys[box]);
}

OpCorrectSettings OpCorrectSettings::Load()
{
    OpCorrectSettings s;
    for (int f = 0; f < kFrames; ++f) {
        bool ok = false;
        // A number that does not convert leaves the switch off, as does any result other than 1.
        const qint16 v = ToInteger(Val(GetIniSetting(kVantelo, kLogin, SwitchKey(f), 0)), &ok);
        s.On[f] = ok && v == 1;
    }
    for (int b = 0; b < kBoxes; ++b)
        s.Values[b] = NumberText(Val(GetIniSetting(kVantelo, kLogin, ValueKey(b), kDefaults[b])));
    return s;
}

void OpCorrectSettings::Save() const
{
    for (int f = 0; f < kFrames; ++f)
        SaveIniSetting(kVantelo, kLogin, SwitchKey(f), On[f] ? QStringLiteral("1") : QStringLiteral("0"));
    for (int b = 0; b < kBoxes; ++b)
        SaveIniSetting(kVantelo, kLogin, ValueKey(b), NumberText(Val(Values[b])));
}

bool OpCorrectSettings::Accepts(int box, const QString& text)
{
    const double v = Val(text);
    if (v == 0)
        return false;
    if (IsShortValue(box)) {
        bool ok = false;
        // The number must not be 0 and must also convert to a 16-bit integer: 40000 is refused in
        // boxes 4 to 6 but taken in box 7.
        ToInteger(v, &ok);
        return ok;
    }
    return true;
}

QString OpCorrectSettings::ZeroMessage(int box)
{
    switch (kKinds[box]) {
    case Speed:
        return QStringLiteral("速度は、0を設定できません。");
    case Distance:
        return QStringLiteral("距離は、0を設定できません。");
    case Seconds:
        break;
    }
    // Seconds leaves the switch by break, so this return serves boxes 1, 3, 4, 6 and 8 and also
    // gives the function a value on every path.
    return QStringLiteral("秒数は、0を設定できません。");
}
