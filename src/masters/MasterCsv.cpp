/*
 * Writes the master tables out as CSV and reads such files back into checked rows. Export runs
 * from MasterExportSelect through BuildMasterCsv, which turns each record into a line and encodes
 * the whole as CP932. Import splits the decoded text into records, maps their columns to a
 * MasterCsvRow by master and layout, and checks each row against the lookup lists and the rows
 * accepted before it. The first row that fails a check empties the result, so a file is taken as a
 * whole or not at all. The grid functions at the end carry accepted rows into display cells and
 * back.
 */
#include "masters/MasterCsv.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/RankThreshold.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace {

// The table names, headings, file names, statements, line building, parsing and checks all switch
// on these numbers, so a further master needs a case in each.
constexpr int kClass = 84, kBelongs = 85, kTrucks = 86, kDrivers = 87, kPlaces = 88, kOptionName = 89;

QString Crlf() { return QStringLiteral("\r\n"); }

// A LIKE pattern that finds the keyword anywhere, its wildcards escaped with '!'.
QString ContainsPattern(const QString& keyword)
{
    QString escaped;
    for (const QChar c : keyword) {
        // The escape character is escaped too, otherwise a '!' in the keyword would swallow the
        // character behind it. The keyword "50%" becomes "%50!%%", which finds a literal percent
        // sign.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// A number column as the export writes it: plain decimal, null or not numeric giving 0.
QString NumberField(const QVariant& value)
{
    const double d = NzNumber(value);
    // Whole numbers below 1e15 are printed through an integer, the size test keeping the cast in
    // range. Others get up to 15 significant digits, so 2.5 is written "2.5".
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString TextField(const QVariant& value) { return MasterCsvTextField(NzText(value)); }

QString LineText(qint32 lineNo, const QString& text)
{
    return QStringLiteral("【") + QString::number(lineNo) + QStringLiteral("行目】\n") + text;
}

} // namespace

QString MasterCsvTable(int configType)
{
    switch (configType) {
    case kClass: return QStringLiteral("Class");
    case kBelongs: return QStringLiteral("Belongs");
    case kTrucks: return QStringLiteral("Trucks");
    case kDrivers: return QStringLiteral("Drivers");
    case kPlaces: return QStringLiteral("Places");
    case kOptionName: return QStringLiteral("OptionName");
    default: return QString();
    }
}

// The import depends on these texts as well: CheckImportRow names the ID column by the first
// heading, and ParseMasterCsv looks for "交差点情報" in the first line to tell the seven-column places
// file. An unknown master gives an empty heading.
QString MasterCsvHeader(int configType)
{
    switch (configType) {
    case kClass: return QStringLiteral("車種ID,車種名");
    case kBelongs: return QStringLiteral("所属ID,所属名");
    case kTrucks: return QStringLiteral("車両ID,車両No,登録番号,車種ID,所属ID,乗務員ID,評価テンプレートID,BBフラグ");
    case kDrivers: return QStringLiteral("乗務員ID,乗務員名,所属ID");
    case kPlaces: return QStringLiteral("場所ID,場所名,フリガナ,住所,緯度,経度,交差点情報");
    case kOptionName: return QStringLiteral("乗務員ID,ボタン名称");
    default: return QString();
    }
}

QString MasterCsvProposedName(int configType)
{
    switch (configType) {
    case kClass: return QStringLiteral("車種マスタ");
    case kBelongs: return QStringLiteral("所属マスタ");
    case kTrucks: return QStringLiteral("車両マスタ");
    case kDrivers: return QStringLiteral("乗務員マスタ");
    case kPlaces: return QStringLiteral("場所マスタ");
    case kOptionName: return QStringLiteral("オプションボタンマスタ");
    default: return QString();
    }
}

// The one conversion used for the numbers of a row, so duplicate tests and range tests agree on
// what a text means. Halves go to even: "2.5" is 2, "3.5" is 4. *ok turns false when the result
// does not fit 32 bits.
qint32 MasterCsvNumber(const QString& text, bool* ok)
{
    return ToLong(RoundHalfEven(Val(text)), ok);
}

// ---- Export ----------------------------------------------------------------------------------

QString MasterCsvTextField(const QString& text)
{
    // Quotes are added only where a separator, quote or line break would otherwise be misread. The
    // text a"b is written as "a""b", and SplitCsvRecords undoes this.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r'))
        && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Builds the SELECT for a master, with the keyword as a bound parameter rather than as part of the
// SQL. The column order must stay in step with BuildMasterCsv, which reads by position, and with
// the heading. An unknown master leaves Sql empty, which BuildMasterCsv reports as an error.
MasterCsvStatement MasterExportSelect(int configType, const QString& keyword)
{
    MasterCsvStatement s;
    QString filter;
    auto like = [&](const char* column) {
        if (keyword.isEmpty())
            return;
        filter = QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" LIKE ? ESCAPE '!'");
        s.Params << ContainsPattern(keyword);
    };
    switch (configType) {
    case kClass:
    case kBelongs:
        like("Name");
        s.Sql = QStringLiteral("SELECT ID,Name FROM ") + MasterCsvTable(configType) + QStringLiteral(" WHERE REC_DelFlag=0")
            + filter + QStringLiteral(" ORDER BY ID");
        break;
    case kTrucks:
        like("RegNumber");
        // H_RES_01 is exported under the evaluation template heading and Type under the BB flag
        // heading, as the last two of the eight columns.
        s.Sql = QStringLiteral("SELECT ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,Type FROM Trucks"
                               " WHERE REC_DelFlag=0")
            + filter + QStringLiteral(" ORDER BY ID");
        break;
    case kDrivers:
        like("Name");
        // Rows with an ID of 0 or below are left out, as they are in the driver lookup list.
        s.Sql = QStringLiteral("SELECT ID,Name,BelongID FROM Drivers WHERE REC_DelFlag=0 AND ID>0") + filter
            + QStringLiteral(" ORDER BY ID");
        break;
    case kPlaces:
        like("Name");
        s.Sql = QStringLiteral("SELECT ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01 FROM Places WHERE REC_DelFlag=0")
            + filter + QStringLiteral(" ORDER BY ID");
        break;
    case kOptionName:
        // The left join keeps a button name whose driver row is missing. That holds only without a
        // keyword: with one, the missing D.Name is NULL, matches no LIKE and the row drops out.
        s.Sql = QStringLiteral("SELECT O.VehicleID,O.Opt1Name FROM OptionName AS O LEFT JOIN Drivers AS D ON D.ID=O.VehicleID");
        if (!keyword.isEmpty()) {
            s.Sql += QStringLiteral(" WHERE D.Name LIKE ? ESCAPE '!'");
            s.Params << ContainsPattern(keyword);
        }
        s.Sql += QStringLiteral(" ORDER BY O.VehicleID");
        break;
    default:
        break;
    }
    return s;
}

// Returns false for an unknown master or a failed query and leaves *bytes and *rowCount untouched.
// A master without matching rows is no error: the result is then the heading line alone and a
// count of 0. The output pointers and the progress callback may each be left null.
bool BuildMasterCsv(DbConnection& db, int configType, const QString& keyword, QByteArray* bytes, qint64* rowCount,
                    QString* error, const std::function<void(qint64, qint64)>& progress)
{
    const MasterCsvStatement s = MasterExportSelect(configType, keyword);
    if (s.Sql.isEmpty()) {
        if (error)
            *error = QStringLiteral("unknown master");
        return false;
    }
    DbReader r = db.query(s.Sql, s.Params);
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return false;
    }
    // The lines are built first: the progress counts against the number of rows.
    QStringList lines;
    while (r.next()) {
        QString line;
        switch (configType) {
        case kClass:
        case kBelongs:
            line = NumberField(r.value(0)) + QLatin1Char(',') + TextField(r.value(1));
            break;
        case kTrucks:
            line = NumberField(r.value(0)) + QLatin1Char(',') + NumberField(r.value(1)) + QLatin1Char(',')
                + TextField(r.value(2)) + QLatin1Char(',') + NumberField(r.value(3)) + QLatin1Char(',')
                + NumberField(r.value(4)) + QLatin1Char(',') + NumberField(r.value(5)) + QLatin1Char(',')
                + TextField(r.value(6)) + QLatin1Char(',') + NumberField(r.value(7));
            break;
        case kDrivers:
            line = NumberField(r.value(0)) + QLatin1Char(',') + TextField(r.value(1)) + QLatin1Char(',')
                + NumberField(r.value(2));
            break;
        case kPlaces: {
            line = NumberField(r.value(0));
            for (int i = 1; i <= 5; ++i)
                line += QLatin1Char(',') + TextField(r.value(i));
            // The intersection text is put in quotes even when it is empty, which TextField would
            // not do, so its quotes are doubled here by hand.
            QString info = NzText(r.value(6));
            info.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            line += QStringLiteral(",\"") + info + QLatin1Char('"');
            break;
        }
        case kOptionName:
            line = NumberField(r.value(0)) + QLatin1Char(',') + TextField(r.value(1));
            break;
        default:
            break;
        }
        lines << line;
    }
    // All rows are held in `lines` by now, so the query is closed before the progress callback
    // gets to run.
    r.close();
    QString text = MasterCsvHeader(configType) + Crlf();
    const qint64 total = lines.size();
    for (qint64 i = 0; i < total; ++i) {
        text += lines[i] + Crlf();
        if (progress)
            progress(i + 1, total);
    }
    if (bytes)
        *bytes = ToCp932(text);
    if (rowCount)
        *rowCount = total;
    return true;
}

// ---- Lookups and checks ----------------------------------------------------------------------

LookupList LoadLookupList(DbConnection& db, int kind)
{
    // The kinds are 4 for classes, 5 for offices, 7 for drivers and 10 for evaluation templates.
    // Any other kind, and a failed query, gives an empty list, in which CheckImportRow finds no
    // reference.
    QString sql;
    switch (kind) {
    case 4: sql = QStringLiteral("SELECT ID,Name FROM Class WHERE REC_DelFlag=0"); break;
    case 5: sql = QStringLiteral("SELECT ID,Name FROM Belongs WHERE REC_DelFlag=0"); break;
    case 7: sql = QStringLiteral("SELECT ID,Name FROM Drivers WHERE REC_DelFlag=0 AND ID>0"); break;
    case 10:
        // Templates have no number of their own. The NULL stands in the ID column so that the
        // reading loop can treat all kinds alike, and they are found by name only.
        sql = QStringLiteral("SELECT NULL AS ID,CriterionID AS Name FROM Criterion WHERE CriterionID IS NOT NULL AND CriterionID<>''");
        break;
    default: return {};
    }
    LookupList list;
    DbReader r = db.query(sql);
    if (!r.ok())
        return list;
    while (r.next()) {
        IdName e;
        e.ID = qint32(NzInteger(r.value(0)));
        e.Name = NzText(r.value(1));
        // CheckImportRow puts the template of a row in upper case before it searches, so the list
        // has to be in upper case as well.
        if (kind == 10)
            e.Name = e.Name.toUpper();
        // A row without a name gets a visible substitute: ID 12 becomes "12:未登録". This also means
        // that no entry of the list has an empty name.
        if (e.Name.isEmpty())
            e.Name = QString::number(e.ID) + QStringLiteral(":未登録");
        list.push_back(e);
    }
    return list;
}

// Searches by ID when `id` is at least 1 and by exact name otherwise. The result is the position
// counted from 1, so that 0 can mean "not found" and the call can serve as a condition; callers
// subtract 1 to get the element.
int FindLookupItem(const LookupList& list, qint32 id, const QString& name)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (id >= 1 ? list[i].ID == id : list[i].Name == name)
            return int(i) + 1;
    }
    return 0;
}

