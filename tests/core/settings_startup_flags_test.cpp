// Start-up flags from the program folder, the related product's INI file and the settings;
// the database login from the settings or the hosted-server file; the descrambling.
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ScratchSettingsTest.h"
#include "core/StartupFlags.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The hosted-server file's scrambling: character k (from 1) as three digits of code + k.
QString scramble(const QString& text)
{
    QString out;
    // The shift is i + 1 because positions count from 1: in "db1" the d is 100 + 1 = 101, the b 98
    // + 2 = 100 and the 1 is 49 + 3 = 52, giving 101100052. The remainder by 256 keeps each group
    // at three digits, so a character code above 255 would be lost.
    for (qsizetype i = 0; i < text.size(); ++i)
        out += QStringLiteral("%1").arg((text[i].unicode() + i + 1) % 256, 3, 10, QLatin1Char('0'));
    return out;
}

void touch(const QString& path)
{
    // Opening for writing creates the file and leaves it empty, so the tests see the effect of a
    // marker's presence alone.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

class StartupFlagsTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        config_ = GlobalConfig{};
    }
    GlobalConfig config_;
};

} // namespace

TEST(DescrambleIniValue, ReversesThePositionShiftWithWrapAndShortLastGroup)
{
    struct Case { const char* in; QString want; };
    // Groups are cut from the left and lose their position after conversion: the last group of
    // 10110052 gives 52 - 3 = 49, the character 1, and that of 1011005 gives 5 - 3 = 2. In abc101
    // the unreadable group still takes position 1, so the next gives 101 - 2 = 99.
    const Case cases[] = {
        {"", QString()},
        {"101100052", QStringLiteral("db1")},
        {"10110052", QStringLiteral("db1")},            // last group of two digits
        {"1011005", QString("db") + QChar(2)},          // last group of one digit
        {"000", QString(QChar(255))},                   // 0 - 1 wraps to 255
        {"300", QStringLiteral("+")},                   // 299 wraps to 43
        {"abc101", QString(QChar(255)) + QChar(99)},    // no digits count as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescrambleIniValue(QString::fromLatin1(c.in)), c.want) << c.in;
    EXPECT_EQ(DescrambleIniValue(scramble(QStringLiteral("sql.example.jp"))), QStringLiteral("sql.example.jp"));
}

TEST_F(StartupFlagsTest, NothingPresentGivesTheDefaults)
{
    LoadStartupFlags(config_);
    EXPECT_FALSE(config_.HouseScaleOn);
    EXPECT_FALSE(config_.LoggerDllSwitches.LoggerDllPresent);
    EXPECT_FALSE(config_.HostedServerMode);
    EXPECT_TRUE(config_.RouteClickFlag);
    EXPECT_FALSE(config_.UseTemporarilyStop);
    EXPECT_EQ(config_.BBMode, 0);
    EXPECT_FALSE(config_.BusinessBikeMode);
    const auto& ts = config_.TemporarilyStopConfig;
    // The parentheses around each array keep the commas inside it from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<int, 5>{ts.StopTime, ts.StopCont, ts.StopSpeed, ts.Radius, ts.Angle}),
              (std::array<int, 5>{2, 0, 0, 30, 20}));

    LoadLoginSettings(config_);
    EXPECT_EQ(config_.LoginInfo.ViewLogon, 1);
    EXPECT_EQ(config_.LoginInfo.DBEngine, 0);
    EXPECT_TRUE(config_.LoginInfo.DSN.isEmpty());
}

