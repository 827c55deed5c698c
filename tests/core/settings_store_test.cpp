// The settings store: where values live in the file, defaults, stale drive paths, the
// write test, the migration marks and the five reading rules.
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The variable must be set before InitSettingsLocation, which takes the folder from it.
        // The user name is fixed afterwards, so that section names do not depend on who runs the
        // test.
        qputenv("ZZ_SETTINGS_DIR", dir_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        TheConfig().SettingsLocation.WindowsUser = QStringLiteral("taro");
    }
    // The environment and the config are shared by the whole process, so both are put back for the
    // tests that follow.
    void TearDown() override { qunsetenv("ZZ_SETTINGS_DIR"); TheConfig().SettingsLocation = {}; }

    // Reads the file directly, so a test sees the real section and key names and not what
    // GetIniSetting makes of them.
    IniFile file() const { return IniFile(SettingsFilePath()); }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(SettingsStoreTest, MissingOrEmptyValuesGiveTheDefaultAsText)
{
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "DBPort", 18500), "18500");
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "DBREAD", true), "True");
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "DSN"), "");
    ASSERT_TRUE(ClearIniSetting("Vantelo", "Login", "DBPort"));
    EXPECT_EQ(file().value("AllUser\\Vantelo\\Login", "DBPort"), QString());   // key stays, empty
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "DBPort", 18500), "18500");
    SaveIniSetting("Vantelo", "Login", "MainFull", false);
    SaveIniSetting("Vantelo", "Login", "Ratio", 1.5);
    // A stored False has to win over the default True, since it is a value and not an empty one.
    EXPECT_EQ(GetIniSetting("Vantelo", "Login", "MainFull", true), "False");
    // The value is found although program, section and key are written in another letter case than
    // when saved.
    EXPECT_EQ(GetIniSetting("vantelo", "LOGIN", "ratio"), "1.5");
}

TEST_F(SettingsStoreTest, PerUserFolderKeysLiveUnderTheUsersSection)
{
    struct Case { const char* app; const char* section; const char* key; bool perUser; };
    // Program, section and key are matched together and by letter case: CSV of Vantelo belongs to
    // the user, csv of Vantelo and CSV of Gavrel to AllUser.
    const Case cases[] = {
        {"Vantelo", "BkUp", "DIR", true},        {"Vantelo", "Consulting", "DIR", true},
        {"Vantelo", "CSV", "DIR", true},         {"Vantelo", "DB", "DIR", true},
        {"Vantelo", "DB", "DIRex", true},        {"Vantelo", "FindSettings", "KairiOutPath", true},
        {"Vantelo", "Image", "DIR", false},      {"Gavrel", "CSV", "DIR", false},
        {"Vantelo", "csv", "DIR", false},        {"Vantelo", "Login", "DSN", false},
    };
    for (const Case& c : cases) {
        // The value starts with a slash and not a drive letter, so the drive-path rule does not
        // empty it on reading.
        const QString value = QStringLiteral("/data/%1").arg(c.key);
        ASSERT_TRUE(SaveIniSetting(c.app, c.section, c.key, value));
        const QString user = c.perUser ? QStringLiteral("taro") : QStringLiteral("AllUser");
        EXPECT_EQ(file().value(user + "\\" + c.app + "\\" + c.section, c.key), value)
            << c.app << "/" << c.section << "/" << c.key;
        EXPECT_EQ(GetIniSetting(c.app, c.section, c.key), value);
    }
    // Without a user name the per-user section starts with the backslash.
    TheConfig().SettingsLocation.WindowsUser.clear();
    SaveIniSetting("Vantelo", "CSV", "DIR", "/nobody");
    EXPECT_EQ(file().value("\\Vantelo\\CSV", "DIR"), QStringLiteral("/nobody"));
}

TEST_F(SettingsStoreTest, DrivePathsReadAsEmptyOrMyDocuments)
{
    struct Case { const char* section; const char* stored; QString want; };
    const Case cases[] = {
        {"BkUp", "C:\\Backup\\", MyDocumentsFolder()},
        {"CSV", "C:\\Backup\\", QString()},
        {"CSV", "A:\\floppy", QString()},
        {"CSV", "a:\\floppy", QStringLiteral("a:\\floppy")},   // never tested by the system
        {"CSV", "\\\\server\\share", QStringLiteral("\\\\server\\share")},
        {"Login", "D:\\x", QString()},                          // any setting, not only folders
        {"CSV", "/tmp", QStringLiteral("/tmp")},
    };
    for (const Case& c : cases) {
        SaveIniSetting("Vantelo", c.section, "DIR", QString::fromLatin1(c.stored));
        EXPECT_EQ(GetIniSetting("Vantelo", c.section, "DIR"), c.want) << c.section << " " << c.stored;
    }
}

