#pragma once
// What differs between the six masters of the master maintenance page: the tables with the
// columns the page writes, the edit boxes with their captions, limits and keys, the list's
// columns, and the names. Plain data, shared by the page, its save and its file exchange.
#include <QString>
#include <vector>

// The page's masters by ConfigType.
enum MasterKind : int {
    kMasterClass = 84,
    kMasterBelongs = 85,
    kMasterTrucks = 86,
    kMasterDrivers = 87,
    kMasterPlaces = 88,
    kMasterOptionName = 89,
};

// One column of a master table.
struct MasterTableColumn {
    QString Name;
    bool Text = false;      // a text (else a number)
    bool Managed = false;   // written by the master page (its save, its CSV replacement)
    int MaxBytes = 0;       // entry limit of its box in CP932 bytes; 0 none
};

struct MasterTable {
    int ConfigType = 0;
    QString Name;          // "Class" ... "OptionName"
    QString Title;         // "車種マスタ" ...
    QString KeyColumn;     // "ID"; "VehicleID" for OptionName
    bool HasRecColumns = true;   // REC_NewDate, REC_Update, REC_DelFlag (not OptionName)
    // Managed columns first, in the order of the page's boxes (the key first); then the
    // columns other parts of the system write, which the page leaves alone.
    std::vector<MasterTableColumn> Columns;

    std::vector<QString> ManagedColumns() const;
    const MasterTableColumn* Column(const QString& name) const;   // case-insensitive
};
// The table of a ConfigType; an empty table (Name empty) for any other value.
const MasterTable& MasterTableFor(int configType);

// How a box filters typed characters.
enum class MasterKeys {
    Any,       // every character
    Numeric,   // digits, "." and backspace
    LatLon,    // as Numeric, and "E", "N", "n"
    Digits,    // digits and backspace (the direction boxes)
};

struct MasterBox {
    int Index = 0;          // txtEdit index 0..11
    QString Caption;        // lblTitle of the same index; empty for the hidden template box
    int MaxBytes = 0;       // typing limit in CP932 bytes; 0 none
    MasterKeys Keys = MasterKeys::Any;
    bool ImeOff = false;    // numeric boxes: input method disabled, context menu removed
    bool Shown = true;
    QString Column;         // the table column it holds (empty: none)
    int PickerKind = 0;     // master picker kind asked by a double-click (4, 5, 7); 0 none
    bool PlacePicker = false;   // the map picker (places' address, position, directions)
};

struct MasterGridColumn {
    QString Header;         // empty for a hidden column
    int WidthTwips = 0;     // 0: hidden
    QString Field;          // the recordset column it shows
    bool Numeric = false;   // decimal text of the number (0 for Null)
    bool Code6 = false;     // six-digit office code in highway mode
    bool LeftAligned = false;
};

struct MasterLayout {
    int ConfigType = 0;
    QString TableName;
    QString MasterName;     // "車種マスタ" ...
    QString Title;          // master name + "メンテナンス"
    QString SearchCaption;  // "車種名検索" ...
    int BoxCount = 0;       // the master's boxes 0..BoxCount-1 (84, 85, 89: 2; 86, 88: 6; 87: 3)
    std::vector<MasterBox> Boxes;   // boxes 0..BoxCount-1, then 8..11 for places
    std::vector<MasterGridColumn> Columns;
    bool CanDelete = true;  // false for 89
    bool HasDeletedView = true;   // false for 89

    const MasterBox* Box(int index) const;
    // Keys of any box index 0..11 (7, the keyword box, takes any character).
    MasterKeys KeysOf(int index) const;
};
// The layout of a ConfigType; with highway mode the office columns carry six-digit codes
// and the drivers' columns are widened.
MasterLayout MasterLayoutFor(int configType, bool highwayDistanceMode);

// The keyword box: input method on, 100 characters.
inline constexpr int kMasterKeywordMaxBytes = 100;
inline constexpr int kMasterKeywordBox = 7;
inline constexpr int kMasterFirstDirectionBox = 8;
inline constexpr int kMasterBoxCount = 12;
