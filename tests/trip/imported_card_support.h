#pragma once
// Set-up shared by the tests that import a generated card through the import server's pipeline
// and then open it with the analysis program's code. The import side lives in its own file
// (imported_card_support.cpp) and this header names no server type, so that a test can include
// it together with the trip headers.
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/ScriptedDialogService.h"
#include "support/TestDb.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

// Imports the work folder through the server's pipeline, as the server does for a "read" request
// (verification and logger data name vehicle 101 and driver 201 in the request). The registered trips, and
// the progress records sent to the client ("I" last when the import succeeded).
std::vector<qint32> ImportWorkFolder(DbConnection& db, const QString& folder, int dataKind, QStringList& records);

// A fresh database with the generated card's vehicle (101, template 'STANDARD'), driver (201)
// and evaluation template, opened on `db`; the import reads the shared settings file, here an
// empty one in `settingsDir`. Asserts on failure.
void PrepareImportedCardDb(TestDb& tdb, DbConnection& db, const QTemporaryDir& settingsDir);
// Points the settings back after the test.
void ReleaseImportedCardSettings();

struct RecalcSettings;
// The analysis program's start-up reading over `db` (start-up flags, schema checks, LoadConfig),
// then the recalculation's view of it.
RecalcSettings ProgramRecalcSettings(DbConnection& db);

template <class Param>
class ImportedCardTest : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(PrepareImportedCardDb(tdb, db, settingsDir)); }
    void TearDown() override { ReleaseImportedCardSettings(); }

    QTemporaryDir settingsDir;
    TestDb tdb;
    DbConnection db;
    ScopedDialogService dialogs;
};

// The same, for tests that recalculate with the analysis program's configuration: that
// configuration is put back after the test, and the common folder is a private one (its
// "QUORBA.INI" holds the temporary-stop switch both programs read).
template <class Param>
class RecalcImportedCardTest : public ImportedCardTest<Param> {
protected:
    void SetUp() override
    {
        ImportedCardTest<Param>::SetUp();
        saved = TheConfig();
        SetCommonAppDataFolder(appData.path());
    }
    void TearDown() override
    {
        TheConfig() = saved;
        SetCommonAppDataFolder(TestDb::scratchDir());
        ImportedCardTest<Param>::TearDown();
    }

    QTemporaryDir appData;
    GlobalConfig saved;
};
