// Day-page sample rows (OpData): one row per sample page, its series as binary values.
#include "server/Registration.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "server/ServerLog.h"
#include "server/readers/ServerConfig.h"

#include <QtEndian>
#include <cstring>

namespace kvx {

namespace {

// Writes the sample pages of one operation day to OpData, one row per page, each series packed as
// little-endian bytes. SeriesColumns decides which series a DataKind stores; OpDataStatement and
// InsertOpData both walk that list, so statement columns and bound values stay in the same order.
// ExpectedSamples gives the length a series must have, ValToArray checks it and packs, and
// InsertOpData binds the result to a statement prepared once. The first series that does not fit
// ends the day with false and a message; rows of earlier pages are not undone here.
struct SeriesColumn {
    int Code;
    const char* Name;
};

// Column groups in statement order.
constexpr SeriesColumn kBase[] = {{SeriesSpeed, "Speed"}, {SeriesDistance, "Distance"}};
constexpr SeriesColumn kPosition[] = {{SeriesLatitude, "Latitude"}, {SeriesLongitude, "Longitude"},
                                      {SeriesDirection, "Direction"}};
constexpr SeriesColumn kEngine[] = {{SeriesRevolution, "Revolution"}, {SeriesAccFlow, "AccFlow"},
                                    {SeriesTemp1, "Temp1"}, {SeriesTemp2, "Temp2"}};
constexpr SeriesColumn kOrvane[] = {{SeriesTemp3, "Temp3"}, {SeriesTemp4, "Temp4"}, {SeriesGSenX, "GSenX"},
                                    {SeriesGSenY, "GSenY"}, {SeriesGSenZ, "GSenZ"}};

// The series columns a day of this request writes, in statement order (ManualFlag goes
// between the kind-1 group and Mileage).
std::vector<SeriesColumn> SeriesColumns(const ReadRequest& request)
{
    std::vector<SeriesColumn> columns(std::begin(kBase), std::end(kBase));
    // Kind 90 keeps just the two base columns. Kind 1 passes all three tests and ends with 2 + 3 +
    // 4 + 5 = 14, kind 0 with 9. A column added for a kind also needs a nonzero count in
    // ExpectedSamples, or Pack refuses it and the day fails.
    if (request.DataKind != 90)
        columns.insert(columns.end(), std::begin(kPosition), std::end(kPosition));
    if (request.DataKind == 0 || request.DataKind == 1)
        columns.insert(columns.end(), std::begin(kEngine), std::end(kEngine));
    if (request.DataKind == 1)
        columns.insert(columns.end(), std::begin(kOrvane), std::end(kOrvane));
    return columns;
}

// Series are filled from index 1, so element 0 is skipped: a vector of 61 elements holds 60
// samples and, with a two-byte T, becomes 120 bytes. On false the buffer is left as it was.
template <typename T>
bool Pack(const std::vector<T>& series, int expected, QByteArray& bytes)
{
    // An empty vector gives -1 here, which can never equal a positive expected count.
    const int n = int(series.size()) - 1;
    if (expected <= 0 || n != expected)
        return false;
    bytes.resize(qsizetype(n) * qsizetype(sizeof(T)));
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    std::memcpy(bytes.data(), series.data() + 1, size_t(bytes.size()));
#else
    for (int k = 1; k <= n; ++k)
        qToLittleEndian<T>(series[size_t(k)], bytes.data() + size_t(k - 1) * sizeof(T));
#endif
    return true;
}

} // namespace

// Gives the number of samples a page of this many seconds must hold: one per second, one per ten
// seconds, or 0 when the kind does not store the series. Pack treats 0 as a refusal, not as an
// empty series.
int ExpectedSamples(const ReadRequest& request, int code, int seconds)
{
    if (seconds < 1)
        return 0;
    const int s = seconds;
    // Rounds up, so a last part shorter than ten seconds still counts: 600 seconds give 60
    // samples, 601 give 61, and 1 gives 1.
    const int t = (seconds - 1) / 10 + 1;
    const int kind = request.DataKind;
    const bool card = kind == 0 || kind == 1;
    switch (code) {
    case SeriesSpeed:
        return s;
    case SeriesRevolution:
    case SeriesAccFlow:
        return card ? s : 0;
    case SeriesDistance:
        // Distance is in the base group for every kind, but only kind 1 has it at one sample per
        // ten seconds.
        return kind == 1 ? t : s;
    case SeriesLatitude:
    case SeriesLongitude:
    case SeriesDirection:
        return card ? t : (kind == 90 ? 0 : s);
    case SeriesTemp1:
    case SeriesTemp2:
        return kind == 0 ? s : (kind == 1 ? t : 0);
    case SeriesTemp3:
    case SeriesTemp4:
        return kind == 1 ? t : 0;
    case SeriesGSenX:
    case SeriesGSenY:
    case SeriesGSenZ:
        return kind == 1 ? s : 0;
    case SeriesMileage:
        return kind == 1 && request.MileageFlg == 1 ? s : 0;
    default:
        return 0;
    }
}

bool ValToArray(const ReadRequest& request, const SamplePage& page, QByteArray& bytes, int code)
{
    // Both end points belong to the page: 08:00:00 to 08:09:59 is a difference of 599 and
    // therefore 600 seconds.
    const int seconds = int(page.RecStart.secsTo(page.RecEnd)) + 1;
    const int expected = ExpectedSamples(request, code, seconds);
    bool ok = false;
    switch (code) {
    case SeriesSpeed: ok = Pack(page.Speed, expected, bytes); break;
    case SeriesRevolution: ok = Pack(page.Revolution, expected, bytes); break;
    case SeriesDistance: ok = Pack(page.Distance, expected, bytes); break;
    case SeriesAccFlow: ok = Pack(page.AccFlow, expected, bytes); break;
    case SeriesLatitude: ok = Pack(page.Latitude, expected, bytes); break;
    case SeriesLongitude: ok = Pack(page.Longitude, expected, bytes); break;
    case SeriesDirection: ok = Pack(page.Direction, expected, bytes); break;
    case SeriesTemp1: ok = Pack(page.Temp1, expected, bytes); break;
    case SeriesTemp2: ok = Pack(page.Temp2, expected, bytes); break;
    case SeriesTemp3: ok = Pack(page.Temp3, expected, bytes); break;
    case SeriesTemp4: ok = Pack(page.Temp4, expected, bytes); break;
    case SeriesGSenX: ok = Pack(page.GSenX, expected, bytes); break;
    case SeriesGSenY: ok = Pack(page.GSenY, expected, bytes); break;
    case SeriesGSenZ: ok = Pack(page.GSenZ, expected, bytes); break;
    case SeriesMileage: ok = Pack(page.Mileage, expected, bytes); break;
    // An unknown code leaves ok false and is refused in the same way as a series of the wrong
    // length.
    default: break;
    }
    if (!ok) {
        // A series of another length than its page calls for would be stored as something the
        // analysis program misreads: refuse it rather than pad or cut it.
        bytes.clear();
        WriteLog(request.TruckID, QStringLiteral("ValToArray(%1):0:the series does not hold %2 samples for the page of %3")
                                      .arg(code)
                                      .arg(expected)
                                      .arg(page.RecStart.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))));
    }
    return ok;
}

