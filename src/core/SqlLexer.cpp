#include "core/SqlLexer.h"

std::vector<SqlPiece> SplitSql(QStringView sql)
{
    std::vector<SqlPiece> out;
    const qsizetype n = sql.size();
    qsizetype codeStart = 0;
    qsizetype i = 0;
    auto verbatim = [&](qsizetype end) {
        if (i > codeStart)
            out.push_back({sql.mid(codeStart, i - codeStart), false});
        out.push_back({sql.mid(i, end - i), true});
        i = codeStart = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    // 'it''s' stays one piece: the doubled quote is stepped over and the scan goes
                    // on.
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;   // doubled quote inside the literal
                        continue;
                    }
                    break;
                }
                ++j;
            }
            verbatim(qMin(j + 1, n));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The newline is left out of the comment and begins the next code.
            const qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            verbatim(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype j = sql.indexOf(u"*/", i + 2);
            verbatim(j < 0 ? n : j + 2);
        } else {
            ++i;
        }
    }
    if (n > codeStart)
        out.push_back({sql.mid(codeStart, n - codeStart), false});
    return out;
}
