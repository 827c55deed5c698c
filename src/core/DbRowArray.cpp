/*
 * Reads the rows of a running forward-only SELECT in blocks, through arrays bound to the ODBC
 * statement that the QSqlQuery owns, and hands out the values Qt's own driver would give. Start
 * checks the query and binds one array per column; next() steps through the block and fetches
 * another when it is used up; value() builds a QVariant from the current row's slot. Cells the
 * block could not hold are read singly right after the fetch. The statement is only borrowed, so
 * release() or the destructor must run while it still exists.
 */
#include "core/DbRowArray.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Rows per fetch: enough to make the per-call cost vanish, small enough that the arrays stay
// below the allocator's threshold for memory given back to the system (fresh pages are dear).
constexpr SQLULEN kBlockRows = 128;
// Characters or bytes kept in place per value; a longer value is read whole on its own.
constexpr SQLLEN kMaxInline = 256;
// Not a length and none of the driver's marks.
constexpr SQLLEN kUntouched = -1000001;

// Decides both the C type a column is bound as and how its bytes become a QVariant.
enum class Kind { Int, BigInt, Double, WideText, NarrowText, Bytes, Date, Time, Timestamp };

} // namespace

// Once bound, the driver holds raw pointers to fetched, status and each column's data and ind, so
// none of these may be resized or moved before unbind().
struct DbRowArray::Impl {
    struct Column {
        Kind kind = Kind::Int;
        SQLSMALLINT cType = 0;
        SQLLEN width = 0;   // bytes per row
        std::vector<char> data;
        std::vector<SQLLEN> ind;
        std::vector<std::pair<SQLULEN, QVariant>> apart;   // cells read on their own, by row

        bool variable() const { return kind == Kind::WideText || kind == Kind::NarrowText || kind == Kind::Bytes; }
        // Whether the value in row r did not fit: text needs room for its terminator.
        bool overflows(SQLULEN r) const
        {
            // The indicator is the value's full length in bytes, even when the slot took less.
            // With a 2-byte SQLWCHAR and a width of 22, text of 20 bytes fits and text of 22 does
            // not. kUntouched is negative and would pass as fitting, so fetchBlock tests for it
            // first.
            const SQLLEN n = ind[r];
            if (n == SQL_NULL_DATA)
                return false;
            // The driver cut the value without knowing its length, so it has to be read again.
            if (n == SQL_NO_TOTAL)
                return true;
            const SQLLEN terminator = kind == Kind::WideText ? SQLLEN(sizeof(SQLWCHAR)) : kind == Kind::NarrowText ? 1 : 0;
            return n > width - terminator;
        }
    };

    SQLHSTMT stmt = nullptr;
    std::vector<Column> columns;
    std::vector<SQLUSMALLINT> status;
    // Written by the driver during SQLFetch.
    SQLULEN fetched = 0;
    // Index within the current block, not within the whole result.
    SQLULEN row = 0;
    bool started = false;
    bool done = false;

    bool fetchBlock()
    {
        // Cleared so that a fetch that writes no count cannot leave the last block's count
        // standing.
        fetched = 0;
        // A cell the driver leaves alone (a conversion it failed on) keeps this mark.
        for (Column& c : columns)
            std::fill(c.ind.begin(), c.ind.end(), kUntouched);
        const SQLRETURN r = SQLFetch(stmt);
        // The end of the rows and a failed fetch both finish the reader; next() returns false for
        // either.
        if (r == SQL_NO_DATA || !SQL_SUCCEEDED(r) || fetched == 0) {
            done = true;
            return false;
        }
        row = 0;
        for (Column& c : columns) {
            // Row numbers start again at 0 in each block, so old entries would answer for the
            // wrong rows. The single reads happen now because the next SQLFetch moves the
            // forward-only cursor past this block.
            c.apart.clear();
            for (SQLULEN k = 0; k < fetched; ++k) {
                const SQLLEN n = c.ind[k];
                // A row marked as an error has all its cells read again, even those whose
                // indicator looks good.
                const bool own = n == kUntouched || status[k] == SQL_ROW_ERROR
                    || (c.variable() && c.overflows(k));
                if (own)
                    c.apart.emplace_back(k, readCell(c, k));
            }
        }
        return true;
    }