// Loads just the lists that CheckImportRow consults for this master. The others stay empty, and
// for classes, offices and places no query is made at all.
MasterLookups LoadMasterLookups(DbConnection& db, int configType)
{
    MasterLookups l;
    if (configType == kTrucks) {
        l.Classes = LoadLookupList(db, 4);
        l.Belongs = LoadLookupList(db, 5);
        l.Drivers = LoadLookupList(db, 7);
        l.Templates = LoadLookupList(db, 10);
    } else if (configType == kDrivers) {
        l.Belongs = LoadLookupList(db, 5);
    } else if (configType == kOptionName) {
        l.Drivers = LoadLookupList(db, 7);
    }
    return l;
}

// Finds the first row whose given field has this number, counted from 1, with 0 for none or for an
// unknown field number. It scans all rows on each call; MasterCsvIndex gives the same answer for
// IDs and vehicle numbers without the scan.
int FindImportRow(const std::vector<MasterCsvRow>& rows, int field, qint32 value)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const MasterCsvRow& r = rows[i];
        const QString* f = nullptr;
        switch (field) {
        case 0: f = &r.ID; break;
        case 1: f = &r.Field1; break;
        case 2: f = &r.Field2; break;
        case 3: f = &r.Field3; break;
        case 4: f = &r.Field4; break;
        case 5: f = &r.Field5; break;
        case 6: f = &r.Field6; break;
        default: return 0;
        }
        // Whole numbers, as they are stored: "2.5" and "2" would both become ID 2.
        bool ok = false;
        // The call on the left sets `ok` before it is tested on the right. A text out of range
        // therefore matches nothing, whatever number the failed conversion returned.
        if (MasterCsvNumber(*f, &ok) == value && ok)
            return int(i) + 1;
    }
    return 0;
}

