/*
 * Holds the fixed descriptions of the six masters and hands them out by ConfigType. The tables are
 * built once and shared, while a layout is put together anew on each call, taking its names from
 * the table and its boxes and columns from a switch. Boxes and list columns refer to table columns
 * by name, so a renamed column must be changed in each of these places. An unknown ConfigType
 * gives an empty table and, from that, an empty layout.
 */
#include "masters/MasterLayout.h"

#include <algorithm>

// Keeps the order of Columns, so the key comes first here as well.
std::vector<QString> MasterTable::ManagedColumns() const
{
    std::vector<QString> out;
    for (const MasterTableColumn& c : Columns)
        if (c.Managed)
            out.push_back(c.Name);
    return out;
}

// The pointer leads into Columns and is valid only while that vector is unchanged; null means no
// such column.
const MasterTableColumn* MasterTable::Column(const QString& name) const
{
    for (const MasterTableColumn& c : Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

// Num and Txt differ only in the Text flag. Without further arguments a column is managed and has
// no entry limit.
MasterTableColumn Num(const char* name, bool managed = true, int maxBytes = 0)
{
    return {QString::fromLatin1(name), false, managed, maxBytes};
}
MasterTableColumn Txt(const char* name, bool managed = true, int maxBytes = 0)
{
    return {QString::fromLatin1(name), true, managed, maxBytes};
}

std::vector<MasterTable> buildTables()
{
    std::vector<MasterTable> t;
    t.push_back({kMasterClass, QStringLiteral("Class"), QStringLiteral("車種マスタ"), QStringLiteral("ID"), true,
                 {Num("ID", true, 8), Txt("Name", true, 50)}});
    t.push_back({kMasterBelongs, QStringLiteral("Belongs"), QStringLiteral("所属マスタ"), QStringLiteral("ID"), true,
                 {Num("ID", true, 8), Txt("Name", true, 50), Num("EID", false), Num("BID", false), Num("SID", false)}});
    t.push_back({kMasterTrucks, QStringLiteral("Trucks"), QStringLiteral("車両マスタ"), QStringLiteral("ID"), true,
                 {Num("ID", true, 8), Num("TruckNo", true, 6), Txt("RegNumber", true, 50), Num("ClassID"),
                  Num("BelongID"), Num("DriverID"), Txt("H_RES_01"), Num("Type"), Txt("Model", false),
                  Txt("Vendor", false), Num("H_TON", false), Txt("TemplatePath", false),
                  Num("DepreciationRate", false), Txt("DisusedDate", false)}});
    t.push_back({kMasterDrivers, QStringLiteral("Drivers"), QStringLiteral("乗務員マスタ"), QStringLiteral("ID"), true,
                 {Num("ID", true, 8), Txt("Name", true, 50), Num("BelongID"), Txt("QUIVeID", false),
                  Txt("QUIVePW", false), Num("QUIVeClass", false)}});
    MasterTable places{kMasterPlaces, QStringLiteral("Places"), QStringLiteral("場所マスタ"), QStringLiteral("ID"), true,
                       {Num("ID", true, 9), Txt("Name", true, 50), Txt("Kana", true, 50), Txt("H_ADDR", true, 90),
                        Txt("Latitude", true, 12), Txt("Longitude", true, 12), Txt("H_USR_01")}};
    // Appended after the managed columns and marked unmanaged, so ManagedColumns() leaves them
    // out.
    for (const char* c : {"DID", "CID", "EID"})
        places.Columns.push_back(Num(c, false));
    for (const char* c : {"RegName", "BelongID", "H_Toku", "T_Toku", "H_PST_COD", "H_TEL_NO", "H_FAX_NO", "H_RES_02",
                          "H_STM_DOK", "H_ETM_DOK", "H_TM_DNG_MO", "H_STM_DNG_1", "H_ETM_DNG_1", "H_TON", "H_TON_MOD",
                          "H_CTP_ID_1", "H_USR_02", "H_WTIME_A", "H_WTIME_B", "H_RES_11", "H_RES_12", "H_CEN_MODE",
                          "H_CEN_WTIME", "REC_ViewNo"})
        places.Columns.push_back(Txt(c, false));
    t.push_back(places);
    // The false says that this table has no REC columns, the only one of the six.
    MasterTable option{kMasterOptionName, QStringLiteral("OptionName"), QStringLiteral("オプションボタンマスタ"),
                       QStringLiteral("VehicleID"), false, {Num("VehicleID"), Txt("Opt1Name", true, 50)}};
    for (const char* c : {"Opt2Name", "Opt3Name", "Opt4Name", "Opt5Name", "Opt6Name"})
        option.Columns.push_back(Txt(c, false));
    t.push_back(option);
    return t;
}

// Every key filter other than Any also turns the input method off. Shown keeps its default of
// true; a hidden box has to be switched off afterwards.
MasterBox B(int index, const char* caption, int maxBytes, MasterKeys keys, const char* column, int pickerKind = 0,
            bool placePicker = false)
{
    MasterBox b;
    b.Index = index;
    b.Caption = QString::fromUtf8(caption);
    b.MaxBytes = maxBytes;
    b.Keys = keys;
    b.ImeOff = keys != MasterKeys::Any;
    b.Column = QString::fromLatin1(column);
    b.PickerKind = pickerKind;
    b.PlacePicker = placePicker;
    return b;
}

// The arguments end with left, code6, but the struct has them as Code6, LeftAligned, so they are
// swapped in the return. Mind the order when adding a flag.
MasterGridColumn C(const char* header, int width, const char* field, bool numeric = false, bool left = false,
                   bool code6 = false)
{
    return {QString::fromUtf8(header), width, QString::fromLatin1(field), numeric, code6, left};
}
// Width 0 is what hides the column; its cells still carry the value, such as the ClassID behind a
// class name.
MasterGridColumn Hidden(const char* field, bool numeric = false, bool code6 = false)
{
    return {QString(), 0, QString::fromLatin1(field), numeric, code6, false};
}

}   // namespace

// The tables are built on the first call and live until the program ends, so the reference may be
// kept. A linear search is enough for six entries.
const MasterTable& MasterTableFor(int configType)
{
    static const std::vector<MasterTable> tables = buildTables();
    static const MasterTable none;
    for (const MasterTable& t : tables)
        if (t.ConfigType == configType)
            return t;
    return none;
}

const MasterBox* MasterLayout::Box(int index) const
{
    for (const MasterBox& b : Boxes)
        if (b.Index == index)
            return &b;
    return nullptr;
}

// Box 7 is in no layout's Boxes and must be answered before the search. An index the master has no
// box for, such as 9 on the class master, counts as Numeric.
MasterKeys MasterLayout::KeysOf(int index) const
{
    if (index == kMasterKeywordBox)
        return MasterKeys::Any;
    if (const MasterBox* b = Box(index))
        return b->Keys;
    return MasterKeys::Numeric;
}

MasterLayout MasterLayoutFor(int configType, bool highwayDistanceMode)
{
    using K = MasterKeys;
    MasterLayout l;
    const MasterTable& table = MasterTableFor(configType);
    // Stops before anything is filled in, so the caller can recognize an unknown type by the empty
    // TableName.
    if (table.Name.isEmpty())
        return l;
    l.ConfigType = configType;
    l.TableName = table.Name;
    l.MasterName = table.Title;
    l.Title = table.Title + QStringLiteral("メンテナンス");
    switch (configType) {
    case kMasterClass:
    case kMasterBelongs: {
        const bool cls = configType == kMasterClass;
        l.SearchCaption = cls ? QStringLiteral("車種名検索") : QStringLiteral("所属名検索");
        l.Boxes = {B(0, cls ? "車種ID*" : "所属ID*", 8, K::Numeric, "ID"),
                   B(1, cls ? "車種名称*" : "所属名称*", 50, K::Any, "Name")};
        // The last argument sets Code6 for the office ID only; a class ID is never shown as a
        // six-digit code.
        l.Columns = {C(cls ? "車種ID" : "所属ID", 1000, "ID", true, false, !cls),
                     C(cls ? "車種名" : "所属名", 6110, "Name", false, true)};
        break;
    }
    case kMasterTrucks:
        l.SearchCaption = QStringLiteral("登録番号検索");
        l.Boxes = {B(0, "車両ID*", 8, K::Numeric, "ID"),
                   B(1, "車両No*", 6, K::Numeric, "TruckNo"),
                   B(2, "登録番号*", 50, K::Any, "RegNumber"),
                   B(3, "車種コード*", 50, K::Numeric, "ClassID", 4),
                   B(4, "所属コード*", 50, K::Numeric, "BelongID", 5),
                   B(5, "乗務員コード", 50, K::Numeric, "DriverID", 7),
                   B(6, "", 0, K::Numeric, "H_RES_01")};
        // Box 6 has no caption and is not shown, but still carries H_RES_01 with the others.
        // back() works only while it is the last in the list.
        l.Boxes.back().Shown = false;
        l.Columns = {C("車両ID", 1000, "ID", true), C("車両No", 880, "TruckNo", true),
                     C("登録番号", 1800, "RegNumber", false, true), C("車種", 1000, "ClassName", false, true),
                     C("所属", 1200, "BelongName", false, true), C("乗務員", 1210, "DriverName", false, true),
                     Hidden("H_RES_01"), Hidden("ClassID", true), Hidden("BelongID", true, true),
                     Hidden("DriverID", true), Hidden("Type", true)};
        // Hidden data columns are left-aligned like their neighbours (columns 2 to 6).
        l.Columns[6].LeftAligned = true;
        break;
    case kMasterDrivers:
        l.SearchCaption = QStringLiteral("乗務員名検索");
        l.Boxes = {B(0, "乗務員ID*", 8, K::Numeric, "ID"), B(1, "乗務員名*", 50, K::Any, "Name"),
                   B(2, "所属コード*", 50, K::Numeric, "BelongID", 5)};
        // Highway mode moves 2800 twips from the name to the office: 2110 + 4000 and 4910 + 1200
        // both make 6110, so the list keeps its total width.
        l.Columns = {C("乗務員ID", 1000, "ID", true),
                     C("乗務員名", highwayDistanceMode ? 2110 : 4910, "Name", false, true),
                     C("所属", highwayDistanceMode ? 4000 : 1200, "BelongName", false, true),
                     Hidden("BelongID", true, true)};
        break;
    case kMasterPlaces:
        l.SearchCaption = QStringLiteral("場所名検索");
        l.Boxes = {B(0, "場所ID*", 9, K::Numeric, "ID"),
                   B(1, "場所名称*", 50, K::Any, "Name"),
                   B(2, "フリガナ", 50, K::Any, "Kana"),
                   B(3, "住所*", 90, K::Any, "H_ADDR", 0, true),
                   B(4, "緯度*", 12, K::LatLon, "Latitude", 0, true),
                   B(5, "経度*", 12, K::LatLon, "Longitude", 0, true)};
        // The four direction boxes take indexes 8 to 11, leaving 7 to the keyword box. All four
        // name the same column, H_USR_01, which holds the directions together.
        for (int i = 0; i < 4; ++i) {
            static const char* const captions[] = {"進入方向１", "進入方向２", "進入方向３", "進入方向４"};
            l.Boxes.push_back(B(kMasterFirstDirectionBox + i, captions[i], 3, K::Digits, "H_USR_01", 0, true));
        }
        l.Columns = {C("場所ID", 1000, "ID", true), C("場所名", 2000, "Name", false, true),
                     C("住所", 4110, "H_ADDR", false, true), Hidden("Kana"), Hidden("Latitude"),
                     Hidden("Longitude"), Hidden("H_USR_01")};
        // Indexes 3 to 6 are the four hidden columns, Kana to H_USR_01; the bounds follow the list
        // above.
        for (int i = 3; i < 7; ++i)
            l.Columns[i].LeftAligned = true;
        break;
    case kMasterOptionName:
        l.SearchCaption = QStringLiteral("乗務員名検索");
        l.Boxes = {B(0, "乗務員ID*", 8, K::Numeric, "VehicleID", 7), B(1, "ボタン名称*", 50, K::Any, "Opt1Name")};
        l.Columns = {C("乗務員ID", 1000, "VehicleID", true), C("乗務員名", 2000, "DriverName", false, true),
                     C("ボタン名称", 4110, "Opt1Name", false, true)};
        // OptionName has no REC_DelFlag, so there is neither a mark to set nor a set of deleted
        // rows to show.
        l.CanDelete = false;
        l.HasDeletedView = false;
        break;
    default:
        break;
    }
    // Highest index below the keyword box, plus one. Places have boxes 0 to 5 and 8 to 11, which
    // gives 6, not 10 or 12. A hidden box counts too: the trucks' box 6 gives 7.
    l.BoxCount = 0;
    for (const MasterBox& b : l.Boxes)
        if (b.Index < kMasterKeywordBox)
            l.BoxCount = std::max(l.BoxCount, b.Index + 1);
    return l;
}