    // One cell read on its own, as Qt's driver reads it (the same C type, the same values on
    // failure), for what the block could not hold or the driver did not convert in it.
    QVariant readCell(const Column& c, SQLULEN k)
    {
        // The 1-based column number comes from c's address, so c must be the element of columns
        // itself and not a copy.
        const auto column = SQLUSMALLINT(&c - columns.data() + 1);
        // SQLGetData reads from the row the cursor is positioned on, and SQLSetPos counts from 1:
        // k = 0 is row 1.
        if (!SQL_SUCCEEDED(SQLSetPos(stmt, SQLSETPOSIROW(k + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            return {};
        if (c.variable())
            return readWhole(c, column);
        SQLLEN n = 0;
        auto get = [&](SQLSMALLINT type, void* to, SQLLEN size) {
            return SQL_SUCCEEDED(SQLGetData(stmt, column, type, to, size, &n));
        };
        switch (c.kind) {
        case Kind::Int: {
            SQLINTEGER v = 0;
            if (!get(SQL_C_SLONG, &v, sizeof v))
                return {};
            // For numbers a failed read gives an invalid QVariant and a null gives a typed one;
            // for dates and times below, both give the typed null.
            return n == SQL_NULL_DATA ? nullOf(c) : QVariant(int(v));
        }
        case Kind::BigInt: {
            SQLBIGINT v = 0;
            if (!get(SQL_C_SBIGINT, &v, sizeof v))
                return {};
            return n == SQL_NULL_DATA ? nullOf(c) : QVariant(qlonglong(v));
        }
        case Kind::Double: {
            SQLDOUBLE v = 0;
            if (!get(SQL_C_DOUBLE, &v, 0))
                return {};
            return n == SQL_NULL_DATA ? nullOf(c) : QVariant(double(v));
        }
        case Kind::Date: {
            DATE_STRUCT v{};
            if (!get(SQL_C_DATE, &v, 0) || n == SQL_NULL_DATA)
                return nullOf(c);
            return QDate(v.year, v.month, v.day);
        }
        case Kind::Time: {
            TIME_STRUCT v{};
            if (!get(SQL_C_TIME, &v, 0) || n == SQL_NULL_DATA)
                return nullOf(c);
            return QTime(v.hour, v.minute, v.second);
        }
        case Kind::Timestamp: {
            TIMESTAMP_STRUCT v{};
            if (!get(SQL_C_TIMESTAMP, &v, 0) || n == SQL_NULL_DATA)
                return nullOf(c);
            // fraction is in nanoseconds and QTime takes milliseconds: 123456789 becomes 123.
            return QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000)));
        }
        default:
            return {};
        }
    }

    // A value longer than its slot, read as Qt's driver reads it: in pieces, from the start.
    QVariant readWhole(const Column& c, SQLUSMALLINT column)
    {
        QByteArray bytes;
        const SQLLEN piece = 65536;
        std::vector<char> buf(size_t(piece) + sizeof(SQLWCHAR));
        const SQLLEN terminator = c.kind == Kind::WideText ? SQLLEN(sizeof(SQLWCHAR)) : c.kind == Kind::NarrowText ? 1 : 0;
        while (true) {
            SQLLEN n = 0;
            // Each call goes on where the last one stopped, and n is the length left before that
            // call.
            const SQLRETURN r = SQLGetData(stmt, column, c.cType, buf.data(), piece, &n);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r))
                return {};
            if (n == SQL_NULL_DATA)
                return nullOf(c);
            // A full piece ends in a terminator, which must not get into the value. Wide text of
            // 100000 bytes gives 65534 from the first call and the remaining 34466 from the
            // second.
            const SQLLEN got = (n == SQL_NO_TOTAL || n > piece - terminator) ? piece - terminator : n;
            bytes.append(buf.data(), qsizetype(got));
            // SQL_SUCCESS means the rest fitted; SQL_SUCCESS_WITH_INFO means the piece was cut and
            // another follows.
            if (r == SQL_SUCCESS)
                break;
        }
        // Decoding waits until the pieces are joined, as a cut may fall inside a UTF-8 sequence or
        // a surrogate pair.
        return make(c, bytes.constData(), SQLLEN(bytes.size()));
    }

    static QVariant nullOf(const Column& c)
    {
        switch (c.kind) {
        case Kind::Int: return QVariant(QMetaType::fromType<int>());
        case Kind::BigInt: return QVariant(QMetaType::fromType<qlonglong>());
        case Kind::Double: return QVariant(QMetaType::fromType<double>());
        case Kind::WideText:
        case Kind::NarrowText: return QVariant();   // Qt's driver gives no type to a null text
        case Kind::Bytes: return QVariant(QMetaType::fromType<QByteArray>());
        case Kind::Date: return QVariant(QMetaType::fromType<QDate>());
        case Kind::Time: return QVariant(QMetaType::fromType<QTime>());
        case Kind::Timestamp: return QVariant(QMetaType::fromType<QDateTime>());
        }
        return {};
    }

    // For the variable-length kinds only. n counts bytes, so wide text of 20 bytes is 10 UTF-16
    // units. The result is a copy and outlives the slot, which the next fetch overwrites.
    static QVariant make(const Column& c, const char* p, SQLLEN n)
    {
        switch (c.kind) {
        case Kind::WideText:
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), qsizetype(n / SQLLEN(sizeof(SQLWCHAR))));
        case Kind::NarrowText:
            return QString::fromUtf8(p, qsizetype(n));
        case Kind::Bytes:
            return QByteArray(p, qsizetype(n));
        default:
            return {};
        }
    }

    QVariant value(int i) const
    {
        const Column& c = columns[size_t(i)];
        // Cells read singly come first, because their slot holds a cut value or none.
        for (const auto& [k, v] : c.apart)
            if (k == row)
                return v;
        const SQLLEN n = c.ind[row];
        if (n == SQL_NULL_DATA)
            return nullOf(c);
        // Row r starts at r * width: row 3 of a 22-byte column is at byte 66.
        const char* p = c.data.data() + row * SQLULEN(c.width);
        switch (c.kind) {
        case Kind::Int: {
            SQLINTEGER v;
            std::memcpy(&v, p, sizeof v);
            return int(v);
        }
        case Kind::BigInt: {
            SQLBIGINT v;
            std::memcpy(&v, p, sizeof v);
            return qlonglong(v);
        }
        case Kind::Double: {
            SQLDOUBLE v;
            std::memcpy(&v, p, sizeof v);
            return double(v);
        }
        case Kind::Date: {
            DATE_STRUCT v;
            std::memcpy(&v, p, sizeof v);
            return QDate(v.year, v.month, v.day);
        }
        case Kind::Time: {
            TIME_STRUCT v;
            std::memcpy(&v, p, sizeof v);
            return QTime(v.hour, v.minute, v.second);
        }
        case Kind::Timestamp: {
            TIMESTAMP_STRUCT v;
            std::memcpy(&v, p, sizeof v);
            return QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000)));
        }
        case Kind::WideText:
        case Kind::NarrowText:
        case Kind::Bytes:
            return make(c, p, n);
        }
        return {};
    }

    // Gives the statement back in its one-row state, with no pointer left into arrays about to be
    // freed. Clearing stmt makes a second call do nothing.
    void unbind()
    {
        if (!stmt)
            return;
        SQLFreeStmt(stmt, SQL_UNBIND);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        stmt = nullptr;
    }
};