// Gathers what the import needs from the program's global settings and services into one value.
// ParseMasterCsv and CheckImportRow use only these options, so they can run with other settings or
// with other callbacks.
MasterCsvOptions MasterCsvOptions::FromConfig(int configType)
{
    MasterCsvOptions o;
    o.ConfigType = configType;
    o.SystemModel = TheConfig().LoginInfo.SystemModel;
    o.BBMode = TheConfig().BBMode;
    o.DefaultCriterionID = TheRankThresholds().DefaultCriterionID;
    // Without a main screen the address counts as not found, and the row then takes the same path
    // as one with an unknown address.
    o.Locate = [](const QString& address, QString& lat, QString& lon) {
        MainScreenInterface* main = TheMainScreen();
        return main && main->GetLocation(address, lat, lon);
    };
    o.AskStopOnAddress = [](const QString& question) { return Dialogs().askYesNo(QStringLiteral("住所変換エラー"), question); };
    return o;
}

// Enters the last row only, so it must be called once after each push_back; a row passed over
// would be missing from the duplicate checks. Positions count from 1, as in FindImportRow.
void MasterCsvIndex::add(const std::vector<MasterCsvRow>& rows)
{
    if (rows.empty())
        return;
    const MasterCsvRow& r = rows.back();
    const int at = int(rows.size());
    bool ok = false;
    const qint32 id = MasterCsvNumber(r.ID, &ok);
    if (ok)
        Ids.insert(id, at);   // an accepted row's ID is never already here
    const qint32 truckNo = MasterCsvNumber(r.Field1, &ok);
    // The first row with a number keeps its place, as a scan from the front would find it. For the
    // other masters Field1 may be a name; what is entered for them does no harm, since
    // CheckImportRow looks up vehicle numbers for vehicles only.
    if (ok && !TruckNos.contains(truckNo))
        TruckNos.insert(truckNo, at);
}