// Only the text of the statement is wanted, so the values added are empty placeholders.
// InsertOpData binds the real ones by position; a column added or moved here must be added or
// moved there too.
QString OpDataStatement(const ReadRequest& request, bool holes)
{
    RowInsert row(QStringLiteral("OpData"));
    for (const char* c : {"GeneralID", "Page", "RecDate", "RecStart", "RecEnd"})
        row.add(QLatin1String(c), QVariant());
    for (const SeriesColumn& c : SeriesColumns(request))
        row.add(QLatin1String(c.Name), QVariant());
    row.add(QStringLiteral("ManualFlag"), QVariant());
    if (request.MileageFlg == 1)
        row.add(QStringLiteral("Mileage"), QVariant());
    if (holes)
        row.add(QStringLiteral("Holes"), QVariant());
    return row.sql();
}

bool InsertOpData(RegistrationEnv env, const ReadRequest& request, int day, const SamplePages& pages,
                  QString& message)
{
    const OperationDay& op = request.Ops.at(size_t(day));
    // Looked for with each card trip, not once at the start: the other program may add the
    // column to an older database while this one runs.
    const bool card = request.DataKind == 0 || request.DataKind == 1;
    // Other kinds never ask for the column and never write Holes. A negative count is a failed
    // query, kept apart from 0, which means that the column is absent.
    const int holeColumns = card ? CountColumns(env.Db, QStringLiteral("OpData"), {QStringLiteral("Holes")}) : 0;
    if (holeColumns < 0) {
        LogDbError(request.TruckID, QStringLiteral("InsertOpData"), env.Db);
        message = QStringLiteral("OpDataテーブルに追加できません");
        return false;
    }
    const bool holes = holeColumns > 0;
    const QString sql = OpDataStatement(request, holes);
    const std::vector<SeriesColumn> series = SeriesColumns(request);
    auto fail = [&](bool logDb) {
        if (logDb)
            LogDbError(request.TruckID, QStringLiteral("InsertOpData"), env.Db);
        else
            WriteLog(request.TruckID, QStringLiteral("InsertOpData:0:a sample series could not be packed"));
        message = QStringLiteral("OpDataテーブルに追加できません");
        return false;
    };
    // Checked before the loop because pages are then indexed directly. Index 0 is not a valid
    // page, and a day whose range is empty is an error, not a day without rows.
    if (op.FirstPage < 1 || op.LastPage >= int(pages.size()) || op.FirstPage > op.LastPage) {
        WriteLog(request.TruckID, QStringLiteral("InsertOpData:9:the day's pages %1 to %2 are not in the page list")
                                      .arg(op.FirstPage)
                                      .arg(op.LastPage));
        message = QStringLiteral("OpDataテーブルに追加できません");
        return false;
    }
    // Prepared once for the day's pages: each page is then one exchange with the server.
    DbPrepared insert = env.Db.prepare(sql);
    QVariantList params;
    for (int p = op.FirstPage; p <= op.LastPage; ++p) {
        const SamplePage& page = pages[size_t(p)];
        params.clear();
        // Page restarts at 1 for each day: with FirstPage 4, list pages 4 and 5 are stored as 1
        // and 2.
        params << op.GeneralID << (p - op.FirstPage + 1) << value::Date(page.RecStart)
               << value::DateTime(page.RecStart) << value::DateTime(page.RecEnd);
        QByteArray bytes;
        for (const SeriesColumn& c : series) {
            if (!ValToArray(request, page, bytes, c.Code))
                return fail(false);
            // The one buffer can be refilled for the next series because QByteArray is implicitly
            // shared: the copy in params detaches from later writes.
            params << bytes;
        }
        // This is the ManualFlag value; it has to stay between the series and Mileage, as in
        // OpDataStatement.
        params << 0;
        if (request.MileageFlg == 1) {
            if (!ValToArray(request, page, bytes, SeriesMileage))
                return fail(false);
            params << bytes;
        }
        // Pack is called directly instead of ValToArray, so a Holes series that does not match the
        // page neither logs nor fails the day.
        if (holes) {
            // NULL for a page without a hole, which is nearly every page.
            if (Pack(page.Holes, page.seconds(), bytes))
                params << bytes;
            else
                params << QVariant(QMetaType(QMetaType::QByteArray));
        }
        if (!insert.query(params).ok())
            return fail(true);
    }
    return true;
}

} // namespace kvx
