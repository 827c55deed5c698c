#pragma once
// The unit settings page: the stored defaults, the pair rules, reading the connected unit's alarm
// settings into the page and writing the page into the unit (GPS logger LX-K7300 or tank logger),
// with the read-back check of a GPS logger write. The page maps its controls to UnitPageValues.
#include <QString>
#include <array>

#include "devices/LoggerToolConversation.h"

struct LoggerUnitSettings;

// The page's values, control by control.
struct UnitPageValues {
    std::array<QString, 9> Edit;   // txtEdit(0) to txtEdit(8) as their texts
    int GSensor = 0;               // chkGSensor, chkBuzzer, chkSleep, chkPower: 0 or 1
    int Buzzer = 1;
    int Sleep = 1;
    int Power = 1;
    int Volume = 1;                // SliderVolume
    int DGPSSource = 2;            // index of the selected optDGPSSource (0 Non, 1 RTCM, 2 SBAS); -1 none
    int DGPSMode = 1;              // chkDGPSMode
    int TankMode = 0;              // cboMode list index (0 MIRELKA mode, 1 battery mode)
    int TankBuzzer = 1;            // cboTankBuzzer list index (0 off, 1 on)
    bool PowerEnabled = true;      // chkPower enabled; a read sets it from the unit's version
};

// The ranges the nine boxes accept for a kind (0 GPS logger, 1 tank logger), and their tooltips.
// Tank: over-speed 1-255, seconds of over-speed, acceleration and deceleration 0-99, idling speed
// 0-99, idling seconds 0-999, acceleration/deceleration speed 0-99, dead zone 1-99.
int UnitBoxMinimum(int kind, int box);
int UnitBoxMaximum(int kind, int box);
bool UnitBoxAccepts(int kind, int box, int value);
QString UnitBoxToolTip(int kind, int box);

// The built-in defaults.
UnitPageValues BuiltInUnitDefaults();
// Vantelo / LoggerSettings, 18 keys. A key missing, empty, not a number or refused by its control
// (kind's box range, a switch other than 0/1, a list index beyond two entries, volume outside
// 0-10) gives its built-in default.
UnitPageValues LoadDefaultUnitSettings(int kind);
// Pair rules, then "現在入力されている内容を、規定値として保存していいですか？"; on Yes writes the 18
// keys. False when a rule was broken (focusBox set) or the operator said No.
bool SaveDefaultUnitSettings(const UnitPageValues& page, int kind, int* focusBox = nullptr);
// Writes an empty value under each of the 18 keys.
void ClearDefaultUnitSettings();

// 0 when every pair rule holds; -1 after showing the first broken rule's message (focusBox gets
// the box to focus). Over-speed with 0 seconds is refused only for the GPS logger (kind 0).
int CheckSettingPairs(const UnitPageValues& page, int kind, int* focusBox = nullptr);

// The read and write commands. Kind, port, GPS-tool mode and the settings record come from
// TheConfig(). Every outcome is one message through Dialogs().
class UnitSettingsCommands {
public:
    UnitSettingsCommands(LoggerToolConversation& conversation, ToolCommandHooks hooks = {});

    // "ロガーから取得": reads the unit and, on success, sets `page` and shows "取得完了しました。".
    // A unit value the page refuses fails with "ビープ音設定値取得エラー" and leaves `page` alone.
    bool ReadUnitSettings(UnitPageValues& page);
    // "ロガーへ設定": pair rules (focusBox), a preliminary read, the sentences, the read-back check
    // (every mode; GPS-tool mode adds the record count), "設定完了しました。".
    bool WriteUnitSettings(const UnitPageValues& page, int* focusBox = nullptr);

    // The two reads into TheConfig()'s LoggerUnitSettings; false after their message was shown.
    bool ReadLoggerUnitSettings();
    bool ReadTankUnitSettings();
    bool WriteLoggerUnitSettings(const UnitPageValues& page, int* focusBox = nullptr);
    bool WriteTankUnitSettings(const UnitPageValues& page, int* focusBox = nullptr);

private:
    // Opens the port, stops the output and checks the model answers as an LX-K7300; `announce`
    // tells the page the model is known.
    bool openK7300(bool announce);
    // The write of either kind: pair rules, preliminary read, the page into the settings record,
    // then the kind's sentences; the port and the busy state end as they began.
    bool writeUnit(const UnitPageValues& page, int kind, int* focusBox);
    bool sendLoggerSettings(const UnitPageValues& page);
    bool sendTankSettings();
    bool verifyAfterWrite(const UnitPageValues& page, QString& message, bool& critical);
    bool fail(const QString& message, bool resume, bool critical = false);

    LoggerToolConversation& c_;
    ToolCommandHooks hooks_;
};
