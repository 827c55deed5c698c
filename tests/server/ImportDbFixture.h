#pragma once
// Fixture of the tests that register imports in a real database: a fresh database and an open
// connection, the settings folder in scratch, the optional tables of roll calls, G-sensor bands
// and template history switched on, and the import arrays reset for that configuration.
#include "core/DbConnection.h"
#include "core/SettingsStore.h"
#include "server/DataIO.h"
#include "server/readers/ServerConfig.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

class ImportDbFixture : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    ServerConfig config;
    ReadRequest request;
    kvx::ImportArrays arrays;

    // Further settings of a test class, applied before the arrays are reset.
    virtual void Configure() {}

    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        SetCommonAppDataFolder(TestDb::scratchDir());
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
        config.HasTenko = true;
        config.HasGSensorAv = true;
        config.HasCriterionHistory = true;
        Configure();
        kvx::ResetImportArrays(arrays, config);
    }
};