TEST_F(StartupFlagsTest, MarkersRelatedProductAndSettingsAreRead)
{
    touch(program_.filePath("DEBUGMAP.txt"));
    touch(program_.filePath("DebugLoggerBin.txt"));
    touch(program_.filePath("LoggerSerial.dll"));
    // The folder is made first, since the INI file is to be written inside it.
    ASSERT_TRUE(QDir(common_.path()).mkpath("QUORBA"));
    IniFile quorba(common_.filePath("QUORBA/QUORBA.INI"));
    quorba.write("Install", "UseTemporarilyStop", "1");
    quorba.write("Install", "BBMode", "2");
    SaveIniSetting("Vantelo", "10k", "10kSW", 1);
    SaveIniSetting("Vantelo", "TemporarilyStop", "StopTime", "abc");   // not a number: default
    SaveIniSetting("Vantelo", "TemporarilyStop", "Radius", "50");

    LoadStartupFlags(config_);
    EXPECT_TRUE(config_.HouseScaleOn);
    EXPECT_TRUE(config_.LoggerDllSwitches.DumpLoggerBin);
    EXPECT_FALSE(config_.WebMapLink);
    EXPECT_TRUE(config_.LoggerDllSwitches.LoggerDllPresent);
    // Presence and use are separate flags: the DLL file alone sets LoggerDllPresent and leaves
    // UseLoggerDll off.
    EXPECT_FALSE(config_.LoggerDllSwitches.UseLoggerDll);
    EXPECT_TRUE(config_.UseTemporarilyStop);
    EXPECT_EQ(config_.BBMode, 2);
    EXPECT_TRUE(config_.BusinessBikeMode);
    EXPECT_EQ(config_.TemporarilyStopConfig.StopTime, 2);
    EXPECT_EQ(config_.TemporarilyStopConfig.Radius, 50);
}

TEST_F(StartupFlagsTest, LoginComesFromTheSettingsOrTheHostedServerFile)
{
    SaveIniSetting("Vantelo", "Login", "DSN", "zizodazuda");
    SaveIniSetting("Vantelo", "Login", "DBN", "fleet");
    SaveIniSetting("Vantelo", "Login", "UID", "zz");
    SaveIniSetting("Vantelo", "Login", "DBEngine", "1");
    SaveIniSetting("Vantelo", "Login", "ViewLogon", "0");
    // This call comes first because it sets HostedServerMode, which decides where the login is
    // read from. Without the hosted-server file the settings supply it.
    LoadStartupFlags(config_);
    LoadLoginSettings(config_);
    EXPECT_EQ(config_.LoginInfo.DSN, "zizodazuda");
    EXPECT_EQ(config_.LoginInfo.DBN, "fleet");
    EXPECT_EQ(config_.LoginInfo.UID, "zz");
    EXPECT_EQ(config_.LoginInfo.DBEngine, 1);
    EXPECT_EQ(config_.LoginInfo.ViewLogon, 0);

    SaveIniSetting("Vantelo", "Login", "ViewLogon", "300");   // beyond a byte: the dialog shows
    // The load before left ViewLogon at 0, so the 1 shows that the value is set again and not just
    // left alone.
    LoadLoginSettings(config_);
    EXPECT_EQ(config_.LoginInfo.ViewLogon, 1);

    struct Case { const char* port; const char* dsn; };
    // Only a port that is a number other than 0 is added after a comma. With 0, an empty text or
    // x1 the address stands alone.
    const Case cases[] = {{"1433", "tcp:db.example,1433"}, {"0", "tcp:db.example"}, {"", "tcp:db.example"},
                          {"x1", "tcp:db.example"}};
    for (const Case& c : cases) {
        // The same three keys are overwritten each round while the settings saved above stay in
        // place, so the results show which source wins: DBN goes from fleet to ops and DBEngine
        // from 1 to 0, while UID, not written to this file, stays zz.
        IniFile hosted(program_.filePath("MIRELKAsv.ini"));
        hosted.write("Data", "Data01", scramble("db.example"));
        hosted.write("Data", "Data02", scramble(QString::fromLatin1(c.port)));
        hosted.write("Data", "Data03", scramble("ops"));
        LoadStartupFlags(config_);
        ASSERT_TRUE(config_.HostedServerMode);
        LoadLoginSettings(config_);
        EXPECT_EQ(config_.LoginInfo.DSN, QString::fromLatin1(c.dsn)) << c.port;
        EXPECT_EQ(config_.LoginInfo.DBEngine, 0);
        EXPECT_EQ(config_.LoginInfo.DBN, "ops");   // a bad port does not lose the rest
        EXPECT_EQ(config_.LoginInfo.UID, "zz");
    }
}