DbRowArray::DbRowArray() : d(std::make_unique<Impl>()) {}
// The body runs before d is destroyed, so the driver lets go of the arrays while they still exist.
DbRowArray::~DbRowArray() { release(); }

// Takes an executed query not yet stepped, from Qt's ODBC driver, as the handle is read as an
// SQLHANDLE; record must list its result columns in order, since field i is bound to column i + 1.
// Returns null when the query or a column type does not suit.
std::unique_ptr<DbRowArray> DbRowArray::Start(QSqlQuery& query, const QSqlRecord& record)
{
    const QSqlResult* result = query.result();
    if (!result || !query.isActive() || !query.isSelect() || !query.isForwardOnly()
        || query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble || record.isEmpty())
        return nullptr;
    const QVariant h = result->handle();
    if (!h.isValid() || !h.constData())
        return nullptr;
    const SQLHSTMT stmt = *static_cast<const SQLHANDLE*>(h.constData());
    if (!stmt)
        return nullptr;
    std::unique_ptr<DbRowArray> reader(new DbRowArray);
    Impl& d = *reader->d;
    d.columns.resize(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i) {
        Impl::Column& c = d.columns[size_t(i)];
        const QSqlField f = record.field(i);
        // An unknown length counts as 256, and so does a longer one. A text column of 20 gets (20
        // + 1) * 2 = 42 bytes per row with a 2-byte SQLWCHAR.
        const SQLLEN length = f.length() > 0 ? qMin(SQLLEN(f.length()), kMaxInline) : kMaxInline;
        switch (f.metaType().id()) {
        case QMetaType::Int:
            c.kind = Kind::Int, c.cType = SQL_C_SLONG, c.width = sizeof(SQLINTEGER);
            break;
        case QMetaType::LongLong:
            c.kind = Kind::BigInt, c.cType = SQL_C_SBIGINT, c.width = sizeof(SQLBIGINT);
            break;
        case QMetaType::Double:
            c.kind = Kind::Double, c.cType = SQL_C_DOUBLE, c.width = sizeof(SQLDOUBLE);
            break;
        case QMetaType::QDate:
            c.kind = Kind::Date, c.cType = SQL_C_DATE, c.width = sizeof(DATE_STRUCT);
            break;
        case QMetaType::QTime:
            c.kind = Kind::Time, c.cType = SQL_C_TIME, c.width = sizeof(TIME_STRUCT);
            break;
        case QMetaType::QDateTime:
            c.kind = Kind::Timestamp, c.cType = SQL_C_TIMESTAMP, c.width = sizeof(TIMESTAMP_STRUCT);
            break;
        case QMetaType::QString:
            c.kind = Kind::WideText, c.cType = SQL_C_WCHAR, c.width = (length + 1) * SQLLEN(sizeof(SQLWCHAR));
            break;
        case QMetaType::Float:
            // Qt's driver hands single-precision columns out as the driver's text of them.
            c.kind = Kind::NarrowText, c.cType = SQL_C_CHAR, c.width = qMax<SQLLEN>(length, 48) + 1;
            break;
        case QMetaType::QByteArray:
            c.kind = Kind::Bytes, c.cType = SQL_C_BINARY, c.width = length;
            break;
        // One unlisted type refuses the whole result. The statement has not been touched yet and
        // d.stmt is still null, so the destructor leaves it alone.
        default:
            return nullptr;
        }
        c.data.resize(size_t(c.width) * kBlockRows);
        c.ind.resize(kBlockRows);
    }
    d.status.resize(kBlockRows);
    d.stmt = stmt;
    // Binding by column makes the driver write row r at r * width in each array, the same step
    // value() uses.
    bool ok = SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)), 0))
        && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlockRows), 0))
        && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &d.fetched, 0))
        && SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, d.status.data(), 0));
    for (size_t i = 0; ok && i < d.columns.size(); ++i) {
        Impl::Column& c = d.columns[i];
        ok = SQL_SUCCEEDED(SQLBindCol(stmt, SQLUSMALLINT(i + 1), c.cType, c.data.data(), c.width, c.ind.data()));
    }
    // Some attributes or columns may already be set, so they are undone before the query is left
    // to its caller.
    if (!ok) {
        d.unbind();
        return nullptr;
    }
    return reader;
}

bool DbRowArray::next()
{
    Impl& i = *d;
    if (i.done || !i.stmt)
        return false;
    // With 300 rows the blocks hold 128, 128 and 44; the call after the last row fetches once more
    // and finds the end.
    if (i.started && i.row + 1 < i.fetched) {
        ++i.row;
        return true;
    }
    i.started = true;
    return i.fetchBlock();
}

QVariant DbRowArray::value(int column) const
{
    // Before the first next() and after the end there is no current row, so the answer is an
    // invalid QVariant, as for a column out of range.
    if (!d->started || d->done || column < 0 || size_t(column) >= d->columns.size())
        return {};
    return d->value(column);
}

void DbRowArray::release() { d->unbind(); }