// Checks one row against the rows accepted so far and stops at the first fault, describing it in
// *message when one is given. The ID is checked first for every master, then the columns of the
// master in question. A row that passes may come back changed: the names belonging to its class,
// office and driver IDs are filled in, and its template is completed or put in upper case.
bool CheckImportRow(const std::vector<MasterCsvRow>& rows, MasterCsvRow& row, const MasterLookups& lookups,
                    const MasterCsvOptions& options, MasterCsvMessage* message, const MasterCsvIndex* index)
{
    // With an index the search is a hash lookup, where a missing number gives 0 just as the scan
    // does. Only fields 0 and 1 are ever asked for.
    auto find = [&](int field, qint32 value) {
        if (!index)
            return FindImportRow(rows, field, value);
        return (field == 0 ? index->Ids : index->TruckNos).value(value, 0);
    };
    // Returns false so that a check can report and leave in one statement.
    auto fail = [&](const QString& title, const QString& text) {
        if (message) {
            message->Title = title;
            message->Text = text + QStringLiteral("\n\nデータの取込を中止しました。");
        }
        return false;
    };
    auto failLine = [&](const QString& title, const QString& text) { return fail(title, LineText(row.LineNo, text)); };
    // A number beyond 32 bits stops the read, saying where and what it is.
    auto tooLarge = [&](const QString& column, const QString& text) {
        return failLine(QStringLiteral("数値範囲エラー"), QStringLiteral("【") + column + QStringLiteral("】の値「") + text
                            + QStringLiteral("」が数値の範囲（-2147483648～2147483647）を超えています。"));
    };
    bool ok = true;
    const qint32 id = MasterCsvNumber(row.ID, &ok);
    // The first heading is the ID column of the master, for example "車種ID" for classes.
    if (!ok)
        return tooLarge(MasterCsvHeader(options.ConfigType).section(QLatin1Char(','), 0, 0), row.ID);
    // 9999999 is the highest ID accepted. This message names the ID instead of the line.
    if (id >= 10000000)
        return fail(QStringLiteral("ID桁数エラー"), QStringLiteral("【ID番号：") + QString::number(id)
                        + QStringLiteral("】\nIDは、7桁までの数値としてください。"));
    // `k` counts from 1, hence k - 1 below. The message gives the lines of both rows, so that the
    // pair can be found in the file.
    if (const int k = find(0, id))
        return fail(QStringLiteral("ID重複エラー"),
                    QStringLiteral("【重複ID番号：") + QString::number(id) + QStringLiteral("】\n【") + QString::number(row.LineNo)
                        + QStringLiteral("行目】のID番号が【") + QString::number(rows[size_t(k - 1)].LineNo)
                        + QStringLiteral("行目】のID番号と重複しています。"));
    auto number = [&](const QString& text, qint32* value) {
        bool fits = true;
        *value = MasterCsvNumber(text, &fits);
        return fits;
    };
    switch (options.ConfigType) {
    case kClass:
        if (TrimNull(row.Field1).isEmpty())
            return failLine(QStringLiteral("車種名未入力"), QStringLiteral("車種名が入力されていません。"));
        break;
    case kBelongs:
        if (TrimNull(row.Field1).isEmpty())
            return failLine(QStringLiteral("所属名未入力"), QStringLiteral("所属名が入力されていません。"));
        break;
    case kTrucks: {
        qint32 truckNo = 0, classId = 0, belongId = 0, driverId = 0;
        if (!number(row.Field1, &truckNo))
            return tooLarge(QStringLiteral("車両No"), row.Field1);
        // The range test has to come before this one, because the number is meaningless when the
        // conversion failed.
        if (truckNo < 1)
            return failLine(QStringLiteral("車両№エラー"), QStringLiteral("車両№が不正です。"));
        if (const int k = find(1, truckNo))
            return fail(QStringLiteral("車両№重複エラー"),
                        QStringLiteral("【重複車両№：") + QString::number(truckNo) + QStringLiteral("】\n【")
                            + QString::number(row.LineNo) + QStringLiteral("行目】の車両№が【")
                            + QString::number(rows[size_t(k - 1)].LineNo) + QStringLiteral("行目】の車両№と重複しています。"));
        if (TrimNull(row.Field2).isEmpty())
            return failLine(QString(), QStringLiteral("登録番号が入力されていません。"));
        if (!number(row.Field3, &classId))
            return tooLarge(QStringLiteral("車種ID"), row.Field3);
        if (classId < 1)
            return failLine(QStringLiteral("車種コードエラー"), QStringLiteral("車種コードが入力されていません。"));
        // The name is kept in the row because the grid shows it beside the ID. A class missing
        // from the list, which holds no deleted ones, stops the import.
        if (const int k = FindLookupItem(lookups.Classes, classId, QString()))
            row.ClassName = lookups.Classes[size_t(k - 1)].Name;
        else
            return failLine(QStringLiteral("車種コードエラー"), QStringLiteral("車種コードが不正です。"));
        if (!number(row.Field4, &belongId))
            return tooLarge(QStringLiteral("所属ID"), row.Field4);
        if (belongId < 1)
            return failLine(QStringLiteral("所属コードエラー"), QStringLiteral("所属コードが入力されていません。"));
        if (const int k = FindLookupItem(lookups.Belongs, belongId, QString()))
            row.BelongName = lookups.Belongs[size_t(k - 1)].Name;
        else
            return failLine(QStringLiteral("所属コードエラー"), QStringLiteral("所属コードが不正です。"));
        if (!number(row.Field5, &driverId))
            return tooLarge(QStringLiteral("乗務員ID"), row.Field5);
        // The driver is optional, unlike class and office: a number below 1 means that the vehicle
        // has none. From 1 upwards the driver must exist.
        if (driverId < 1) {
            row.DriverName.clear();
        } else if (const int k = FindLookupItem(lookups.Drivers, driverId, QString())) {
            row.DriverName = lookups.Drivers[size_t(k - 1)].Name;
        } else {
            return failLine(QStringLiteral("乗務員コードエラー"), QStringLiteral("乗務員コードが不正です。"));
        }
        // An empty template takes the configured default without a search in the list. A template
        // given in the file must be on the list in either letter case, and the row keeps the
        // upper-case form.
        if (row.Field6.isEmpty()) {
            row.Field6 = options.DefaultCriterionID;
        } else {
            row.Field6 = row.Field6.toUpper();
            if (!FindLookupItem(lookups.Templates, 0, row.Field6))
                return failLine(QStringLiteral("評価テンプレート名エラー"), QStringLiteral("評価テンプレート名が不正です。"));
        }
        break;
    }
    case kDrivers: {
        qint32 belongId = 0;
        if (TrimNull(row.Field1).isEmpty())
            return failLine(QStringLiteral("乗務員名未入力"), QStringLiteral("乗務員名が入力されていません。"));
        // The driver's office is required and must be a live one, under the same rules as for a
        // vehicle.
        if (!number(row.Field2, &belongId))
            return tooLarge(QStringLiteral("所属ID"), row.Field2);
        if (belongId < 1)
            return failLine(QStringLiteral("所属コードエラー"), QStringLiteral("所属コードが入力されていません。"));
        if (const int k = FindLookupItem(lookups.Belongs, belongId, QString()))
            row.BelongName = lookups.Belongs[size_t(k - 1)].Name;
        else
            return failLine(QStringLiteral("所属コードエラー"), QStringLiteral("所属コードが不正です。"));
        break;
    }
    case kPlaces:
        if (TrimNull(row.Field1).isEmpty())
            return failLine(QStringLiteral("場所名未入力"), QStringLiteral("場所名が入力されていません。"));
        if (TrimNull(row.Field3).isEmpty())
            return failLine(QStringLiteral("住所未入力"), QStringLiteral("住所が入力されていません。"));
        if (TrimNull(row.Field4).isEmpty())
            return failLine(QStringLiteral("緯度情報未入力"), QStringLiteral("緯度情報が入力されていません。"));
        // When the row comes from ParseMasterCsv, an empty position has already been filled from
        // the address or the row has been left out, so what is tested here is mainly the form of
        // the text.
        if (!ExCheckBearing(TrimNull(row.Field4)))
            return failLine(QStringLiteral("緯度情報不正"), QStringLiteral("緯度情報が不正です。"));
        if (TrimNull(row.Field5).isEmpty())
            return failLine(QStringLiteral("経度情報未入力"), QStringLiteral("経度情報が入力されていません。"));
        if (!ExCheckBearing(TrimNull(row.Field5)))
            return failLine(QStringLiteral("経度情報不正"), QStringLiteral("経度情報が不正です。"));
        break;
    case kOptionName:
        // The ID of an option-name row is itself a driver's ID. The added id >= 1 is needed
        // because FindLookupItem turns to comparing names below 1.
        if (const int k = FindLookupItem(lookups.Drivers, id, QString()); k && id >= 1)
            row.DriverName = lookups.Drivers[size_t(k - 1)].Name;
        else
            return failLine(QStringLiteral("IDエラー"), QStringLiteral("ID番号が不正です。"));
        if (TrimNull(row.Field1).isEmpty())
            return failLine(QStringLiteral("ボタン名称未入力"), QStringLiteral("ボタン名称が入力されていません。"));
        break;
    default:
        break;
    }
    return true;
}

