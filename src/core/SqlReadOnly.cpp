#include "core/SqlReadOnly.h"

#include "core/SqlLexer.h"

#include <QRegularExpression>

bool IsReadOnlySql(const QString& sql)
{
    // Literals and comments become blanks: a word inside them neither reads nor writes.
    QString code;
    for (const SqlPiece& piece : SplitSql(sql)) {
        if (piece.verbatim)
            code += QLatin1Char(' ');
        else
            code += piece.text;
    }
    static const QRegularExpression reads(QStringLiteral(R"(^[\s(]*(?:SELECT|WITH)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The system's own reads call no function that writes; anything else that could write, lock
    // or draw a number makes the statement a write.
    static const QRegularExpression writes(
        QStringLiteral(R"(\b(?:INTO|INSERT|UPDATE|DELETE|MERGE|TRUNCATE|CREATE|DROP|ALTER|GRANT|LOCK|NEXTVAL|SETVAL|NEXT\s+VALUE|EXEC|EXECUTE|CALL)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return reads.match(code).hasMatch() && !writes.match(code).hasMatch();
}
