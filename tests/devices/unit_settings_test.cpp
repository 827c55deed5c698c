// Reading and writing the unit's alarm settings against simulated units, the read-back check,
// the pair rules, the boxes' ranges and the stored defaults.
#include "ToolTestSupport.h"

#include "devices/UnitSettings.h"
#include "fixtures/SimulatedGpsLogger.h"
#include "fixtures/SimulatedTankLogger.h"

#include <QFile>

using namespace tooltest;

namespace {

// Only the nine boxes come from the list; switches and the other fields keep the built-in
// defaults. A shorter list is allowed, because QList::value gives 0 past the end: eight numbers
// leave box 8, the dead zone, at "0".
UnitPageValues Page(const QList<int>& boxes)
{
    UnitPageValues p = BuiltInUnitDefaults();
    for (int i = 0; i < 9; ++i)
        p.Edit[i] = QString::number(boxes.value(i));
    return p;
}

// Links a simulated GPS logger before each test and records what the commands do to the page's
// controls. The hooks write into buttons and power, so a test can see whether the buttons or the
// power switch were left enabled.
class GpsUnitTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        ASSERT_TRUE(unit.LinkAs(devices));
        hooks.SetUnitButtonsEnabled = [this](bool on) { buttons = on; };
        hooks.SetPowerEnabled = [this](bool on) { power = on; };
    }
    QStringList Sent() const
    {
        QStringList s = unit.Journal();
        return s;
    }
    SimulatedGpsLogger unit;
    ToolCommandHooks hooks;
    bool buttons = true;
    bool power = true;
};

TEST_F(GpsUnitTest, ReadFillsThePage)
{
    // The list holds G sensor, buzzer and sleep, then boxes 0 to 7; power lock 0 and dead zone 20
    // are passed separately. The box values all differ from the built-in defaults, so a box that
    // was not filled would show up.
    unit.SetUnitSettings({1, 0, 1, 100, 3, 5, 200, 12, 4, 13, 5}, 0, 20);
    unit.SetDgps(1, 0);
    UnitSettingsCommands cmds(conv, hooks);
    UnitPageValues page = BuiltInUnitDefaults();
    ASSERT_TRUE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"取得完了しました。"});
    EXPECT_EQ(page.GSensor, 1);
    EXPECT_EQ(page.Buzzer, 0);
    EXPECT_EQ(page.Sleep, 1);
    EXPECT_EQ(page.Power, 0);
    EXPECT_EQ(QStringList(page.Edit.begin(), page.Edit.end()),
              (QStringList {"100", "3", "5", "200", "12", "4", "13", "5", "20"}));
    EXPECT_EQ(page.Volume, 0);
    EXPECT_EQ(page.DGPSSource, 1);
    EXPECT_EQ(page.DGPSMode, 0);
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
    // Reading stops the unit's regular output first, so the resume command has to be the last
    // thing sent, or the logger would stay quiet afterwards.
    EXPECT_EQ(unit.Journal().last(), kResume);
}

TEST_F(GpsUnitTest, VersionDecidesPowerLockAndDeadZone)
{
    struct Case {
        const char* release;
        const char* build;
        bool power;
        bool deadZone;
    };
    const Case cases[] = {
        {"AXN_1.50", "0000", false, false},   // below 0001
        {"AXN_1.50", "0100", true, false},
        {"AXN_9.99", "0000", true, true},     // unknown release: 9999
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.build);
        // Linking a fresh unit replaces the fixture's one and gives each case an empty journal, so
        // a query found there belongs to this case.
        SimulatedGpsLogger u;
        ASSERT_TRUE(u.LinkAs(devices));
        u.SetFirmware(QString::fromLatin1(k.release), QString::fromLatin1(k.build), QStringLiteral("LX-K7300V"));
        u.SetUnitSettings({0, 1, 1, 110, 2, 3, 300, 15, 2, 15, 2}, 1, 25);
        UnitSettingsCommands cmds(conv, hooks);
        UnitPageValues page = BuiltInUnitDefaults();
        ASSERT_TRUE(cmds.ReadUnitSettings(page));
        EXPECT_EQ(u.Journal().contains(QStringLiteral("PTSIK7300B,10,0")), k.power);
        EXPECT_EQ(u.Journal().contains(QStringLiteral("PTSIK7300B,G,0")), k.deadZone);
        EXPECT_EQ(power, k.power);
        EXPECT_EQ(page.PowerEnabled, k.power);
        EXPECT_EQ(page.Power, k.power ? 1 : 0);
        // The page starts with the default "15", so "0" shows that the read clears the dead zone
        // when the firmware has none, rather than leaving the old number on display.
        EXPECT_EQ(page.Edit[8], k.deadZone ? QStringLiteral("25") : QStringLiteral("0"));
    }
}