// ---- Reading ---------------------------------------------------------------------------------

QString MasterCsvEncodingError(const QByteArray& bytes)
{
    // The tests run from the surest sign to the weakest: byte order mark, pure ASCII, valid UTF-8,
    // then characters CP932 cannot read. An empty result means the file can be decoded as CP932.
    const QString hint = QStringLiteral("\nShift_JIS（CP932）で保存したファイルを指定してください。");
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("ファイルの文字コードがUTF-8（BOM付き）のため、取り込めません。") + hint;
    // ASCII bytes are valid UTF-8 too, so without this early return a file of plain digits and
    // Latin letters would be refused as UTF-8 below. An empty file also leaves here.
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return {};
    // CP932 text with any Japanese in it is practically never valid UTF-8 (its lead bytes
    // 0x81-0x9F are UTF-8 continuation bytes), so valid UTF-8 is taken for what it is.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);   // decode() converts only when taken as a string
    Q_UNUSED(decoded);
    if (!utf8.hasError())
        return QStringLiteral("ファイルの文字コードがUTF-8のため、取り込めません。") + hint;
    // A line feed after the text turns a lead byte cut off at the end into a visible fault.
    const QString text = FromCp932(bytes + '\n');
    const qsizetype bad = text.indexOf(QChar(QChar::ReplacementCharacter));
    if (bad < 0)
        return {};
    const qsizetype line = QStringView(text).left(bad).count(QLatin1Char('\n')) + 1;
    return QStringLiteral("【") + QString::number(line)
        + QStringLiteral("行目】Shift_JIS（CP932）として読めない文字があるため、取り込めません。") + hint;
}

