/*
 * Exports the trips of a date range and the master tables as files in a folder, then packs them
 * into one archive. ExportConsultTables writes the header and runs the statements of
 * TableStatements in order; WriteTableCsv turns the rows into text through KindOf and FieldText,
 * while the day pages go out in binary form. PackConsultArchive belongs after it, with the same
 * folder and dates, since it compresses the CSV files there and then deletes them. The settings
 * are fixed when the object is made and decide which columns, tables and files appear; types_
 * keeps the column types looked up so far.
 */
#include "import/ConsultExport.h"

#include "core/ArchiveWrappers.h"
#include "core/DbConnection.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>

namespace {

const char* const kValueColumns[] = {"Wave20Value0", "Wave20Value100", "Wave40Value0", "Wave40Value100", "Wave60Value0", "Wave60Value100",
                                     "Wave80Value0", "Wave80Value100", "WaveValue0", "WaveValue100", "AcDeValue0", "AcDeValue100",
                                     "AcDeDistValue0", "AcDeDistValue100", "IdlValue0", "IdlValue100"};

// name + first, first+step … last
QStringList Series(const QString& name, int first, int last, int step)
{
    // last is included when the steps reach it: "Low" from 500 to 2500 by 200 gives Low500, Low700
    // and so on up to Low2500, eleven names.
    QStringList out;
    for (int v = first; v <= last; v += step)
        out << name + QString::number(v);
    return out;
}

// The band columns of a template: SpdLo, SpdHi, RevLo, RevHi, RevPk.
QStringList BandColumns()
{
    // Gives 62 names: 11 for SpdLo, 15 for SpdHi and 12 for each of the three Rev names. Their 0
    // is added by hand because the step from 0 to 500 does not fit the later steps of 200.
    QStringList c = Series(QStringLiteral("SpdLo"), 0, 100, 10) + Series(QStringLiteral("SpdHi"), 0, 140, 10);
    for (const char* name : {"RevLo", "RevHi", "RevPk"})
        c << QLatin1String(name) + QStringLiteral("0") << Series(QLatin1String(name), 500, 2500, 200);
    return c;
}

QStringList ValueColumns()
{
    QStringList c;
    for (const char* v : kValueColumns)
        c << QLatin1String(v);
    return c;
}

// A column, or NULL under its name when the database lacks it.
QString OrNull(const QString& column, bool present)
{
    // The NULL holds the column's place, so the fields after it keep their positions in the CSV.
    return present ? column : QStringLiteral("NULL AS ") + column;
}

// The CSV is written without quotes, so a comma or line break inside a text would split the field
// or the record. *replaced is set to true but not reset, which lets the caller collect it over a
// whole table.
QString CleanText(QString text, bool* replaced)
{
    text = TrimNull(text);
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        *replaced = true;
        text.replace(QLatin1Char(','), QChar(0xFF0C));
        // CR LF comes before the single characters so that it becomes one space and not two.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return text;
}

void AppendInt32(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void AppendDouble(QByteArray& out, double v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

} // namespace

// Takes a snapshot, so an export built from it does not follow later changes of the configuration.
// The two speed values come from the INI settings and default to 20.
ConsultExportSettings ConsultExportSettings::FromConfig()
{
    const GlobalConfig& c = TheConfig();
    ConsultExportSettings s;
    s.Company = c.CompanyIds;
    s.HasLevelFive = c.FeatureFlags.HasLevelFive;
    s.HasCriterionHistory = c.FeatureFlags.HasCriterionHistory;
    s.HasCo2Column = c.FeatureFlags.HasCo2Column;
    s.HasTmpAddColumns = c.FeatureFlags.HasTmpAddColumns;
    s.HasIdlCut = c.FeatureFlags.HasIdlCut;
    s.HasMileage = c.FeatureFlags.HasMileage;
    s.UseTemporarilyStop = c.UseTemporarilyStop;
    s.GpsLoggerModel = c.LoginInfo.SystemModel == 1;
    s.ExportOpData = c.IODataConfig.ExportOpData;
    const QString app = QStringLiteral("Vantelo");
    const QString wave = QStringLiteral("WaveDLL");
    s.SpeedSpan = Val(GetIniSetting(app, wave, QStringLiteral("SpeedSpan"), QStringLiteral("20")));
    s.SpeedLow = Val(GetIniSetting(app, wave, QStringLiteral("SpeedLow"), QStringLiteral("20")));
    return s;
}

// db is held by reference and must outlive this object. log must hold a function, because log_ is
// called without a test.
ConsultExport::ConsultExport(DbConnection& db, ConsultExportSettings settings, LogFn log)
    : db_(db), s_(std::move(settings)), log_(std::move(log))
{
}

// The second month appears only when it differs from the first: a range within April 2024 ends in
// "_202404_qevudata", one from April to June in "_202404_202406_qevudata". With level five, BID
// and SID are added as at least two digits each, so 3 becomes "03".
QString ConsultExport::ArchiveName(const CompanyIds& company, bool levelFive, const QDate& first, const QDate& last)
{
    QString name = QString::number(company.ID) + FormatCode6(company.EID);
    if (levelFive)
        name += QStringLiteral("%1%2").arg(company.BID, 2, 10, QLatin1Char('0')).arg(company.SID, 2, 10, QLatin1Char('0'));
    name += QLatin1Char('_') + first.toString(QStringLiteral("yyyyMM"));
    if (last.year() != first.year() || last.month() != first.month())
        name += QLatin1Char('_') + last.toString(QStringLiteral("yyyyMM"));
    return name + QStringLiteral("_qevudata");
}

// Gives plain decimal text without exponent or trailing zeros. With 7 digits, 1234.5 has exponent
// 3, so 7 - 1 - 3 = 3 decimals give "1234.500", which is trimmed to "1234.5".
QString ConsultExport::NumberText(double value, int digits)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Round to the significant digits, then write without an exponent.
    const double rounded = QString::number(value, 'g', digits).toDouble();
    // Zero has to leave here, as log10 has no finite value for it.
    if (rounded == 0)
        return QStringLiteral("0");
    const int exponent = int(std::floor(std::log10(std::fabs(rounded))));
    // A number with more whole digits than allowed would give a negative count: 123456789 at 7
    // digits is rounded to 123456800 with exponent 8, and the result is held at 0 decimals.
    const int decimals = qMax(0, digits - 1 - exponent);
    QString text = QString::number(rounded, 'f', decimals);
    // Zeros are cut only behind a decimal point; otherwise 1200 would shrink to 12.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString ConsultExport::FieldText(const QVariant& value, ConsultColumnKind kind)
{
    // NULL becomes an empty field for every kind, which keeps it apart from 0 and False.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (kind) {
    case ConsultColumnKind::Integer:
        return QString::number(NzInteger(value));
    case ConsultColumnKind::Single:
        // A stored 0.1 comes back from single precision as about 0.10000000149; seven significant
        // digits restore "0.1".
        return NumberText(double(float(NzNumber(value))), 7);
    case ConsultColumnKind::Double: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        return NumberText(ok ? v : 0, 15);
    }
    case ConsultColumnKind::Bit: {
        // Accepts several spellings: "true", "t" or a nonzero number is True, while "false", "f"
        // and "0" are False.
        const QString t = value.toString().trimmed().toLower();
        const bool on = t == QLatin1String("true") || t == QLatin1String("t") || (t != QLatin1String("false") && value.toDouble() != 0);
        return on ? QStringLiteral("True") : QStringLiteral("False");
    }
    case ConsultColumnKind::DateTime: {
        const QDateTime d = NzDate(value);
        // A time of exactly midnight is dropped: "2024/04/05" against "2024/04/05 8:03:09", where
        // the hour has no leading zero.
        if (d.time() == QTime(0, 0))
            return d.toString(QStringLiteral("yyyy/MM/dd"));
        return d.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
    }
    case ConsultColumnKind::Text:
        break;
    }
    return TrimNull(value.toString());
}

