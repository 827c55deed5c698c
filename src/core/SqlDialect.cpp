#include "core/SqlDialect.h"

#include "core/SqlLexer.h"

#include <QRegularExpression>

namespace {

// Table hints of SQL Server; PostgreSQL has no equivalent and rejects them.
const QRegularExpression& lockHintPattern()
{
    static const QString hint = QStringLiteral(
        "(?:READPAST|ROWLOCK|NOLOCK|UPDLOCK|HOLDLOCK|TABLOCKX?|PAGLOCK|XLOCK|READCOMMITTED(?:LOCK)?"
        "|READUNCOMMITTED|REPEATABLEREAD|SERIALIZABLE|NOWAIT)");
    static const QRegularExpression re(
        QStringLiteral("\\s*\\bWITH\\s*\\(\\s*") + hint + QStringLiteral("(?:\\s*,\\s*") + hint
            + QStringLiteral(")*\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& getDatePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\bGETDATE\s*\(\s*\))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// SQL Server's correlated join; PostgreSQL writes it as a lateral join.
const QRegularExpression& crossApplyPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\bCROSS\s+APPLY\b)"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// SQL Server's byte length of a value.
const QRegularExpression& dataLengthPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\bDATALENGTH\s*\()"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString rewriteCode(QString code)
{
    // A dropped hint must not glue its neighbours together ("T WITH(ROWLOCK)SET").
    QString out;
    qsizetype pos = 0;
    auto it = lockHintPattern().globalMatch(code);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(code).mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const bool atEnd = pos >= code.size();
        if (!atEnd && !code.at(pos).isSpace() && code.at(pos) != QLatin1Char(')')
            && code.at(pos) != QLatin1Char(';') && code.at(pos) != QLatin1Char(','))
            out += QLatin1Char(' ');
    }
    out += QStringView(code).mid(pos);
    out.replace(getDatePattern(), QStringLiteral("CURRENT_TIMESTAMP"));
    out.replace(crossApplyPattern(), QStringLiteral("CROSS JOIN LATERAL"));
    out.replace(dataLengthPattern(), QStringLiteral("octet_length("));
    return out;
}

} // namespace

QString RewriteSql(const QString& sql, DbEngine engine)
{
    if (engine != DbEngine::PostgreSql)
        return sql;
    // Quoted strings, quoted identifiers and comments pass through unchanged.
    QString out;
    out.reserve(sql.size());
    for (const SqlPiece& piece : SplitSql(sql)) {
        if (piece.verbatim)
            out += piece.text;
        else
            out += rewriteCode(piece.text.toString());
    }
    return out;
}