// Walks the text once, either inside or outside quotes, and cuts it into fields and records.
// Commas and line breaks inside quotes belong to the field. Each record keeps the line on which it
// began, so messages still name the right place when a quoted field spans several lines. A quote
// left open does not stop the split; its line is reported through *unclosedQuoteLine, which is 0
// otherwise.
std::vector<CsvRecord> SplitCsvRecords(const QString& text, int* unclosedQuoteLine)
{
    std::vector<CsvRecord> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool quoted = false;   // the current field began with a quote
    int line = 1;
    int start = 1;
    int quoteLine = 0;
    auto endRecord = [&]() {
        // A blank line gives no record. A line holding just "" does give one, with a single empty
        // field, because `quoted` remembers the quotes. Every record thus has at least one field.
        if (!(fields.isEmpty() && field.isEmpty() && !quoted)) {
            fields << field;
            records.push_back({start, fields});
        }
        fields.clear();
        field.clear();
        quoted = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row stand for one within the field, and the second is skipped. A
                // single one ends the quoted part.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // Line feeds inside quotes must be counted too, or all later records would carry
                // too low a line number.
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only as its first character. Anywhere later it is ordinary
        // text, so ab"c is kept as it is.
        if (c == QLatin1Char('"') && field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
            quoteLine = line;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            // A CR followed by LF is taken as one line end. A CR on its own is kept as part of the
            // field.
            quoted = false;
        } else if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))) {
            if (c == QLatin1Char('\r'))
                ++i;
            endRecord();
            ++line;
            start = line;
        } else {
            field += c;
        }
    }
    // Closes the last record when the text does not end in a line break; after a line break
    // nothing is pending and nothing is added.
    endRecord();
    if (unclosedQuoteLine)
        *unclosedQuoteLine = inQuotes ? quoteLine : 0;
    return records;
}