// The one definition of which trips are exported. The header's count, the General statement and
// the sub-queries of the trip tables and day pages all use it, so the files cover the same trips.
// A trip belongs to the range by its start time, not its end.
QString ConsultExport::TripCondition(const QDate& first, const QDate& last)
{
    return QStringLiteral("ID>0 AND StartTime BETWEEN '") + first.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00:00' AND '")
           + last.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 23:59:59' AND ManualFlag=0 AND REC_DelFlag=0");
}

// The name in each pair serves as file name, in the log lines and as the key for KindOf, so it
// must be the real table name. WriteTableCsv writes no line of column names, so a reader knows a
// field by its position alone: changing the column order here changes the file format.
QList<QPair<QString, QString>> ConsultExport::TableStatements(const QDate& first, const QDate& last) const
{
    const bool ts = s_.UseTemporarilyStop;
    const QString trips = QStringLiteral(" WHERE GeneralID IN (SELECT ID FROM General WITH (READPAST) WHERE ") + TripCondition(first, last)
                          + QLatin1Char(')');
    auto select = [](const QStringList& columns, const QString& rest) {
        return QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + rest;
    };

    QStringList trucks = {"ID", "RegNumber", "Model", "Vendor", "TruckNo", "BelongID", "ClassID", "H_TON", "H_RES_01", "REC_DelFlag"};
    if (s_.GpsLoggerModel)
        trucks << QStringLiteral("Type");
    QStringList places = {"ID", "Name", "Kana", "RegName", "Latitude", "Longitude"};
    // Columns under this setting are left out rather than sent as NULL, so the field count varies;
    // WriteDataHeader writes "-TS-" under the same setting.
    if (ts)
        places << QStringLiteral("H_USR_01");

    QStringList criterion = {"CriterionID", "Mil0", "Mil100", "Revex0", "Revex100", OrNull(QStringLiteral("AveMileage"), s_.HasCo2Column)};
    for (const QString& c : ValueColumns())
        criterion << OrNull(c, s_.HasTmpAddColumns);
    criterion << OrNull(QStringLiteral("IdlCut"), s_.HasIdlCut) << BandColumns() << QStringLiteral("REC_Update");

    QStringList general = {"ID", "Date", "TruckID", "StartTime", "EndTime", "Mileage", "AvgMileage", "Distance", "AccFlow", "DrvTime",
                           "Waiting", "Idling", "Acceleration", "Deceleration", "AccumRevo", "AccFlowWhileIdle", "MaxSpeed", "MaxRev",
                           "IdlingTime", "InputDate", "LockFlag", "EmptyLoadDist", "EnergyLossHigh", "EnergyLossLow", "LowDist",
                           "HighDist", "LowAccFlow", "HighAccFlow", "AccumRevoEx", "PtoIdlTime", "FlowWhileIdlPto", "flgOrvane",
                           "WindingFromGsensor", "LtRtFromGsensor", "EnergyLoss20", "EnergyLoss40", "EnergyLoss60", "EnergyLoss80",
                           "Dist0", "Dist20", "Dist40", "Dist60", "Dist80"};
    if (ts)
        general << QStringLiteral("HiFreqOpAcc") << QStringLiteral("HiFreqOpDec");
    for (const char* c : {"MileageFlg", "CntStart", "CntLowSpdOv", "CntHighSpdOv", "CntIdling"})
        general << OrNull(QLatin1String(c), s_.HasMileage);

    QStringList cruising = {"GeneralID"};
    cruising << Series(QStringLiteral("Low"), 10, 100, 10) << QStringLiteral("Low100Over") << Series(QStringLiteral("High"), 10, 140, 10)
             << QStringLiteral("High140Over");
    QStringList rev = {"GeneralID"};
    rev << Series(QStringLiteral("Low"), 500, 2500, 200) << QStringLiteral("Low2500Over") << Series(QStringLiteral("High"), 500, 2500, 200)
        << QStringLiteral("High2500Over");
    QStringList peak = {"GeneralID"};
    peak << Series(QStringLiteral("under"), 500, 2500, 200) << QStringLiteral("over2500");
    QStringList history = {"GeneralID", "CriterionID", "Mil0", "Mil100", "Revex0", "Revex100", "AveMileage"};
    history << ValueColumns() << QStringLiteral("IdlCut") << BandColumns();

    QList<QPair<QString, QString>> out;
    out << qMakePair(QStringLiteral("Belongs"), select({"ID", "Name", "REC_DelFlag"}, QStringLiteral("Belongs")));
    out << qMakePair(QStringLiteral("Class"), select({"ID", "Name", "REC_DelFlag"}, QStringLiteral("Class")));
    out << qMakePair(QStringLiteral("Trucks"), select(trucks, QStringLiteral("Trucks")));
    out << qMakePair(QStringLiteral("Drivers"), select({"ID", "Name", "BelongID", "REC_DelFlag"}, QStringLiteral("Drivers WHERE ID>0")));
    out << qMakePair(QStringLiteral("Places"), select(places, QStringLiteral("Places")));
    out << qMakePair(QStringLiteral("Criterion"), select(criterion, QStringLiteral("Criterion WHERE REC_DelFlag=0")));
    out << qMakePair(QStringLiteral("General"),
                     select(general, QStringLiteral("General WITH (READPAST) WHERE ") + TripCondition(first, last)));
    out << qMakePair(QStringLiteral("DriversOfOp"),
                     select({"ID", "GeneralID", "DriverID"}, QStringLiteral("DriversOfOp WITH (READPAST)") + trips + QStringLiteral(" AND DriverID>0")));
    out << qMakePair(QStringLiteral("EventLog"),
                     select({"GeneralID", "SeqNo", "EventNo", "Date", "Latitude", "Longitude", "DriverID", "CurrentDist", "PlaceID", "OperationID"},
                            QStringLiteral("EventLog WITH (READPAST)") + trips
                                + QStringLiteral(" AND EventNo IN(1,3,65,66,67,68,69,73,74) AND REC_DelFlag=0")));
    out << qMakePair(QStringLiteral("CruisingSpeed"), select(cruising, QStringLiteral("CruisingSpeed WITH (READPAST)") + trips));
    out << qMakePair(QStringLiteral("RevValue"), select(rev, QStringLiteral("RevValue WITH (READPAST)") + trips));
    out << qMakePair(QStringLiteral("PeakOfRev"), select(peak, QStringLiteral("PeakOfRev WITH (READPAST)") + trips));
    // The whole table depends on this flag, so its columns are named directly, without OrNull.
    if (s_.HasCriterionHistory)
        out << qMakePair(QStringLiteral("CriterionHistory"), select(history, QStringLiteral("CriterionHistory WITH (READPAST)") + trips));
    return out;
}

