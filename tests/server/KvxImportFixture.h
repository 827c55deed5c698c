#pragma once
// Fixture of the tests that send generated cards and logs to the real import server: a fresh
// database with their vehicle (101, truck number 7) and driver (201) and an open connection to
// read the registered rows back.
#include "core/DbConnection.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

class KvxImportFixture : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber) VALUES (101, 7, ?)"),
                               {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
    }
};