// Turns the decoded text into checked rows. Records without a positive ID or with too few fields
// are passed over, while a faulty row empties *rows and returns Failed. `rows` must not be null
// and is cleared at the start; `message` may be null. NoData is returned when the file was
// readable but no row was left.
MasterCsvReadResult ParseMasterCsv(const QString& text, const MasterCsvOptions& options, const MasterLookups& lookups,
                                   std::vector<MasterCsvRow>* rows, MasterCsvMessage* message)
{
    rows->clear();
    const int type = options.ConfigType;
    int minimum = 2;
    if (type == kDrivers)
        minimum = 3;
    else if (type == kTrucks || type == kPlaces)
        minimum = 6;
    // Without a line feed indexOf gives -1, for which left() returns the whole text, so a file of
    // one line is handled as well.
    const QString firstLine = text.left(text.indexOf(QLatin1Char('\n')));
    // The places export has a seventh column. The heading decides whether it is required, so files
    // of six columns without it can still be read.
    if (type == kPlaces && firstLine.contains(QStringLiteral("交差点情報")))
        minimum = 7;
    auto readError = [&](int lineNo, const QString& why) {
        if (message) {
            message->Title = QStringLiteral("CSV読込エラー");
            message->Text = QStringLiteral("Csvファイル読込中にエラーが発生しました。\n【") + QString::number(lineNo)
                + QStringLiteral("行目】") + why;
        }
        rows->clear();
        return MasterCsvReadResult::Failed;
    };
    // The BB flag for vehicles whose record does not carry one.
    const qint16 bbDefault = options.BBMode == 1 ? 1 : 0;
    int unclosedQuote = 0;
    const std::vector<CsvRecord> records = SplitCsvRecords(text, &unclosedQuote);
    if (unclosedQuote)
        return readError(unclosedQuote, QStringLiteral("ダブルクォーテーション（\"）で始まる項目が閉じられていません。"));
    MasterCsvIndex index;
    const qint64 total = qint64(records.size());
    qint64 done = 0;
    for (const CsvRecord& rec : records) {
        // Reports the records finished before this one, so the count starts at 0. The call after
        // the loop brings it to the total even when the last records were passed over.
        if (options.Progress)
            options.Progress(done++, total);
        const QStringList& f = rec.Fields;
        const int n = int(f.size());
        // This also drops the heading line, whose first field is not a number. Such records are
        // ignored without a message, in contrast to the errors below.
        if (Val(TrimNull(f[0])) <= 0 || n < minimum)
            continue;
        auto take = [&](int i) { return TrimNull(f[i]); };
        // Every row starts from empty fields: nothing carries over from the row before.
        MasterCsvRow row;
        row.LineNo = rec.LineNo;
        row.ID = take(0);
        switch (type) {
        case kClass:
        case kBelongs:
        case kOptionName:
            row.Field1 = take(1);
            break;
        case kDrivers:
            // Two layouts are known: three fields as exported, with the office third, or six and
            // more, with the office in the sixth. Four or five fit neither and stop the import.
            if (n != 3 && n < 6)
                return readError(rec.LineNo, QStringLiteral("項目数が不足しています。"));
            row.Field1 = take(1);
            row.Field2 = take(n == 3 ? 2 : 5);
            break;
        case kTrucks:
            // The short layout follows the export's column order. With 16 or more fields the
            // longer layout below applies, unless the system model is 1, which is read as the
            // short one whatever the count.
            if (options.SystemModel == 1 || n < 16) {
                for (int i = 1; i <= 5; ++i)
                    (i == 1 ? row.Field1 : i == 2 ? row.Field2 : i == 3 ? row.Field3 : i == 4 ? row.Field4 : row.Field5) = take(i);
                // The export writes the template in field 6 of its eight; reading it keeps every
                // vehicle's template through an export and import.
                if (n >= 7)
                    row.Field6 = take(6);
                // A record of six or seven fields has no flag of its own and takes the default.
                if (n >= 8) {
                    bool fits = true;
                    row.BBFlag = ToInteger(RoundHalfEven(Val(take(7))), &fits);
                    if (!fits) {
                        if (message) {
                            message->Title = QStringLiteral("数値範囲エラー");
                            message->Text = LineText(rec.LineNo, QStringLiteral("【BBフラグ】の値「") + take(7)
                                                                     + QStringLiteral("」が数値の範囲（-32768～32767）を超えています。"))
                                + QStringLiteral("\n\nデータの取込を中止しました。");
                        }
                        rows->clear();
                        return MasterCsvReadResult::Failed;
                    }
                } else {
                    row.BBFlag = bbDefault;
                }
            } else {
                // The longer layout keeps the same values in other places. It brings no template,
                // so Field6 stays empty and CheckImportRow fills in the default.
                row.Field1 = take(8);
                row.Field2 = take(2);
                row.Field3 = take(13);
                row.Field4 = take(12);
                row.Field5 = take(15);
                row.BBFlag = bbDefault;
            }
            break;
        case kPlaces:
            // An exact count means the export's own layout, six fields or seven with the
            // intersection text. Nine and more is a layout with the address in field 8 and the
            // position in 6 and 7, counted from 0. Counts in between are refused.
            if (n == minimum) {
                row.Field1 = take(1);
                row.Field2 = take(2);
                row.Field3 = take(3);
                row.Field4 = take(4);
                row.Field5 = take(5);
                if (n == 7)
                    row.Field6 = take(6).remove(QLatin1Char('"'));
            } else if (n >= 9) {
                row.Field1 = take(1);
                row.Field2 = take(2);
                row.Field3 = take(8);
                row.Field4 = take(6);
                row.Field5 = take(7);
            } else {
                return readError(rec.LineNo, QStringLiteral("項目数が不足しています。"));
            }
            // If either half of the position is missing, both are replaced from the address, so
            // latitude and longitude always come from the same source.
            if (row.Field4.isEmpty() || row.Field5.isEmpty()) {
                QString lat, lon;
                if (options.Locate && options.Locate(row.Field3, lat, lon) && !lat.isEmpty() && !lon.isEmpty()) {
                    row.Field4 = lat;
                    row.Field5 = lon;
                } else {
                    const QString q = QStringLiteral("【") + QString::number(rec.LineNo) + QStringLiteral("行目】\n住所[") + row.Field3
                        + QStringLiteral("]が無効です。\n読み込み処理を終了しますか。");
                    // Yes ends the import with an empty message, as the user has just been told
                    // about the address and has decided. No leaves out this one row and goes on
                    // with the next record.
                    if (options.AskStopOnAddress && options.AskStopOnAddress(q)) {
                        if (message)
                            *message = MasterCsvMessage();
                        rows->clear();
                        return MasterCsvReadResult::Failed;
                    }
                    continue;
                }
            }
            break;
        default:
            continue;
        }
        // The row is checked before it is added and indexed. The other way round it would find
        // itself and be reported as its own duplicate.
        if (!CheckImportRow(*rows, row, lookups, options, message, &index)) {
            rows->clear();
            return MasterCsvReadResult::Failed;
        }
        rows->push_back(row);
        index.add(*rows);
    }
    if (options.Progress)
        options.Progress(total, total);
    if (rows->empty()) {
        if (message) {
            message->Title = QStringLiteral("確認");
            message->Text = QStringLiteral("指定されたCsvファイルにはデータが存在しません。");
        }
        return MasterCsvReadResult::NoData;
    }
    return MasterCsvReadResult::Ok;
}

