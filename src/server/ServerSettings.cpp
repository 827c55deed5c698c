/*
 * Fills the server's settings record from the settings store, the Preference row and several INI
 * files, and loads the places and toll gates of the CSV. ReadConfig runs the readers in a fixed
 * order, because later steps use what earlier ones stored: the CSV lists depend on CsvType, and
 * the break time on a flag of the schema checks. Readers report nothing to their caller; on bad
 * input they store defaults or leave members as they were. The results live in one ServerContext
 * that TheServer hands out.
 */
#include "server/ServerSettings.h"

#include "core/DbConnection.h"
#include "core/ServerPort.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace kvx {

namespace {

QString setting(const char* app, const char* section, const char* key, const QString& defaultValue)
{
    return GetIniSetting(QLatin1String(app), QLatin1String(section), QLatin1String(key), defaultValue);
}

// The stored value's number rounded to 16 or 32 bits; nullopt where it overflows.
std::optional<int16_t> number16(const QString& text)
{
    bool ok = false;
    const qint16 v = ToInteger(Val(text), &ok);
    return ok ? std::optional<int16_t>(v) : std::nullopt;
}

std::optional<int32_t> number32(const QString& text)
{
    bool ok = false;
    const qint32 v = ToLong(Val(text), &ok);
    return ok ? std::optional<int32_t>(v) : std::nullopt;
}

// A text converted as a whole number (it must be one); nullopt otherwise.
std::optional<int32_t> wholeNumber(const QString& text)
{
    if (!IsNumericText(text))
        return std::nullopt;
    return number32(text);
}

// "C:\…": a Windows drive that does not exist here.
bool isDrivePath(const QString& path)
{
    // The length is tested first, so the three index reads stay inside the text.
    return path.size() >= 3 && path[1] == u':' && path[2] == u'\\' && path[0].isLetter();
}

void createFolderIfMissing(const QString& folder)
{
    if (folder.isEmpty() || isDrivePath(folder))
        return;   // a missing drive: nothing can be created, and the error is ignored
    // mkdir makes the last level alone: with the parent missing it fails, and the result is
    // dropped.
    QDir().mkdir(folder);
}

QString programFile(const QString& name)
{
    return QDir(ProgramFolder()).filePath(name);
}

// Stands in for the whole Preference group at once. It is also called after the row's values have
// been stored, and then overwrites them. SpdDist8Date is not touched.
void applyPreferenceDefaults(ServerConfig& config)
{
    config.DeadZone = 15;
    config.Limit = 30;
    config.UnitTime = 2;
    config.IdleStart = 5;
    config.WaveLikeLimitHigh = 1;
    config.SpdDist8 = false;
}

// Case is ignored because engines differ in the case they report: PostgreSQL folds unquoted names
// to lower case.
bool hasColumn(const DbReader& reader, const QString& name)
{
    for (int i = 0; i < reader.columnCount(); ++i)
        if (reader.columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

ServerContext& TheServer()
{
    // Built on the first call and kept until the program ends, so every caller shares the same
    // object.
    static ServerContext context;
    return context;
}

QString ServerQuorbaIniPath()
{
    const QString documents = QDir(MyDocumentsFolder()).filePath(QStringLiteral("QUORBA"));
    // The folder is looked up on each call, so a "QUORBA" folder created in the documents folder
    // later changes the answer.
    const QString folder = QFileInfo(documents).isDir()
                               ? documents
                               : QDir(CommonAppDataFolder()).filePath(QStringLiteral("QUORBA"));
    return QDir(folder).filePath(QStringLiteral("QUORBA.INI"));
}

int32_t DmsTextToMilliMinutes(const QString& text)
{
    int32_t value = 0;
    // 0 stands both for an unreadable text and for a true zero position; a caller that must tell
    // them apart has to call PlacePositionToMilliMinutes itself.
    return PlacePositionToMilliMinutes(text, &value) ? value : 0;
}

void ReadConfig(DbConnection& db, ServerConfig& config, PlaceList& csvPlaces, TollGateList& tollGates)
{
    ReadMapSettings(config);
    ReadPreference(db, config);
    ReadBackupFolder(config);
    ReadPorts(config);
    ReadAccumRevoExConfig(config);
    ReadImageFolder(config);
    ReadMidNightTimes(config);
    ReadCsvConfig(config);
    ReadBreakTime(config);
    // CsvType was stored by ReadCsvConfig just above. For other types both lists keep what they
    // held before.
    if (config.CsvType == 1) {
        ReadCsvPlaces(db, csvPlaces);
        ReadTollGates(tollGates);
    }
}

void ReadMapSettings(ServerConfig& config)
{
    config.MapDir = setting("RegAtlas", "PathSection", "MapDir", QString());
    config.AdrDir = setting("RegAtlas", "PathSection", "AdrDir", QString());
    const std::optional<int32_t> radius = wholeNumber(setting("regRadius", "RadiusSection", "Radius", "500"));
    if (!radius)
        return;   // the members after it keep their values; no address search
    // MapDir and AdrDir are already stored at this point, so a bad radius does not cost them.
    config.Radius = *radius;
    // The latitude lives under "Reglongtitude" and the longitude under "Reglatitude", as the
    // settings have always been stored; the defaults show which is which.
    config.DefaultLatitude =
        DmsTextToMilliMinutes(setting("Reglongtitude", "UserSection", "Longitude", QStringLiteral("N35.404032")));
    config.DefaultLongitude =
        DmsTextToMilliMinutes(setting("Reglatitude", "UserSection", "Latitude", QStringLiteral("E139.461429")));
    // No address-search control exists on this system: addresses are always empty.
    config.MapKind = 0;
}

void ReadPreference(DbConnection& db, ServerConfig& config)
{
    DbReader r = db.query(QStringLiteral("SELECT * FROM Preference"));
    // One row is read; a failed query and an empty table are treated alike.
    if (!r.ok() || !r.next()) {
        applyPreferenceDefaults(config);
        return;
    }
    // LIMIT is a reserved word in PostgreSQL, the engine behind DBEngine 1, and the column has
    // another name there.
    const QString limitColumn =
        config.DBEngine == 1 ? QStringLiteral("SpeedLimit") : QStringLiteral("Limit");
    const QString columns[] = {QStringLiteral("DeadZone"), limitColumn, QStringLiteral("UnitTime"),
                               QStringLiteral("IdleStart"), QStringLiteral("EcoLimit"),
                               QStringLiteral("WaveLikeLimitHigh")};
    // Values are collected here first and stored after the loop, so a missing or overflowing
    // column cannot leave the record half from the row and half from the defaults.
    int16_t values[6] = {};
    for (int i = 0; i < 6; ++i) {
        bool ok = hasColumn(r, columns[i]);
        if (ok)
            values[i] = ToInteger(NzSingle(r.value(columns[i])), &ok);
        if (!ok) {
            applyPreferenceDefaults(config);
            return;
        }
    }
    r.close();
    config.DeadZone = values[0];
    config.Limit = values[1];
    config.UnitTime = values[2];
    config.IdleStart = values[3];
    // Index 5, not 4: EcoLimit sits at 4 and is checked like the others, but not stored here.
    config.WaveLikeLimitHigh = values[5];

    const QString ini = ServerQuorbaIniPath();
    const QString config8 = QStringLiteral("Config");
    const std::optional<QDateTime> date =
        ParseDateTimeText(ReadIniValue(ini, config8, QStringLiteral("SpdDist8Date"), QStringLiteral("1900/01/01")));
    const std::optional<bool> spd8 =
        ParseBooleanText(ReadIniValue(ini, config8, QStringLiteral("SpdDist8"), QStringLiteral("0")));
    const QString csvType = ReadIniValue(ini, config8, QStringLiteral("CsvType"), QStringLiteral("0"));
    // CsvType is merely tested here and stored later by ReadCsvConfig. One unreadable value of the
    // three replaces the row's numbers above with the defaults as well, and the CSV folder is then
    // not created.
    if (!date || !spd8 || !IsNumericText(csvType)) {
        applyPreferenceDefaults(config);
        return;
    }
    config.SpdDist8Date = date->date();
    config.SpdDist8 = *spd8;
    createFolderIfMissing(
        TrimNull(ReadIniValue(ini, config8, QStringLiteral("CsvFolder"), QStringLiteral("C:\\QUORBACSV"))));
}

void ReadBackupFolder(ServerConfig& config)
{
    config.BackupEnabled = Val(setting("Vantelo", "BkUp", "ENABLE", QStringLiteral("False"))) != 0;
    config.BackupDir = TrimNull(setting("Vantelo", "BkUp", "DIR", MyDocumentsFolder()));
}

void ReadPorts(ServerConfig& config)
{
    // Each key falls back to its own default alone: the analysis program reads the first key
    // the same way, so a bad second key must not move the port the two programs share.
    // Stored as 16-bit members and kept by their bit pattern (ListeningPort reads them back
    // unsigned).
    const auto port = [](const QString& stored, quint16 fallback) {
        // The conversion is done in 32 bits so that IsServerPort judges the full number; a cast
        // alone would turn 70000 into 4464.
        bool ok = false;
        const qint32 value = ToLong(Val(stored), &ok);
        // A port above 32767 becomes negative in the member: 40000 is kept as -25536, and the cast
        // in ListeningPort gives 40000 again.
        return int16_t(uint16_t(ok && IsServerPort(value) ? quint16(value) : fallback));
    };
    // The order matters: ListeningPort takes the second element in start mode 1 and the first one
    // otherwise.
    config.DBPort = {port(setting("Vantelo", "Login", "DBPort", QStringLiteral("18500")), kDefaultServerPort),
                     port(setting("PXRLan", "SectSet", "DBPort", QStringLiteral("18400")), 18400)};
}

quint16 ListeningPort(const ServerConfig& config)
{
    return quint16(config.StartMode == 1 ? config.DBPort[1] : config.DBPort[0]);
}

void ReadAccumRevoExConfig(ServerConfig& config)
{
    const char* keys[] = {"ARFlag", "ARSpeed", "ARTime", "AROver", "Enginebrake"};
    const char* defaults[] = {"0", "20", "5", "30", "0"};
    // The five values are stored together or not at all; one overflowing value brings back the
    // defaults for the whole group.
    std::array<int16_t, 5> values{};
    for (int i = 0; i < 5; ++i) {
        std::optional<int16_t> v = number16(setting("veRedurUvo", "AccumRevoEx", keys[i], QLatin1String(defaults[i])));
        // The product is formed in 32 bits and checked again for 16: 5 minutes give 300, 546 give
        // 32760 and still fit, 547 give 32820 and count as an error.
        if (v && i == 2)
            v = number16(QString::number(int32_t(*v) * 60));   // minutes to seconds
        if (!v) {
            // The third number is already in seconds, equal to the default of 5 minutes times 60.
            config.AccumRevoExConfig = {0, 20, 300, 30, 0};
            return;
        }
        values[size_t(i)] = *v;
    }
    config.AccumRevoExConfig = values;
}

void ReadImageFolder(ServerConfig& config)
{
    // "True" or a number other than 0, as the roll-call settings page stores it.
    const std::optional<bool> on = ParseBooleanText(setting("Vantelo", "Image", "ENABLE", QStringLiteral("False")));
    // A switch that cannot be read turns images off and points to "Tmp" of the program folder,
    // whereas a readable one takes the folder from the settings, even when it says off.
    if (!on) {
        config.ImageEnabled = false;
        config.ImageDir = programFile(QStringLiteral("Tmp"));
        return;
    }
    config.ImageEnabled = *on;
    config.ImageDir = TrimNull(setting("Vantelo", "Image", "DIR", MyDocumentsFolder()));
}

void ReadMidNightTimes(ServerConfig& config)
{
    auto read = [](const char* key, const QTime& fallback) {
        // The fallback serves twice: as text for a setting that is not stored, and as a time for
        // one that cannot be parsed.
        const std::optional<QDateTime> t =
            ParseDateTimeText(setting("RegReptTime", "UserSection", key, fallback.toString(QStringLiteral("HH:mm:ss"))));
        const QTime time = t ? t->time() : fallback;
        // A stored 22:30:45 becomes 22:30:00; a date in the text is dropped as well.
        return QTime(time.hour(), time.minute());   // to the minute
    };
    config.MidNightStart = read("MidNightStart", QTime(22, 0));
    config.MidNightEnd = read("MidNightEnd", QTime(5, 0));
}

void ReadCsvConfig(ServerConfig& config)
{
    const QString ini = ServerQuorbaIniPath();
    const std::optional<int32_t> type =
        number32(ReadIniValue(ini, QStringLiteral("Config"), QStringLiteral("CsvType"), QStringLiteral("0")));
    // On overflow both members keep their earlier values, and ReadConfig then decides by the
    // earlier CsvType.
    if (!type)
        return;
    config.CsvType = *type;
    config.CsvFolder = ReadIniValue(ini, QStringLiteral("Config"), QStringLiteral("CsvFolder"),
                                    QStringLiteral("C:\\QUORBACSV"));
}

void ReadBreakTime(ServerConfig& config)
{
    // Set before the first return, so -1 remains when the schema lacks the warning data or the
    // number does not fit 16 bits.
    config.BreakTime = -1;
    if (!config.HasAlldataWarn)
        return;
    const std::optional<int16_t> v = number16(ReadIniValue(programFile(QStringLiteral("nimbrel.ini")),
                                                           QStringLiteral("Values"), QStringLiteral("BreakTime"),
                                                           QStringLiteral("-1")));
    if (v)
        config.BreakTime = *v;
}

void ReadCsvPlaces(DbConnection& db, PlaceList& csvPlaces)
{
    PlaceData placeholder;
    placeholder.Name = QStringLiteral("未登録");
    // The placeholder goes in before the query: whatever fails below, element 0 exists and real
    // places start at index 1.
    csvPlaces.assign(1, placeholder);
    DbReader r = db.query(QStringLiteral("SELECT * FROM Places WHERE REC_DelFlag=0"));
    if (!r.ok())
        return;
    // Rows are gathered apart from the caller's list, which is replaced once the whole table has
    // been read.
    PlaceList rows(1, placeholder);
    while (r.next()) {
        PlaceData p;
        bool ok = false;
        p.ID = ToLong(NzNumber(r.value(QStringLiteral("ID"))), &ok);
        if (!ok)
            return;   // the list stays the placeholder alone
        p.Name = NzText(r.value(QStringLiteral("Name")));
        const QString lat = NzText(r.value(QStringLiteral("Latitude")));
        const QString lon = NzText(r.value(QStringLiteral("Longitude")));
        // A text of one character or none holds no position and gives 0 without being parsed.
        p.Latitude = lat.size() > 1 ? DmsTextToMilliMinutes(lat) : 0;
        p.Longitude = lon.size() > 1 ? DmsTextToMilliMinutes(lon) : 0;
        rows.push_back(std::move(p));
    }
    // The loop also ends when reading fails, so the state is asked again; a partly read table is
    // not taken over.
    if (!r.ok())
        return;
    csvPlaces = std::move(rows);
}

void ReadTollGates(TollGateList& tollGates)
{
    TollGateRow placeholder;
    placeholder.NamePrefix = QStringLiteral("未登録");
    placeholder.Name = QStringLiteral("未登録");
    tollGates.assign(1, placeholder);
    QString path = programFile(QStringLiteral("ryokinjo2.dat"));
    // The choice goes by existence alone: a "ryokinjo2.dat" that exists but cannot be opened does
    // not lead to the older name.
    if (!QFileInfo(path).isFile())
        path = programFile(QStringLiteral("ryokinjo.dat"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = FromCp932(file.readAll());
    for (QString line : text.split(u'\n')) {
        // Splitting at the line feed leaves the carriage return of a Windows line end, which would
        // otherwise stay in the last field.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringList fields = line.split(u',');
        if (fields.size() < 2)
            continue;
        const double id = Val(fields[0]);
        // Lines whose first field gives no positive number, such as a line of column titles, are
        // skipped and the rest still count.
        if (!(id > 0))
            continue;
        bool ok = false;
        TollGateRow row;
        row.ID = ToLong(id, &ok);
        if (!ok) {
            // A number too large for 32 bits discards the gates read so far too, while a line that
            // is merely too short is skipped.
            tollGates.assign(1, placeholder);
            return;
        }
        // "12,B" gives gate 12 named B with the fixed prefix; "12,A,B" gives prefix A and name B.
        // Further columns are ignored.
        if (fields.size() == 2) {
            row.NamePrefix = QStringLiteral("未取得");
            row.Name = TrimNull(fields[1]);
        } else {
            row.NamePrefix = TrimNull(fields[1]);
            row.Name = TrimNull(fields[2]);
        }
        tollGates.push_back(std::move(row));
    }
}

} // namespace kvx
