/*
 * Looks up how long a text column may be and words a refusal when a value does not fit.
 * TextValueRefusal rejects a NUL first, then asks TextColumnLength for the limit and counts the
 * value in the unit that limit uses. The catalogue is queried on each call, with nothing cached.
 */
#include "core/ColumnLimits.h"

#include "core/DatabaseServices.h"
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "platform/Cp932.h"

TextColumnLimit TextColumnLength(DbConnection& db, const QString& table, const QString& column)
{
    TextColumnLimit limit;
    if (!IsSqlIdentifier(table) || !IsSqlIdentifier(column))
        return limit;
    const bool pg = db.engine() == DbEngine::PostgreSql;
    const QString sql = pg ? QStringLiteral("SELECT data_type, character_maximum_length FROM information_schema.columns "
                                            "WHERE table_schema=current_schema() AND table_name=? AND column_name=?")
                           : QStringLiteral("SELECT DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS "
                                            "WHERE TABLE_NAME=? AND COLUMN_NAME=?");
    // PostgreSQL stores unquoted names in lower case, so the names are lowered to match the
    // catalogue; SQL Server gets them as given.
    DbReader r = db.query(sql, {pg ? table.toLower() : table, pg ? column.toLower() : column});
    if (!r.ok()) {
        limit.Length = -1;
        return limit;
    }
    if (!r.next())
        return limit;
    const QString type = NzText(r.value(0)).toLower();
    const qint64 length = NzInteger(r.value(1));
    // SQL Server's max types report -1: no limit.
    limit.Length = length > 0 && length < (1 << 30) ? int(length) : 0;
    // Only SQL Server's char and varchar count bytes; on PostgreSQL the same types count
    // characters.
    limit.Bytes = !pg && (type == QLatin1String("varchar") || type == QLatin1String("char"));
    return limit;
}

QString TextValueRefusal(DbConnection& db, const QString& table, const QString& column, const QString& value,
                         const QString& field)
{
    if (value.contains(QChar(0)))
        return QStringLiteral("「%1」に使用できない文字（NUL）が含まれています。").arg(field);
    const TextColumnLimit limit = TextColumnLength(db, table, column);
    // Covers both 0 and -1: without a known limit the value is let through, and the database has
    // the last word.
    if (limit.Length <= 0)
        return {};
    if (limit.Bytes) {
        // For varchar(20), eleven kanji take 22 bytes and are refused, with a message that allows
        // 10 full-width or 20 half-width characters.
        const qsizetype bytes = ToCp932(value).size();
        if (bytes > limit.Length)
            return QStringLiteral("「%1」は全角%2文字（半角%3文字）以内で入力してください。")
                .arg(field)
                .arg(limit.Length / 2)
                .arg(limit.Length);
        return {};
    }
    // The column counts characters as the server does: a character beyond the Basic
    // Multilingual Plane is one, not two UTF-16 units.
    const qsizetype chars = value.toUcs4().size();
    if (chars > limit.Length)
        return QStringLiteral("「%1」は%2文字以内で入力してください。（現在%3文字）").arg(field).arg(limit.Length).arg(chars);
    return {};
}