// Gives the cells in the order of the grid's columns, which differs from the file: a vehicle shows
// the names of class, office and driver in cells 3 to 5 and their IDs in 7 to 9, and a place has
// its address before its kana. MasterCsvRowFromGrid reads the same positions, so both must be
// changed together.
QStringList MasterCsvGridRow(int configType, const MasterCsvRow& r)
{
    switch (configType) {
    case kClass:
    case kBelongs: return {r.ID, r.Field1};
    case kTrucks:
        return {r.ID, r.Field1, r.Field2, r.ClassName, r.BelongName, r.DriverName, r.Field6, r.Field3, r.Field4, r.Field5,
                QString::number(r.BBFlag)};
    case kDrivers: return {r.ID, r.Field1, r.BelongName, r.Field2};
    case kPlaces: return {r.ID, r.Field1, r.Field3, r.Field2, r.Field4, r.Field5, r.Field6};
    case kOptionName: return {r.ID, r.DriverName, r.Field1};
    default: return {};
    }
}

// The way back from the grid's cells to a row. Cells missing at the end count as empty, so a short
// list is accepted. The grid does not hold the line number of the file, so LineNo is not restored,
// and nothing is checked again here.
MasterCsvRow MasterCsvRowFromGrid(int configType, const QStringList& cells)
{
    auto cell = [&](int i) { return i < cells.size() ? TrimNull(cells[i]) : QString(); };
    MasterCsvRow r;
    r.ID = cell(0);
    switch (configType) {
    case kClass:
    case kBelongs: r.Field1 = cell(1); break;
    case kTrucks:
        r.Field1 = cell(1);
        r.Field2 = cell(2);
        r.ClassName = cell(3);
        r.BelongName = cell(4);
        r.DriverName = cell(5);
        r.Field6 = cell(6);
        // The three IDs come from the cells behind the template, not from those with the names.
        r.Field3 = cell(7);
        r.Field4 = cell(8);
        r.Field5 = cell(9);
        r.BBFlag = ToInteger(RoundHalfEven(Val(cell(10))));
        break;
    case kDrivers:
        r.Field1 = cell(1);
        r.BelongName = cell(2);
        r.Field2 = cell(3);
        break;
    case kPlaces:
        r.Field1 = cell(1);
        r.Field3 = cell(2);
        r.Field2 = cell(3);
        r.Field4 = cell(4);
        r.Field5 = cell(5);
        r.Field6 = cell(6);
        break;
    case kOptionName:
        r.DriverName = cell(1);
        r.Field1 = cell(2);
        break;
    default: break;
    }
    return r;
}
