#pragma once
// The one check of typed text against the column that will hold it, so that a name too long
// for its column or holding a NUL is refused up front with a message naming the field, rather
// than failing in the database with the server's English text or being cut short in silence.
#include <QString>

class DbConnection;

// The declared length of a text column as the schema states it: characters on PostgreSQL,
// bytes for SQL Server's char/varchar (characters for nchar/nvarchar). 0 when the column is
// not text, has no limit or is unknown; -1 when the catalogue could not be read.
struct TextColumnLimit {
    int Length = 0;
    bool Bytes = false;   // counted in CP932 bytes
};
TextColumnLimit TextColumnLength(DbConnection& db, const QString& table, const QString& column);

// Why `value` cannot be stored in table.column as typed, in Japanese and naming `field`
// ("「乗務員名」は50文字以内で入力してください。（現在51文字）", "「乗務員名」に使用できない文字（NUL）が
// 含まれています。"); empty when it can.
QString TextValueRefusal(DbConnection& db, const QString& table, const QString& column, const QString& value,
                         const QString& field);
