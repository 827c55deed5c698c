#pragma once
// The statement split into the code between literals and the parts whose meaning never
// changes with the engine: quoted strings, quoted identifiers ("…" and […]) and comments.
// What rewrites or judges a statement looks at the code only.
#include <QStringView>

#include <vector>

struct SqlPiece {
    QStringView text;   // a view into the statement given
    bool verbatim = false;   // a literal, a quoted identifier or a comment
};

// The pieces in order; joined they give the statement back. An unterminated literal or
// comment runs to the end.
std::vector<SqlPiece> SplitSql(QStringView sql);