// WriteOpDataFile reads these columns by index, 0 to 11, so a change of order here must be made
// there too.
QString ConsultExport::OpDataStatement(const QDate& first, const QDate& last) const
{
    return QStringLiteral("SELECT GeneralID,Page,RecDate,RecStart,RecEnd,Speed,Revolution,Distance,AccFlow,Latitude,Longitude,Direction"
                          " FROM OpData WITH (READPAST) WHERE GeneralID IN (SELECT ID FROM General WITH (READPAST) WHERE ")
           + TripCondition(first, last) + QLatin1Char(')');
}

// The first call for a table loads the types of all its columns, and later calls use the kept map.
// A column not found there, such as one OrNull supplies, has an empty type and ends as Text.
ConsultColumnKind ConsultExport::KindOf(const QString& table, const QString& column)
{
    const QString t = table.toLower();
    if (!types_.contains(t)) {
        QHash<QString, QString> columns;
        DbReader r = db_.query(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE lower(table_name)=?"), {t});
        if (r.ok())
            while (r.next())
                columns.insert(NzText(r.value(0)).toLower(), NzText(r.value(1)).toLower());
        types_.insert(t, columns);
    }
    const QString type = types_.value(t).value(column.toLower());
    if (type == QLatin1String("real"))
        return ConsultColumnKind::Single;
    if (type == QLatin1String("double precision") || type == QLatin1String("float") || type == QLatin1String("numeric")
        || type == QLatin1String("decimal") || type == QLatin1String("money"))
        return ConsultColumnKind::Double;
    if (type.contains(QLatin1String("int")))
        return ConsultColumnKind::Integer;
    if (type.startsWith(QLatin1String("timestamp")) || type.contains(QLatin1String("date")))
        return ConsultColumnKind::DateTime;
    if (type == QLatin1String("bit") || type == QLatin1String("boolean"))
        return ConsultColumnKind::Bit;
    return ConsultColumnKind::Text;
}

// Also decides whether there is anything to export: with no trip in the range, or a failed count,
// it logs a line and gives False before any file is touched.
bool ConsultExport::WriteDataHeader(const QString& folder, const QDate& first, const QDate& last)
{
    bool ok = false;
    const QVariant count = db_.scalar(QStringLiteral("SELECT COUNT(ID) FROM General WITH (READPAST) WHERE ") + TripCondition(first, last), {}, &ok);
    if (!ok || NzNumber(count) <= 0) {
        log_(QStringLiteral("出力するデータがありません"));
        return false;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("DataHeader.csv"));
    QFile::remove(path);
    QStringList line1 = {QStringLiteral("1"), QString::number(s_.Company.ID), QString::number(s_.Company.EID)};
    if (s_.HasLevelFive)
        line1 << QString::number(s_.Company.BID) << QString::number(s_.Company.SID);
    line1 << first.toString(QStringLiteral("yyyy/MM/dd")) << last.toString(QStringLiteral("yyyy/MM/dd"));
    // Rounds and pads to two digits: 5 gives "05", and 2.5 goes to the even neighbour and gives
    // "02".
    auto two = [](double v) { return QStringLiteral("%1").arg(qint64(RoundHalfEven(v)), 2, 10, QLatin1Char('0')); };
    const QString text = line1.join(QLatin1Char(',')) + QStringLiteral("\r\n") + two(s_.SpeedSpan) + QLatin1Char(',') + two(s_.SpeedLow)
                         + QStringLiteral("\r\n") + (s_.UseTemporarilyStop ? QStringLiteral("-TS-") : QString()) + QStringLiteral("\r\n");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ToCp932(text)) < 0 || !f.flush()) {
        f.close();
        QFile::remove(path);
        log_(QStringLiteral("DataHeader.csv出力エラー"));
        return false;
    }
    f.close();
    log_(QStringLiteral("DataHeader.csv出力完了"));
    return true;
}