TEST_F(GpsUnitTest, OtherModelGetsOnlyStopModelQueryAndResume)
{
    unit.SetFirmware(QStringLiteral("AXN_1.50"), QStringLiteral("0103"), QStringLiteral("GT-31"));
    UnitSettingsCommands cmds(conv, hooks);
    UnitPageValues page = Page({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const UnitPageValues before = page;
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    // The model reply decides whether to go on. Nothing specific to the supported model may reach
    // another logger, yet the output that was stopped must still be resumed.
    EXPECT_EQ(unit.Journal(), (QStringList {kStop, "PMTK605", kResume}));
    EXPECT_FALSE(buttons);
    EXPECT_EQ(Messages(), QStringList {"接続ロガーはビープ音対応機種ではありません。\r\r接続ロガー = (GT-31)"});
    EXPECT_EQ(page.Edit, before.Edit);
    // A write stops at the same point, before any setting.
    EXPECT_FALSE(cmds.WriteUnitSettings(Page({100, 2, 3, 300, 15, 2, 15, 2, 15})));
    // The journal still holds the failed read, so this covers both calls.
    EXPECT_FALSE(unit.Journal().join(' ').contains(QStringLiteral("PTSIK7300B")));
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
}

TEST_F(GpsUnitTest, WriteIsReadBackInEveryMode)
{
    UnitSettingsCommands cmds(conv, hooks);
    // The numbers differ from each other where a mix-up is likely, and each switch is set
    // explicitly, so two swapped fields would be noticed in the snapshot.
    UnitPageValues page = Page({120, 3, 4, 250, 10, 3, 12, 4, 18});
    page.GSensor = 1;
    page.Buzzer = 0;
    page.Sleep = 0;
    page.Power = 0;
    page.DGPSSource = 0;
    page.DGPSMode = 0;
    ASSERT_TRUE(cmds.WriteUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"設定完了しました。"});
    const auto s = unit.Snapshot();
    // The unit keeps three switches followed by boxes 0 to 7. Power lock and dead zone are held
    // apart from this list and checked on their own.
    EXPECT_EQ(s.Unit, (QList<int> {1, 0, 0, 120, 3, 4, 250, 10, 3, 12, 4}));
    EXPECT_EQ(s.PowerLock, 0);
    EXPECT_EQ(s.DeadZone, 18);
    EXPECT_EQ(s.DGPSSource, 0);
    EXPECT_EQ(s.DGPSMode, 0);
    EXPECT_TRUE(s.NmeaOutput);
    // Normal mode reads the settings back too, but asks no record count.
    const QStringList j = unit.Journal();
    // The settings query appears at least twice because a write first reads the settings and,
    // after sending, reads them again to compare.
    EXPECT_GE(j.count(QStringLiteral("PTSIK7300B,0")), 2);
    EXPECT_FALSE(j.contains(QStringLiteral("PMTK182,2,10")));

    // All zeros pass the pair rules and are written as such.
    dialogs->entries.clear();
    ASSERT_TRUE(cmds.WriteUnitSettings(Page({0, 0, 0, 0, 0, 0, 0, 0, 0})));
    // Skips the three switches, leaving the eight boxes. A speed and its seconds may both be zero;
    // just one of them at zero is what the rules reject.
    EXPECT_EQ(unit.Snapshot().Unit.mid(3), (QList<int> {0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GpsUnitTest, ToolModeReportsRecordCountAndRetriesMalformedReplies)
{
    TheConfig().GpsToolMode = true;
    // 0x1A is 26, the record count that the closing message has to show.
    unit.SetLog(QByteArray(), 0, 0x1A);
    UnitSettingsCommands cmds(conv, hooks);
    const UnitPageValues page = Page({110, 2, 3, 300, 15, 2, 15, 2, 15});
    // The preliminary read takes one query; nine malformed answers after it still pass.
    unit.MalformSettingsReplies(9, 1);
    ASSERT_TRUE(cmds.WriteUnitSettings(page));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("設定完了しました。\r\rレコード数：26"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Information);

    dialogs->entries.clear();
    // One more bad reply than before makes the write fail. Nine are survived and ten are not, so
    // the settings are asked for at most ten times after the preliminary read.
    unit.MalformSettingsReplies(10, 1);
    EXPECT_FALSE(cmds.WriteUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"ビープ音設定値取得エラー"});
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
}

TEST_F(GpsUnitTest, ClippedValueIsNamedWithTheCriticalIcon)
{
    // The page sends 300 but the unit keeps 200. The set command itself goes through, so only the
    // comparison after reading back can find the difference, and the message must name that very
    // setting.
    unit.ClipValue(8, 200);   // idling seconds
    UnitSettingsCommands cmds(conv, hooks);
    EXPECT_FALSE(cmds.WriteUnitSettings(Page({110, 2, 3, 300, 15, 2, 15, 2, 15})));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("設定後照合エラー(アイドリング検知時間[秒])"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);
}

TEST_F(GpsUnitTest, BadInputEndsWithItsMessageAndTheOutputOn)
{
    UnitSettingsCommands cmds(conv, hooks);
    UnitPageValues page = BuiltInUnitDefaults();
    // Here the model query gets no usable answer, while the second half fails later, at the
    // settings query. Each stage has its own timeout message, which tells the two apart.
    unit.CorruptRepliesTo(QStringLiteral("PMTK605"));
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"GPSとの通信がタイムアウトしました"});
    EXPECT_TRUE(unit.Snapshot().NmeaOutput);

    dialogs->entries.clear();
    // A second unit is linked so that the corrupted model replies of the first do not end the read
    // too early; cmds is reused and talks to whichever unit is linked now.
    SimulatedGpsLogger other;
    ASSERT_TRUE(other.LinkAs(devices));
    const auto before = other.Snapshot().Unit;
    other.SilentFrom(QStringLiteral("PTSIK7300B,0"));
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"ロガーとの通信がタイムアウトしました"});
    EXPECT_EQ(other.Journal().last(), kResume);   // sent, though the silent unit ignores it
    EXPECT_EQ(other.Snapshot().Unit, before);
}