TEST_F(SettingsStoreTest, WriteTestPassesHereAndFailsWhereNothingCanBeWritten)
{
    EXPECT_TRUE(SettingsWriteTest());
    EXPECT_EQ(file().value("AllUser\\Vantelo\\Login", "TEST"), QString());

    // A plain file stands where the settings folder would have to be made. No folder can be
    // created beneath a file, so writing fails even for a user with full rights.
    QFile blocker(dir_.filePath("plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("ZZ_SETTINGS_DIR", (blocker.fileName() + "/settings").toUtf8());
    EXPECT_FALSE(InitSettingsLocation());
    EXPECT_FALSE(SettingsWriteTest());
    EXPECT_TRUE(SettingsWriteTestMessage().startsWith(QStringLiteral("ロダミナの設定書込み権限がありません。\r\r")));
}

TEST_F(SettingsStoreTest, MigrationOnlyMarksTheFileAndRunsOnce)
{
    EXPECT_FALSE(IsSettingsFile(SettingsFilePath()));
    EXPECT_FALSE(IsSettingMigrated());
    MigrateRegistrySettings();
    EXPECT_TRUE(IsSettingMigrated());
    // Section names are built as user, backslash, program, backslash, section. With program and
    // section empty, AllUser and two backslashes remain, written as four in the source.
    EXPECT_EQ(file().value("AllUser\\\\", "CopyFlg"), QStringLiteral("1"));
    EXPECT_EQ(file().value("Config", "ZozevuzevaZar"), QStringLiteral("True"));
    EXPECT_TRUE(IsSettingsFile(SettingsFilePath()));

    // Any non-empty mark counts; an empty one does not.
    IniFile other(dir_.filePath("other.ini"));
    other.write("Config", "ZozevuzevaZar", "False");
    EXPECT_TRUE(IsSettingsFile(other.path()));
    other.write("Config", "ZozevuzevaZar", "");
    EXPECT_FALSE(IsSettingsFile(other.path()));
    EXPECT_FALSE(IsSettingsFile(dir_.filePath("missing.ini")));
}

TEST(SettingsReadingRules, NumberTakesTheLeadingNumberRoundedToEven)
{
    struct Case { const char* text; std::optional<qint64> want; };
    // Text without a number counts as 0 and not as a failure; only 40000, above 32767, gives
    // nullopt. Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. &H marks hexadecimal, so
    // &H10 is 16.
    const Case cases[] = {
        {"12", 12}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"  7 ", 7}, {"2.5", 2}, {"3.5", 4},
        {"-2.5", -2}, {"1e3", 1000}, {"&H10", 16}, {"-1", -1}, {"40000", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumberRule(c.text, -32768, 32767), c.want) << c.text;
}

TEST(SettingsReadingRules, BooleanAndIntegerTextRejectWhatIsNotTheirs)
{
    struct BoolCase { const char* text; std::optional<bool> want; };
    // The whole text has to be a boolean word or a number, non-zero being true. 12abc, which the
    // number rule reads as 12, is refused here.
    const BoolCase bools[] = {
        {"True", true}, {"fAlSe", false}, {"1", true}, {"0", false}, {"-1", true}, {"0.0", false},
        {"yes", std::nullopt}, {"12abc", std::nullopt}, {"", std::nullopt},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(ParseBooleanText(c.text), c.want) << c.text;

    struct IntCase { const char* text; std::optional<qint64> want; };
    // Halves again go to even, 0.5 to 0 and 1.5 to 2, but trailing letters and empty text are
    // refused. 255 is the last value in range, so 256 gives nullopt.
    const IntCase ints[] = {
        {"42", 42}, {" 42 ", 42}, {"0.5", 0}, {"1.5", 2}, {"12abc", std::nullopt},
        {"", std::nullopt}, {"True", std::nullopt}, {"256", std::nullopt}, {"255", 255},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(ParseIntegerText(c.text, 0, 255), c.want) << c.text;

    // The cut at the null character drops junk, and the blanks are trimmed after it; trimming
    // first would leave the blank behind dir.
    EXPECT_EQ(CutAndTrim(QStringLiteral("  dir ") + QChar(0) + "junk"), "dir");
}

TEST_F(SettingsStoreTest, RuleReadersFallBackToTheDefaultOnBadValues)
{
    SaveIniSetting("Vantelo", "T", "bool", "maybe");
    SaveIniSetting("Vantelo", "T", "int", "x1");
    SaveIniSetting("Vantelo", "T", "big", "70000");
    SaveIniSetting("Vantelo", "T", "flag", "2abc");
    SaveIniSetting("Vantelo", "T", "text", "  padded  ");
    EXPECT_TRUE(IniBoolText("Vantelo", "T", "bool", true));
    EXPECT_EQ(IniIntegerText("Vantelo", "T", "int", 500), 500);
    EXPECT_EQ(IniNumber("Vantelo", "T", "big", 18500, -32768, 32767), 18500);
    // The leading number decides: 2abc gives 2, which is non-zero and so true, although the
    // default is false.
    EXPECT_TRUE(IniFlag("Vantelo", "T", "flag", false));
    EXPECT_FALSE(IniFlag("Vantelo", "T", "missing", false));
    EXPECT_EQ(IniText("Vantelo", "T", "text"), "padded");
}
