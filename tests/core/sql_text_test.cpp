// The pure text work on statements: the split into code and literals, the rewrite for
// PostgreSQL, and the test whether a statement only reads.
#include "core/SqlDialect.h"
#include "core/SqlLexer.h"
#include "core/SqlReadOnly.h"

#include <gtest/gtest.h>

namespace {

// Pieces written as <code> and [verbatim], in order.
QString Pieces(const QString& sql)
{
    QString out;
    // The marks are added per piece and nothing is put between pieces, so a wrong split shows as
    // well as a wrong text: two code pieces in a row would give "<a><b>", not "<ab>". No pieces at
    // all give an empty string, as the row with the empty statement expects.
    for (const SqlPiece& p : SplitSql(sql))
        out += (p.verbatim ? u'[' : u'<') + p.text.toString() + (p.verbatim ? u']' : u'>');
    return out;
}

// A doubled quote stays inside its literal, so 'it''s' is one piece. A line comment ends before
// its line break, which opens the next code piece. A single minus or slash, as in 4-2-1 / 2,
// starts no comment.
TEST(SqlLexer, SplitsCodeFromLiteralsIdentifiersAndComments)
{
    const struct {
        const char* sql;
        // What Pieces() returns. The outer brackets are its marks, so the bracketed identifier [x
        // y] reads [[x y]] here, while an unclosed [open reads [[open].
        const char* pieces;
    } cases[] = {
        {"SELECT 1", "<SELECT 1>"},
        {"", ""},
        {"'a'", "['a']"},
        {"WHERE N='it''s' AND M=1", "<WHERE N=>['it''s']< AND M=1>"},
        {"SELECT \"a\"\"b\", [x y]", "<SELECT >[\"a\"\"b\"]<, >[[x y]]"},
        {"SELECT 1 -- note 'x'\nFROM T", "<SELECT 1 >[-- note 'x']<\nFROM T>"},
        {"SELECT /* a ' b */ 2", "<SELECT >[/* a ' b */]< 2>"},
        {"SELECT 4-2-1 / 2*3", "<SELECT 4-2-1 / 2*3>"},
        // unterminated pieces run to the end
        {"SELECT 'open", "<SELECT >['open]"},
        {"SELECT /* open", "<SELECT >[/* open]"},
        {"SELECT [open", "<SELECT >[[open]"},
        {"-- only", "[-- only]"},
    };
    // EXPECT, not ASSERT, so a failing row is named by its statement and the later rows still run.
    for (const auto& c : cases)
        EXPECT_EQ(Pieces(QString::fromUtf8(c.sql)), QString::fromUtf8(c.pieces)) << c.sql;
}

struct RewriteCase {
    // The statement as the program writes it, which is also the expected result for SQL Server.
    const char* in;
    const char* pg;
};

// The rows also fix the white space left behind. A dropped hint leaves one space where code
// follows, even for WITH(ROWLOCK)SET, and none at the end of the statement. GETDATE goes with its
// parentheses, DATALENGTH changes only its name and closes the gap before the parenthesis. Names
// match as whole words: MYGETDATE and CROSSAPPLY stay. WITH followed by a name opens a common
// table expression and must survive.
TEST(DbRewriteSql, PostgreSqlRewritesTable)
{
    const RewriteCase cases[] = {
        // lock hints in any spacing and case are dropped
        {"SELECT * FROM General WITH (READPAST) WHERE ID=1", "SELECT * FROM General WHERE ID=1"},
        {"SELECT * FROM General with(readpast)", "SELECT * FROM General"},
        {"UPDATE General WITH(ROWLOCK) SET A=1", "UPDATE General SET A=1"},
        {"UPDATE General WITH(ROWLOCK)SET A=1", "UPDATE General SET A=1"},
        {"DELETE FROM OpData WITH ( ROWLOCK ) WHERE GeneralID=3", "DELETE FROM OpData WHERE GeneralID=3"},
        {"SELECT a FROM T t WITH (NOLOCK) JOIN U u WITH (NOLOCK) ON t.x=u.x",
         "SELECT a FROM T t JOIN U u ON t.x=u.x"},
        {"SELECT * FROM T WITH (UPDLOCK, ROWLOCK)", "SELECT * FROM T"},
        {"INSERT INTO T WITH(ROWLOCK) (A) VALUES (1)", "INSERT INTO T (A) VALUES (1)"},
        // server time
        {"UPDATE T SET REC_Update=GETDATE()", "UPDATE T SET REC_Update=CURRENT_TIMESTAMP"},
        {"VALUES (getdate ( ), GetDate())", "VALUES (CURRENT_TIMESTAMP, CURRENT_TIMESTAMP)"},
        // correlated joins
        {"SELECT * FROM G CROSS APPLY (SELECT * FROM D WHERE D.G=G.ID) AS X",
         "SELECT * FROM G CROSS JOIN LATERAL (SELECT * FROM D WHERE D.G=G.ID) AS X"},
        {"FROM G cross\n  apply(SELECT 1) X", "FROM G CROSS JOIN LATERAL(SELECT 1) X"},
        {"SELECT 'CROSS APPLY', CROSSAPPLY FROM T", "SELECT 'CROSS APPLY', CROSSAPPLY FROM T"},
        // byte lengths
        {"SELECT DATALENGTH(Speed),datalength (GSenX) FROM OpData", "SELECT octet_length(Speed),octet_length(GSenX) FROM OpData"},
        {"SELECT MYDATALENGTH(a), 'DATALENGTH(b)' FROM T", "SELECT MYDATALENGTH(a), 'DATALENGTH(b)' FROM T"},
        // passes unchanged: literals, identifiers, look-alikes, common table expressions
        {"SELECT 'WITH (NOLOCK)' FROM T", "SELECT 'WITH (NOLOCK)' FROM T"},
        {"SELECT 'it''s GETDATE()' , GETDATE()", "SELECT 'it''s GETDATE()' , CURRENT_TIMESTAMP"},
        {"SELECT \"WITH (READPAST)\" FROM T", "SELECT \"WITH (READPAST)\" FROM T"},
        {"SELECT MYGETDATE() FROM T", "SELECT MYGETDATE() FROM T"},
        {"WITH x AS (SELECT 1) SELECT * FROM x", "WITH x AS (SELECT 1) SELECT * FROM x"},
        {"SELECT 1 -- WITH (NOLOCK)\nFROM T", "SELECT 1 -- WITH (NOLOCK)\nFROM T"},
        {"SELECT 'unterminated WITH (NOLOCK)", "SELECT 'unterminated WITH (NOLOCK)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Rewriting works on code pieces only, so GETDATE() inside 'it''s GETDATE()' stays while
        // the one after the literal becomes CURRENT_TIMESTAMP.
        EXPECT_EQ(RewriteSql(QString::fromUtf8(c.in), DbEngine::PostgreSql), QString::fromUtf8(c.pg)) << c.in;
        // SQL Server receives every statement exactly as written
        EXPECT_EQ(RewriteSql(QString::fromUtf8(c.in), DbEngine::SqlServer), QString::fromUtf8(c.in)) << c.in;
    }
}

// Only a statement that cannot have changed anything is sent again after a loss on the way.
TEST(DbReadOnlySql, OnlyPlainReadsCount)
{
    const struct {
        const char* sql;
        // True only where sending the statement twice does no harm. Words inside literals and
        // bracketed identifiers do not count against it ('please delete', [Update]). Starting with
        // SELECT is not enough: INTO creates a table, nextval advances a sequence, FOR UPDATE
        // takes row locks, and a second statement or a DELETE inside WITH changes rows. An empty
        // statement counts as no read.
        bool reads;
    } cases[] = {
        {"SELECT ID FROM General WITH (NOLOCK) WHERE Name='please delete'", true},
        {"/* count */ (SELECT COUNT(*) FROM T)", true},
        {"WITH x AS (SELECT 1 AS a) SELECT a FROM x", true},
        {"SELECT [Update] FROM T", true},
        {"SELECT * INTO T2 FROM T", false},
        {"WITH d AS (DELETE FROM T RETURNING *) SELECT * FROM d", false},
        {"SELECT 1; DELETE FROM T", false},
        {"SELECT nextval('general_id_seq')", false},
        {"SELECT * FROM T FOR UPDATE", false},
        {"-- SELECT\nUPDATE T SET A=1", false},
        {"INSERT INTO T (A) SELECT 1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsReadOnlySql(QString::fromUtf8(c.sql)), c.reads) << c.sql;
}

} // namespace