// The file is opened on the first row, so a table without rows creates no file and still counts as
// done.
bool ConsultExport::WriteTableCsv(const QString& folder, const QString& table, const QString& sql)
{
    log_(table + QStringLiteral("出力開始"));
    const QString path = QDir(folder).filePath(table + QStringLiteral(".Csv"));
    // Common way out for failures. The file is closed before it is removed, since Windows does not
    // delete an open one; nullptr means no file exists yet.
    auto fail = [&](QFile* f) {
        if (f)
            f->close();
        QFile::remove(path);
        log_(table + QStringLiteral("出力エラー"));
        return false;
    };
    DbReader r = db_.query(sql);
    if (!r.ok())
        return fail(nullptr);
    QList<ConsultColumnKind> kinds;
    for (int i = 0; i < r.columnCount(); ++i)
        kinds << KindOf(table, r.columnName(i));
    QFile f(path);
    bool opened = false;
    bool replaced = false;
    QByteArray chunk;
    while (r.next()) {
        if (!opened) {
            QFile::remove(path);
            if (!f.open(QIODevice::WriteOnly))
                return fail(&f);
            opened = true;
        }
        QStringList fields;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString text = FieldText(r.value(i), kinds[i]);
            fields << (kinds[i] == ConsultColumnKind::Text ? CleanText(text, &replaced) : text);
        }
        chunk += ToCp932(fields.join(QLatin1Char(','))) + "\r\n";
        // Rows are gathered into blocks of at least 65536 bytes to save write calls; the remainder
        // is written after the loop.
        if (chunk.size() >= 1 << 16) {
            if (f.write(chunk) != chunk.size())
                return fail(&f);
            chunk.clear();
        }
    }
    // QFile buffers its output, so a full disk may not show before flush(); without this test a
    // cut-off file would be logged as complete.
    if (opened && ((!chunk.isEmpty() && f.write(chunk) != chunk.size()) || !f.flush()))
        return fail(&f);
    f.close();
    if (replaced)
        log_(table + QStringLiteral("：文字列内の「,」と改行を置き換えました"));
    log_(table + QStringLiteral("出力完了"));
    return true;
}

