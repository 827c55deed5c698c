// The test harness gives each test its own database on the private cluster.
#include "support/TestDb.h"
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

TEST(TestHarness, EachTestGetsItsOwnDatabase)
{
    TestDb a, b;
    ZZ_REQUIRE_TEST_DB(a);
    ZZ_REQUIRE_TEST_DB(b);
    EXPECT_NE(a.name(), b.name());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("harness"));
        db.setDatabaseName(a.connectionString().mid(4)); // Qt adds "DSN=" itself
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT current_database()")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), a.name());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("harness"));
}
