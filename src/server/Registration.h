#pragma once
// Registration of one import in the database (InsertDatabase and its row writers): every
// operation day gets its General row, whose identity is read back at once, then the rows of the
// per-trip tables under that identity; all of it in one transaction on the server's connection,
// so an import is registered whole or not at all.
//
// Each writer returns false after it has logged "<procedure>:<number>:<description>" and set the
// message the client is shown ("<table>テーブルに追加できません"). Every value travels as a bound
// parameter, rounded as the statement's text form of the number would round it: reals to 7 or
// 15 significant digits, fixed decimals rounded halves to even.
#include "server/readers/ServerTrip.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>

class DbConnection;
struct ServerConfig;

namespace kvx {

// What the registration works on: the server's one connection and its settings record.
struct RegistrationEnv {
    DbConnection& Db;
    const ServerConfig& Config;
};

// The per-import lists that travel beside the request (element 0 of each stays empty).
struct ImportLists {
    SamplePages& Pages;
    EventItems& Events;
    CallItems& Calls;
    CollectItems& Collections;
    DisposalItems& Disposals;
    AlldataWarnItems& Warnings;
};

// Registers every operation day of the request. True only once the commit is done (a COMMIT
// whose answer was lost is asked of the server until its outcome is known); each day's
// GeneralID then holds its identity. The transaction first takes the vehicle's lock and looks
// for the request's trips again, so one card is never registered twice, whatever the timing:
// a registration that comes while another commits the same trip waits and is refused.
// A failure's message carries the database's reason in brackets. `beforeCommit` (may be empty)
// runs once every row is written and each day's GeneralID is known, before the COMMIT.
bool InsertDatabase(RegistrationEnv env, ReadRequest& request, ImportLists lists, QString& message,
                    const std::function<void(const ReadRequest&)>& beforeCommit = {});

// ---- Operation-day header ----------------------------------------------------------------
bool InsertGeneral(RegistrationEnv env, ReadRequest& request, int day, QString& message);

// ---- Day pages -----------------------------------------------------------------------------
bool InsertOpData(RegistrationEnv env, const ReadRequest& request, int day, const SamplePages& pages,
                  QString& message);
// The OpData statement of a day: its columns by data kind and mileage flag, one marker each;
// with `holes`, the Holes column last.
QString OpDataStatement(const ReadRequest& request, bool holes = false);
// Series codes of the OpData columns (Speed 0 … Mileage 14).
enum SeriesCode : int {
    SeriesSpeed = 0, SeriesRevolution, SeriesDistance, SeriesAccFlow, SeriesLatitude, SeriesLongitude,
    SeriesDirection, SeriesTemp1, SeriesTemp2, SeriesTemp3, SeriesTemp4, SeriesGSenX, SeriesGSenY,
    SeriesGSenZ, SeriesMileage
};
// Packs samples 1..N of one series little-endian into `bytes`. False (logged as
// "ValToArray(<code>)") when the series does not hold the sample count its page calls for:
// a wrong value is never stored.
bool ValToArray(const ReadRequest& request, const SamplePage& page, QByteArray& bytes, int code);
// The sample count a series of this data kind has on a page of `seconds` seconds (0 for a
// series the kind does not write).
int ExpectedSamples(const ReadRequest& request, int code, int seconds);

// ---- Drivers, events, roll calls, collection and disposal results -----------------------------
bool InsertDriversOfOp(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
bool InsertEventLog(RegistrationEnv env, const ReadRequest& request, int day, const EventItems& events,
                    QString& message);
bool InsertCallEvent(RegistrationEnv env, const ReadRequest& request, int day, const CallItems& calls,
                     QString& message);
bool InsertCollect(RegistrationEnv env, const ReadRequest& request, int day, const CollectItems& items,
                   QString& message);
bool InsertDisposal(RegistrationEnv env, const ReadRequest& request, int day, const DisposalItems& items,
                    QString& message);

// ---- Statistics ----------------------------------------------------------------------------
bool InsertOpDataSub(RegistrationEnv env, const ReadRequest& request, int day, const SamplePages& pages,
                     QString& message);
bool InsertCruisingSpeed(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
bool InsertRevValue(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
bool InsertPeakOfRev(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
bool InsertGSensorAV(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
// recordTime: the database server's clock, "yyyy/mm/dd hh:nn:ss".
bool InsertDriversTime(RegistrationEnv env, const ReadRequest& request, int day, const QString& recordTime,
                       QString& message);

// ---- Criterion history and data-check warnings --------------------------------------------------
bool InsertCriterionHistory(RegistrationEnv env, const ReadRequest& request, int day, QString& message);
// Never fails the import: a warning that cannot be written is logged and the rest of the day's
// warnings are skipped.
void InsertAlldataWarn(RegistrationEnv env, const ReadRequest& request, int day, const AlldataWarnItems& warnings);

// ---- Office tables -----------------------------------------------------------------------------
bool InsertOfficeDatabase(RegistrationEnv env, ReadRequest& request, int day, const EventItems& events,
                          const QString& recordTime, QString& message);

// ---- Shared pieces -----------------------------------------------------------------------------

// One INSERT built column by column: "INSERT INTO <table> WITH(ROWLOCK) (<columns>) VALUES (?,…)".
class RowInsert {
public:
    explicit RowInsert(const QString& table) : table_(table) {}
    RowInsert& add(const QString& column, const QVariant& value)
    {
        columns_ << column;
        values_ << value;
        return *this;
    }
    // The statement for this row, or for `rows` rows of these columns (one marker group each).
    QString sql(int rows = 1) const;
    const QVariantList& values() const { return values_; }
    int columnCount() const { return int(columns_.size()); }
    const QStringList& columns() const { return columns_; }

private:
    QString table_;
    QStringList columns_;
    QVariantList values_;
};

// Column values as the system's statements wrote them.
namespace value {
// A single-precision value as its general text (7 significant digits) reads back.
double Single(float v);
// A double as its general text (15 significant digits) reads back.
double Double(double v);
// Rounded to three decimals, halves to even ("#0.000").
double Rounded3(double v);
// "#0.0".
double Fixed1(double v);
// Hours, minutes and seconds, hours not limited to 23; "00:00:00" below 0.
QString Duration(qint64 seconds);
// The date-time to the second; an empty date-time gives the system's zero date.
QVariant DateTime(const QDateTime& t);
// The date at midnight.
QVariant Date(const QDateTime& t);
// Band product: distance × index when the index is 0 or more and the distance above 0; else -1.
double BandProduct(double distance, double index);
// A text column's value: never Null, an empty text stays ''.
QVariant Text(const QString& text);
// The import server's own clock, read anew for each stamp.
QVariant LocalStamp();
} // namespace value

// Writes one row. False after logging under `procedure` and setting the table's message.
bool InsertRow(RegistrationEnv env, int32_t truckId, const RowInsert& row, const QString& procedure,
               const QString& table, QString& message);

// Writes rows of one table that share their columns as multi-row INSERTs (as many rows per
// statement as keep the markers within what both engines accept). False after logging under
// `procedure` and setting the table's message.
bool InsertRows(RegistrationEnv env, int32_t truckId, const std::vector<RowInsert>& rows, const QString& procedure,
                const QString& table, QString& message);

// Runs a step whose failure the import ignores inside a savepoint, so that on PostgreSQL the
// failure cannot abort the whole transaction. Returns what the step returned.
bool IgnorableStep(DbConnection& db, const std::function<bool()>& step);

// Logs "<procedure>:<number>:<description>" for the vehicle (number 0 unless the driver gave one).
void LogDbError(int32_t truckId, const QString& procedure, DbConnection& db);

} // namespace kvx