// Despite the name, the records are binary, with no separators or line ends. One holds two 4-byte
// integers, three 8-byte dates and seven byte fields, each led by its 4-byte length. With all
// seven empty that is 8 + 24 + 28 = 60 bytes.
bool ConsultExport::WriteOpDataFile(const QString& folder, const QString& sql)
{
    // Being switched off counts as success, so that ExportConsultTables goes on with EventLog.
    if (!s_.ExportOpData)
        return true;
    log_(QStringLiteral("OpData.Csv出力開始"));
    const QString path = QDir(folder).filePath(QStringLiteral("OpData.Csv"));
    auto fail = [&](QFile* f) {
        if (f)
            f->close();
        QFile::remove(path);
        log_(QStringLiteral("OpData.Csv出力エラー"));
        return false;
    };
    DbReader r = db_.query(sql);
    if (!r.ok())
        return fail(nullptr);
    QFile f(path);
    bool opened = false;
    while (r.next()) {
        if (!opened) {
            QFile::remove(path);
            if (!f.open(QIODevice::WriteOnly))
                return fail(&f);
            opened = true;
        }
        QByteArray record;
        AppendInt32(record, qint32(NzInteger(r.value(0))));
        AppendInt32(record, qint32(NzInteger(r.value(1))));
        for (int i = 2; i <= 4; ++i)
            AppendDouble(record, DateToSerial(NzDate(r.value(i))));
        for (int i = 5; i <= 11; ++i) {
            const QVariant v = r.value(i);
            // NULL and an empty value both become length 0. The length is written even then,
            // because a reader needs it to find the next field.
            const QByteArray bytes = v.isNull() ? QByteArray() : v.toByteArray();
            AppendInt32(record, qint32(bytes.size()));
            record += bytes;
        }
        if (f.write(record) != record.size())
            return fail(&f);
    }
    if (opened && !f.flush())
        return fail(&f);
    f.close();
    log_(QStringLiteral("OpData.Csv出力完了"));
    return true;
}

