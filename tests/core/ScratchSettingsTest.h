#pragma once
// Fixture of the settings tests: the settings file, the program folder and the common
// application-data folder each in a scratch folder of their own, all pointed back when done.
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class ScratchSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZZ_SETTINGS_DIR", settings_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        SetProgramFolder(program_.path());
        SetCommonAppDataFolder(common_.path());
    }
    void TearDown() override
    {
        SetProgramFolder(QString());
        SetCommonAppDataFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    QTemporaryDir settings_, program_, common_;
};