// Uses the base fixture, which links no unit here, and passes no hooks, so the commands must also
// work without them.
TEST_F(ToolTest, NoUnitSendsNothing)
{
    UnitSettingsCommands cmds(conv);
    UnitPageValues page = BuiltInUnitDefaults();
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    EXPECT_FALSE(cmds.WriteUnitSettings(page));
    // Kind 1 takes the tank logger's path, which has to end with the same message.
    TheConfig().GpsLoggerConfig.LoggerKind = 1;
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), (QStringList {kNotConnected, kNotConnected, kNotConnected}));
}

// Each pair is a speed and its seconds, and a rule breaks when exactly one of them is zero. The
// focus is the index of the box holding that zero, so the page can put the cursor there.
TEST(UnitPairRules, FirstBrokenRuleWinsWithItsFocus)
{
    ScopedDialogService dialogs;
    struct Case {
        QList<int> boxes;
        int kind;
        const char* message;   // nullptr: passes
        int focus;
    };
    // The same boxes 120 and 0 fail for kind 0 but pass for kind 1, where overspeed seconds may be
    // zero. The case with four zeros breaks a rule in each pair and must report just the first, at
    // box 0.
    const Case cases[] = {
        {{0, 2, 3, 300, 15, 2, 15, 2}, 0, "速度超過は、速度のみを0に設定することはできません。", 0},
        {{120, 0, 3, 300, 15, 2, 15, 2}, 0, "速度超過は、秒数のみを0に設定することはできません。", 1},
        {{120, 0, 3, 300, 15, 2, 15, 2}, 1, nullptr, -1},
        {{110, 2, 0, 300, 15, 2, 15, 2}, 0, "アイドリングは、速度のみを0に設定することはできません。", 2},
        {{110, 2, 3, 0, 15, 2, 15, 2}, 0, "アイドリングは、秒数のみを0に設定することはできません。", 3},
        {{110, 2, 3, 300, 15, 0, 15, 2}, 0, "急加速は、秒数のみを0に設定することはできません。", 5},
        {{110, 2, 3, 300, 0, 2, 15, 2}, 0, "急加速は、速度のみを0に設定することはできません。", 4},
        {{110, 2, 3, 300, 15, 2, 15, 0}, 0, "急減速は、秒数のみを0に設定することはできません。", 7},
        {{110, 2, 3, 300, 15, 2, 0, 2}, 0, "急減速は、速度のみを0に設定することはできません。", 6},
        {{0, 2, 0, 300, 0, 2, 0, 2}, 0, "速度超過は、速度のみを0に設定することはできません。", 0},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "passes");
        dialogs->entries.clear();
        // Starts at a value the check does not return, so a passing case has to write -1 itself.
        int focus = 99;
        const int result = CheckSettingPairs(Page(c.boxes), c.kind, &focus);
        EXPECT_EQ(result, c.message ? -1 : 0);
        EXPECT_EQ(focus, c.focus);
        EXPECT_EQ(dialogs->messages(), c.message ? QStringList {QString::fromUtf8(c.message)} : QStringList {});
    }
}