// The header comes first because its count can end the export early. The first failure stops the
// run, and files finished before it stay in the folder.
bool ConsultExport::ExportConsultTables(const QString& folder, const QDate& first, const QDate& last)
{
    if (!WriteDataHeader(folder, first, last))
        return false;
    const QList<QPair<QString, QString>> tables = TableStatements(first, last);
    for (const auto& [table, sql] : tables) {
        // The day pages follow the trips' own files.
        if (table == QLatin1String("EventLog") && !WriteOpDataFile(folder, OpDataStatement(first, last)))
            return false;
        if (!WriteTableCsv(folder, table, sql))
            return false;
    }
    return true;
}

// Goes by the extension in any letter case, which covers DataHeader.csv, the ".Csv" tables and the
// binary OpData.Csv, but also CSV files from elsewhere in the folder. Sub-folders are not entered.
void ConsultExport::RemoveCsvFiles(const QString& folder)
{
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden))
        if (f.fileName().endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            QFile::remove(f.filePath());
}

bool ConsultExport::PackConsultArchive(QWidget* owner, const QString& folder, const QDate& first, const QDate& last)
{
    const QString archive = QDir(folder).filePath(ArchiveName(s_.Company, s_.HasLevelFive, first, last));
    // Both names are cleared first: QFile::rename does not replace an existing file, and an old
    // .7z must not be taken for the new result.
    QFile::remove(archive);
    QFile::remove(archive + QStringLiteral(".7z"));
    if (CompressCsvTo7z(owner, archive, folder) != 0) {
        log_(QStringLiteral("データ出力失敗"));
        return false;
    }
    // The CSV files go only after the compression has reported success, so a failed one leaves
    // them in place.
    RemoveCsvFiles(folder);
    // The compressed file is expected under the name with ".7z" added; renaming takes the
    // extension off and leaves the plain ArchiveName.
    if (!QFile::rename(archive + QStringLiteral(".7z"), archive)) {
        log_(QStringLiteral("データ出力失敗"));
        return false;
    }
    log_(QStringLiteral("データ暗号化終了"));
    return true;
}
