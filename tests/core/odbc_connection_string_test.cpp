// Connection strings as the program writes them, as Qt's ODBC driver keeps them, and as the
// database administration reads them back.
#include "core/DatabaseServices.h"
#include "core/LoginInfo.h"
#include "core/OdbcConnectionString.h"

#include <gtest/gtest.h>

namespace {

TEST(DbConnectionString, QuotingAndDsnPrefix)
{
    EXPECT_EQ(QuoteOdbcValue(QStringLiteral("secret")), QStringLiteral("secret"));
    EXPECT_EQ(QuoteOdbcValue(QStringLiteral("a;b")), QStringLiteral("{a;b}"));
    EXPECT_EQ(QuoteOdbcValue(QStringLiteral("x}y;")), QStringLiteral("{x}}y;}"));
    EXPECT_EQ(QuoteOdbcValue(QString()), QString());

    EXPECT_EQ(QodbcDatabaseName(QStringLiteral("DSN=zz;UID=u;PWD=;Database=d;")), QStringLiteral("zz;UID=u;PWD=;Database=d;"));
    const QString withDriver = QStringLiteral("Driver={SQL Server};Server=tcp:h,1433;UID=u;PWD=p;Database=d;");
    EXPECT_EQ(QodbcDatabaseName(withDriver), withDriver);
}

// What the program writes reads back value for value, whether the string is read as written or
// as Qt's driver keeps it (the data source first, without its key).
TEST(DbConnectionString, ParsedBackAsWritten)
{
    const struct {
        const char *dsn, *uid, *pwd, *dbn;
    } cases[] = {
        {"zizodazuda", "zz", "", "ops"},
        {"zizodazuda", "zz", "a;b}c{d", "ops"},
        {"ZZ (PostgreSQL)", "x=y", " pad ", "db;1"},
        {"{braced}", "u", "}", ""},
        {"データ", "運行", "パス;ワード", "運行DB"},
    };
    for (const auto& c : cases) {
        LoginInfo login;
        login.DSN = QString::fromUtf8(c.dsn);
        login.UID = QString::fromUtf8(c.uid);
        login.PWD = QString::fromUtf8(c.pwd);
        login.DBN = QString::fromUtf8(c.dbn);
        const QString written = BuildConnectionString(login, false);
        for (const QString& s : {written, QodbcDatabaseName(written)}) {
            const QHash<QString, QString> a = ParseOdbcConnectionString(s);
            EXPECT_EQ(a.value(QStringLiteral("dsn")).toStdString(), login.DSN.toStdString()) << s.toStdString();
            EXPECT_EQ(a.value(QStringLiteral("uid")).toStdString(), login.UID.toStdString()) << s.toStdString();
            EXPECT_EQ(a.value(QStringLiteral("pwd")).toStdString(), login.PWD.toStdString()) << s.toStdString();
            EXPECT_EQ(a.value(QStringLiteral("database")).toStdString(), login.DBN.toStdString()) << s.toStdString();
        }
        const QHash<QString, QString> hosted = ParseOdbcConnectionString(BuildConnectionString(login, true));
        EXPECT_EQ(hosted.value(QStringLiteral("driver")), QStringLiteral("SQL Server"));
        EXPECT_EQ(hosted.value(QStringLiteral("server")).toStdString(), login.DSN.toStdString());
        EXPECT_EQ(hosted.value(QStringLiteral("pwd")).toStdString(), login.PWD.toStdString());
        EXPECT_FALSE(hosted.contains(QStringLiteral("dsn")));
    }
    // The first occurrence of a key holds, as ODBC takes it.
    EXPECT_EQ(ParseOdbcConnectionString(QStringLiteral("DSN=a;Port=1;PORT=2")).value(QStringLiteral("port")),
              QStringLiteral("1"));
}

} // namespace