// The arguments are the logger kind, the box index and, for UnitBoxAccepts, the value. Limits
// depend on the kind: box 1 takes up to 600 for kind 0, but its tooltip for kind 1 ends at 99.
TEST(UnitBoxes, RangesFollowTheUnitsFields)
{
    EXPECT_FALSE(UnitBoxAccepts(0, 1, 700));
    EXPECT_TRUE(UnitBoxAccepts(0, 1, 600));
    EXPECT_FALSE(UnitBoxAccepts(1, 0, 0));
    EXPECT_FALSE(UnitBoxAccepts(1, 8, 0));
    EXPECT_FALSE(UnitBoxAccepts(1, 5, 100));
    EXPECT_FALSE(UnitBoxAccepts(1, 0, 256));
    EXPECT_TRUE(UnitBoxAccepts(1, 3, 999));
    EXPECT_EQ(UnitBoxToolTip(1, 0), QStringLiteral("速度超過 判定速度 (1～255km/h)"));
    EXPECT_EQ(UnitBoxToolTip(1, 1), QStringLiteral("速度超過 判定秒数 (0～99秒)"));
    EXPECT_EQ(UnitBoxToolTip(0, 5), QStringLiteral("急加速 判定秒数 (0～10秒)"));
}

// Runs the same command class against a simulated tank logger; LoggerKind 1 is what selects that
// protocol.
class TankUnitTest : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        TheConfig().GpsLoggerConfig.LoggerKind = 1;
        ASSERT_TRUE(unit.LinkAs(devices));
    }
    SimulatedTankLogger unit;
};

TEST_F(TankUnitTest, ReadShowsTheFixedSwitchesAndWriteSendsTheFields)
{
    UnitSettingsCommands cmds(conv);
    UnitPageValues page = BuiltInUnitDefaults();
    // Each of these five starts at a value other than the one expected after the read, so the test
    // proves that the read sets them.
    page.GSensor = 0;
    page.Sleep = 1;
    page.Power = 0;
    page.DGPSSource = 2;
    page.DGPSMode = 0;
    ASSERT_TRUE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"取得完了しました。"});
    EXPECT_EQ(page.GSensor, 1);
    EXPECT_EQ(page.Sleep, 0);
    EXPECT_EQ(page.Power, 1);
    EXPECT_FALSE(page.PowerEnabled);
    EXPECT_EQ(page.DGPSSource, 0);
    EXPECT_EQ(page.DGPSMode, 1);
    // The numbers are shown without the zero padding the unit uses, so "080" appears as "80".
    EXPECT_EQ(QStringList(page.Edit.begin(), page.Edit.end()),
              (QStringList {"80", "3", "5", "300", "15", "2", "15", "2", "15"}));
    EXPECT_EQ(conv.ModelName, QStringLiteral("TANK"));

    dialogs->entries.clear();
    // Overspeed seconds 0 beside speed 120 would be refused for a GPS logger, but is valid for
    // this kind.
    UnitPageValues w = Page({120, 0, 7, 450, 20, 9, 25, 99, 10});
    w.TankBuzzer = 0;
    w.TankMode = 1;
    ASSERT_TRUE(cmds.WriteUnitSettings(w));
    EXPECT_EQ(Messages(), QStringList {"設定完了しました。"});
    // For acceleration and deceleration the unit wants seconds before speed, the reverse of the
    // page: boxes 4 and 5 with 20 and 9 go out as "09", "20". Most fields are padded to two
    // digits, and the buzzer and mode come last as single digits.
    EXPECT_EQ(unit.Settings(), (QStringList {"120", "00", "07", "450", "09", "20", "99", "25", "10", "0", "1"}));
}

TEST_F(TankUnitTest, RefusedReplyAndShortSettings)
{
    UnitSettingsCommands cmds(conv);
    unit.SetSetReply(QStringLiteral("SET,NG,A"));
    EXPECT_FALSE(cmds.WriteUnitSettings(Page({110, 2, 3, 300, 15, 2, 15, 2, 15})));
    EXPECT_EQ(Messages(), QStringList {"送信エラーが発生しました。"});

    dialogs->entries.clear();
    // Three fields instead of eleven count as a transfer error, unlike the complete reply below,
    // whose refused value gives a different message.
    unit.SetSettings({"080", "03", "05"});
    UnitPageValues page = BuiltInUnitDefaults();
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"送受信エラーが発生しました。"});

    // A value the page refuses (dead zone 0) fails the read and leaves the page alone.
    dialogs->entries.clear();
    unit.SetSettings({"080", "03", "05", "300", "02", "15", "02", "15", "00", "1", "0"});
    const UnitPageValues before = page;
    EXPECT_FALSE(cmds.ReadUnitSettings(page));
    EXPECT_EQ(Messages(), QStringList {"ビープ音設定値取得エラー"});
    EXPECT_EQ(page.Edit, before.Edit);
}

