#pragma once
// The logger read settings as the settings dialog edits them, and their storing: in memory
// (FlashDataConfig, the logger identifiers, LoggerAutoSetting, the serial DLL switch) and in
// the settings file, so they apply at once.
#include <QString>

struct GpsReadSettings {
    QString VendorId;        // as typed; upper-cased when stored, an empty one keeps the last
    QString ProductId;
    bool GPSClear = true;
    bool LoggerAutoSetting = true;
    QString RetryText;       // the retry box's text
    int DebugLebel = 0;
    bool OutputText = false;
    int DataSep = -1;        // -1: no item selected (a stored value that matches none)
    bool DataSepDayFlg = false;
    bool UseComDLL = true;
    int DataSize = -1;
};

// The values now in force (for the current logger kind's identifiers).
GpsReadSettings CurrentGpsReadSettings();
// Stores every value; an unselected list stores its default (28800 seconds, 65536 bytes).
void SaveGpsReadSettings(const GpsReadSettings& settings);
// The retry box's text when it is left: a whole number from 0 to 30, else the current count.
QString CheckedRetryText(const QString& text);

// The list items: text and stored value.
struct GpsSettingItem {
    QString Text;
    int Value;
};
const QList<GpsSettingItem>& DataSepItems();
const QList<GpsSettingItem>& DataSizeItems();
