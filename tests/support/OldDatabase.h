#pragma once
// A test database as an installation made before this system's additions has it: without the
// unique keys of the shared rows (the month calendars, the working days, the month costs) and
// without OpData.Holes. And a login of the office's clerk, who may read and write every row but
// may not change a table.
#include "core/DbConnection.h"
#include "core/ValueConverters.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

inline void MakeOldDatabase(DbConnection& db)
{
    for (const char* sql : {"DROP INDEX ux_truckcostjisseki_vehicleid_vdate", "DROP INDEX ux_workingmng_belongid_driverid_workdate",
                            "DROP INDEX ux_truckcalendar_id_years", "DROP INDEX ux_drvcalendar_id_years",
                            "ALTER TABLE OpData DROP COLUMN Holes"})
        ASSERT_TRUE(db.execute(QString::fromLatin1(sql))) << sql << ": " << db.lastError().toStdString();
}

// A fresh test database made old, opened by its owner.
class OldDatabaseFixture : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_NO_FATAL_FAILURE(MakeOldDatabase(db));
    }

    static void Exec(DbConnection& c, const QString& sql)
    {
        ASSERT_TRUE(c.execute(sql)) << sql.toStdString() << ": " << c.lastError().toStdString();
    }
    void Exec(const QString& sql) { Exec(db, sql); }

    // The rows the query reads, their values joined by '|' and the rows by '/'.
    QString Text(const QString& sql)
    {
        QStringList rows;
        DbReader r = db.query(sql);
        EXPECT_TRUE(r.ok()) << sql.toStdString() << ": " << r.error().toStdString();
        while (r.next()) {
            QStringList values;
            for (int c = 0; c < r.columnCount(); ++c)
                values << NzText(r.value(c));
            rows << values.join(u'|');
        }
        return rows.join(u'/');
    }
};

// A role of the cluster for one test database, dropped with the object.
class ClerkRole {
public:
    ClerkRole(const TestDb& tdb, DbConnection& owner) : tdb_(tdb), owner_(owner), name_(tdb.name() + QStringLiteral("_clerk")) {}
    ~ClerkRole()
    {
        if (!created_)
            return;
        owner_.execute(QStringLiteral("DROP OWNED BY ") + name_);
        TestDb::admin(QStringLiteral("DROP ROLE IF EXISTS ") + name_);
    }
    ClerkRole(const ClerkRole&) = delete;
    ClerkRole& operator=(const ClerkRole&) = delete;

    void create()
    {
        QString error;
        ASSERT_TRUE(TestDb::admin(QStringLiteral("CREATE ROLE ") + name_ + QStringLiteral(" LOGIN"), &error))
            << error.toStdString();
        created_ = true;
        for (const QString& sql : {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "),
                                   QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO ")})
            ASSERT_TRUE(owner_.execute(sql + name_)) << owner_.lastError().toStdString();
    }
    const QString& name() const { return name_; }
    QString connectionString() const
    {
        return QStringLiteral("DSN=%1;UID=%2;PWD=;Database=%3;").arg(TestDb::dsn(), name_, tdb_.name());
    }

private:
    const TestDb& tdb_;
    DbConnection& owner_;
    QString name_;
    bool created_ = false;
};