TEST_F(ToolTest, DefaultsStoreClearAndFallBack)
{
    const UnitPageValues builtIn = BuiltInUnitDefaults();
    // With nothing stored yet, loading must fall back to the built-in values.
    UnitPageValues loaded = LoadDefaultUnitSettings(0);
    EXPECT_EQ(loaded.Edit, builtIn.Edit);
    EXPECT_EQ(QStringList(loaded.Edit.begin(), loaded.Edit.end()),
              (QStringList {"110", "2", "3", "300", "15", "2", "15", "2", "15"}));
    EXPECT_EQ(loaded.DGPSSource, 2);

    UnitPageValues page = Page({100, 5, 4, 200, 10, 3, 11, 4, 12});
    page.DGPSSource = 1;
    page.GSensor = 1;
    page.TankMode = 1;
    // Saving asks first. The answer no must leave the settings file without the key, which is why
    // the next check reads it with "none" as the fallback.
    dialogs->yesNoAnswers = {false};
    EXPECT_FALSE(SaveDefaultUnitSettings(page, 0));
    EXPECT_EQ(GetIniSetting("Vantelo", "LoggerSettings", "OverSpeed", "none"), QStringLiteral("none"));
    dialogs->yesNoAnswers = {true};
    ASSERT_TRUE(SaveDefaultUnitSettings(page, 0));
    EXPECT_EQ(GetIniSetting("Vantelo", "LoggerSettings", "DGPSSource", ""), QStringLiteral("1"));
    // Saving for kind 0 still writes the tank keys, so one stored set serves both kinds.
    const char* keys[] = {"GSensor",  "Buzzer",  "Sleep",    "Power",   "OverSpeed", "OverTime",
                          "IdlingSpeed", "IdlingTime", "AccSpeed", "AccTime", "DecSpeed", "DecTime",
                          "DeadZone", "Volume",  "DGPSSource", "DGPSMode", "TankMode", "TankBuzzer"};
    for (const char* k : keys)
        EXPECT_NE(GetIniSetting("Vantelo", "LoggerSettings", k, "none"), QStringLiteral("none")) << k;
    loaded = LoadDefaultUnitSettings(0);
    EXPECT_EQ(loaded.Edit, page.Edit);
    EXPECT_EQ(loaded.DGPSSource, 1);
    EXPECT_EQ(loaded.GSensor, 1);
    EXPECT_EQ(loaded.TankMode, 1);

    // A value its control refuses, or no number, loads the built-in default.
    SaveIniSetting("Vantelo", "LoggerSettings", "OverTime", QStringLiteral("700"));
    // Each value is judged alone: 700 exceeds the limit of 600 and "abc" is no number, so these
    // boxes return to "2" and "3", while the valid 100 in box 0 is still used.
    SaveIniSetting("Vantelo", "LoggerSettings", "IdlingSpeed", QStringLiteral("abc"));
    SaveIniSetting("Vantelo", "LoggerSettings", "Buzzer", QStringLiteral("2"));
    loaded = LoadDefaultUnitSettings(0);
    EXPECT_EQ(loaded.Edit[1], QStringLiteral("2"));
    EXPECT_EQ(loaded.Edit[2], QStringLiteral("3"));
    EXPECT_EQ(loaded.Buzzer, 1);
    EXPECT_EQ(LoadDefaultUnitSettings(1).Edit[0], QStringLiteral("100"));   // tank box 0 takes 100

    // Clearing empties the values but keeps the keys, so loading has to treat an empty value like
    // a missing one and return the built-in default.
    ClearDefaultUnitSettings();
    QFile ini(SettingsFilePath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString file = QString::fromLatin1(ini.readAll());
    loaded = LoadDefaultUnitSettings(0);
    EXPECT_EQ(loaded.Edit, builtIn.Edit);
    // Looks at the raw text of the file to prove that each key is still there with nothing after
    // the equals sign, whichever line ending was written.
    for (const char* k : keys)
        EXPECT_TRUE(file.contains(QString::fromLatin1(k) + QStringLiteral("=\n"))
                    || file.contains(QString::fromLatin1(k) + QStringLiteral("=\r\n")))
            << k;
}

} // namespace
