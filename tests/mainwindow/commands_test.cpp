// The main window's commands: the table of forms opened by name, the route map command with
// its messages and check marks, the drive-recorder player, and the support-sheet unpacking of a
// real password-protected 7z archive.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/FrmColorSample.h"
#include "core/ArchiveWrappers.h"
#include "coregui/ScriptedDialogService.h"
#include "core/DvrPlayer.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainScreen.h"
#include "open_route_map_standin.h"
#include "platform/Processes.h"
#include "trip/TripData.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QLabel>

namespace {

// The commands work on global state: configuration, open trip, window registry and player folder.
// The fixture resets these around each test, and the tests press actions or call commands on a
// real main window while the scripted dialog service records what would be shown and supplies the
// answers.
class CommandsTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        WindowRegistry::Reset();
        screen_ = std::make_unique<MainScreen>();
    }
    // The window is destroyed before the registry and trip it uses are emptied. The player folder
    // is set outside the window, so it has to be cleared here or it would stay for the next test.
    void TearDown() override
    {
        screen_.reset();
        WindowRegistry::Reset();
        SetDvrPlayerFolder(QString());
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }
    // A trip on 2023/04/01 with its first driver in the list and the cursor at 13:05:09.
    void OpenTrip()
    {
        TripRecords& t = TheTrip();
        t.General.ID = 5;
        t.General.StartTime = QDateTime(QDate(2023, 4, 1), QTime(9, 0));
        t.General.Drivers[0].DriverID = 201;
        t.General.CurrentPage = 1;
        // Pages count from 1: entry 0 is only a filler, and entry 1 is the page that CurrentPage
        // names. Its start supplies the date that the commands join to a clock text from the
        // window.
        t.OpDataPages.resize(2);
        t.OpDataPages[1].PageStart = t.General.StartTime;
        // The item's data is the driver's number, the same 201 as in the trip. The player's
        // argument needs both the number and the name shown.
        screen_->findChild<QComboBox*>(QStringLiteral("lstDriver"))->addItem(QStringLiteral("運転 太郎"), 201);
        screen_->findChild<QLabel*>(QStringLiteral("CurTime"))->setText(QStringLiteral("13:05:09"));
    }

    // Declared before the window and so destroyed after it, which keeps a command from meeting a
    // real dialog while the window is alive.
    ScopedDialogService dialogs_;
    std::unique_ptr<MainScreen> screen_;
};

// A stand-in player: writes its argument and working folder, then waits to be ended.
QString WritePlayer(const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Only $1 is written, so the test also proves that the whole text arrives as a single
    // argument. Lines are appended, which lets the starts be counted. `exec` replaces the shell by
    // sleep under the same process id; without it, ending the player could leave the sleep
    // running.
    f.write(QStringLiteral("#!/bin/sh\necho \"$1|$(pwd)\" >> \"%1/started.txt\"\nexec sleep 60\n").arg(folder).toUtf8());
    f.close();
    // A file written by QFile is not executable by itself, and the start would fail without this
    // right.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// A started process has not necessarily written its line yet, so the file is read again every 20
// ms for up to 10 seconds. It may not exist in the first rounds. When the time runs out the lines
// found so far are returned, and the caller's check of their number reports the failure.
QStringList StartedLines(const QString& folder, int atLeast)
{
    QDeadlineTimer deadline(10000);
    QStringList lines;
    while (!deadline.hasExpired()) {
        QFile f(QDir(folder).filePath(QStringLiteral("started.txt")));
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() >= atLeast)
            break;
        QThread::msleep(20);
    }
    return lines;
}

TEST_F(CommandsTest, PlayerStartsAtTheCursorTimeAndOneAtATime)
{
    QTemporaryDir folder;
    // Found without regard to case and extension.
    WritePlayer(folder.path(), QStringLiteral("ziredividododazi.sh"));
    SetDvrPlayerFolder(folder.path());
    OpenTrip();
    // The shell may report its folder with symbolic links resolved, so the expected path is
    // brought to the same form.
    const QString here = QDir(folder.path()).canonicalPath();

    // "pickTime" is a keyword, not a time: the command takes the date from the shown page and the
    // clock from the CurTime label, which gives 2023/04/01 13:05:09.
    screen_->ExecPlayer(QStringLiteral("pickTime"));
    ASSERT_NE(screen_->PlayerProcess(), nullptr);
    ASSERT_TRUE(screen_->PlayerProcess()->waitForStarted(5000));
    // The id is kept now because PlayerProcess() returns the new process after the next start, and
    // the old one must still be checked then.
    const qint64 first = screen_->PlayerProcess()->processId();
    QStringList lines = StartedLines(folder.path(), 1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("201,運転 太郎,2023/04/01 13:05:09|") + here);

    // The menu entry runs the same with the cursor's time; the first player is ended.
    screen_->findChild<QLabel*>(QStringLiteral("CurTime"))->setText(QStringLiteral("08:00:00"));
    // Triggering a disabled action does nothing, so the entry is enabled by hand for this trip
    // that was never really loaded.
    screen_->findChild<QAction*>(QStringLiteral("menViewData_6"))->setEnabled(true);
    screen_->findChild<QAction*>(QStringLiteral("menViewData_6"))->trigger();
    ASSERT_NE(screen_->PlayerProcess(), nullptr);
    ASSERT_TRUE(screen_->PlayerProcess()->waitForStarted(5000));
    // Both players write to the same file, so the second start has to add a second line to the
    // first.
    lines = StartedLines(folder.path(), 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("201,運転 太郎,2023/04/01 08:00:00|") + here);
    EXPECT_FALSE(ProcessIsAlive(first));
    const qint64 second = screen_->PlayerProcess()->processId();
    EXPECT_TRUE(ProcessIsAlive(second));

    // A text that is no date ends the running player and starts none.
    screen_->ExecPlayer(QStringLiteral("13時"));
    // The running player is ended even though the new text is refused: a failed start leaves no
    // player behind, and the process pointer is null again.
    EXPECT_EQ(screen_->PlayerProcess(), nullptr);
    EXPECT_FALSE(ProcessIsAlive(second));
}

TEST(PlayerLaunch, ArgumentLineAndRefusals)
{
    struct Case {
        const char* When;
        const char* Program;
        const char* Argument;   // nullptr: nothing starts
    };
    // Number, name and time are joined by commas into one argument. Short forms are filled up:
    // "2023/4/1 9:05" becomes 2023/04/01 09:05:00, and a date alone means midnight. An empty text,
    // a month 13 or an empty program path gives no launch.
    const Case cases[] = {
        {"2023/04/01 13:05:09", "/p/player", "7,山田,2023/04/01 13:05:09"},
        {"2023/4/1 9:05", "/p/player", "7,山田,2023/04/01 09:05:00"},
        {"2023/04/01", "/p/player", "7,山田,2023/04/01 00:00:00"},
        {"", "/p/player", nullptr},
        {"2023/13/01 10:00:00", "/p/player", nullptr},
        {"2023/04/01 13:05:09", "", nullptr},
    };
    for (const Case& c : cases) {
        const auto launch = PlayerLaunchFor(QString::fromUtf8(c.When), 7, QStringLiteral("山田"), QString::fromUtf8(c.Program),
                                            QStringLiteral("/p"));
        // Compares two booleans, so a case fails both when a launch is missing and when one is
        // made that should have been refused.
        ASSERT_EQ(launch.has_value(), c.Argument != nullptr) << c.When;
        if (launch) {
            EXPECT_EQ(launch->Arguments, QStringList(QString::fromUtf8(c.Argument)));
            EXPECT_EQ(launch->WorkingFolder, QStringLiteral("/p"));
        }
    }
}

TEST_F(CommandsTest, SupportSheetUnpacking)
{
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    QFile csv(source + QStringLiteral("/sheet.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("a,b\n1,2\n");
    csv.close();
    // 0 means success. The name is passed without an extension and the archive is found as
    // packed.7z, so the function adds it.
    ASSERT_EQ(CompressCsvTo7z(nullptr, work.filePath(QStringLiteral("packed")), source), 0);
    const QString packed = work.filePath(QStringLiteral("packed.7z"));

    struct Case {
        const char* File;     // the archive's name in the chosen folder; nullptr: none
        bool Real;            // a real archive, else bytes that are none
        bool OpenFolder;      // the answer to the question
        const char* Message;  // the message shown, if any
    };
    // The archive is accepted with and without an extension. Of the two failures, one has no file
    // of that name in the folder and the other has a file that cannot be unpacked; each has its
    // own message.
    const Case cases[] = {
        {"qevuconsult", true, true, nullptr},
        {"qevuconsult.dat", true, false, nullptr},
        {nullptr, false, false, "「qevuconsult」が存在しません。"},
        {"qevuconsult", false, false, "サポートシートの暗号化解除に失敗しました。"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Every case gets its own input and output folder, so a sheet.csv unpacked by an earlier
        // case cannot make a later one pass.
        const QString folder = work.filePath(QStringLiteral("in%1").arg(n));
        const QString target = work.filePath(QStringLiteral("out%1").arg(n++));
        QDir().mkpath(folder);
        QDir().mkpath(target);
        if (c.File && c.Real) {
            ASSERT_TRUE(QFile::copy(packed, folder + QLatin1Char('/') + QLatin1String(c.File)));
        }
        if (c.File && !c.Real) {
            QFile junk(folder + QLatin1Char('/') + QLatin1String(c.File));
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("not an archive");
        }
        TheConfig().ConsultingConfig.Dir = target;
        // The service collects entries across calls, so they are emptied before each case. The
        // scripted answers are given before the click, because the command asks for the folder and
        // the yes or no while it runs.
        dialogs_->entries.clear();
        dialogs_->pathAnswers = {folder};
        dialogs_->yesNoAnswers = {c.OpenFolder};
        screen_->Toolbar1_ButtonClick(QStringLiteral("menLockOff"));

        // The chosen folder is remembered in the configuration and in the stored settings in every
        // case, including those where the unpacking fails afterwards.
        EXPECT_EQ(TheConfig().ConsultingConfig.Input, folder);
        EXPECT_EQ(GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Consulting"), QStringLiteral("Input")), folder);
        ASSERT_FALSE(dialogs_->entries.isEmpty());
        EXPECT_EQ(dialogs_->entries[0].kind, QStringLiteral("folder"));
        EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("コンサルティングデータのあるフォルダを選択してください。"));
        // A failure ends with its message: the target folder stays without the sheet, and the
        // question about opening it is not expected, so the rest of the loop is skipped.
        if (c.Message) {
            EXPECT_EQ(dialogs_->messages(), QStringList(QString::fromUtf8(c.Message)));
            EXPECT_FALSE(QFile::exists(target + QStringLiteral("/sheet.csv")));
            continue;
        }
        // The closing question is recorded as an entry of its own kind and does not count among
        // the messages.
        EXPECT_TRUE(dialogs_->messages().isEmpty());
        QFile out(target + QStringLiteral("/sheet.csv"));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), QByteArray("a,b\n1,2\n"));
        ASSERT_GE(dialogs_->entries.size(), 2);
        EXPECT_EQ(dialogs_->entries[1].kind, QStringLiteral("yesno"));
        EXPECT_EQ(dialogs_->entries[1].text, QStringLiteral("解凍が終了しました。サポートシート解凍先を開きますか？"));
        // Opening the folder shows up as a third entry of the kind "desktop" with the target path.
        // After a "no" there are only two entries, so the comparison covers both answers.
        const bool opened = dialogs_->entries.size() == 3 && dialogs_->entries[2].kind == QStringLiteral("desktop")
            && dialogs_->entries[2].text == target;
        EXPECT_EQ(opened, c.OpenFolder);
    }

    // No folder chosen: nothing more.
    dialogs_->entries.clear();
    screen_->RunCommand(QStringLiteral("menConsult_2"));
    EXPECT_EQ(dialogs_->entries.size(), 1);
    // The picker came back without a folder, so the value of the fourth case, in3, is still there:
    // cancelling does not overwrite the remembered folder.
    EXPECT_EQ(TheConfig().ConsultingConfig.Input, work.filePath(QStringLiteral("in3")));
}

TEST_F(CommandsTest, MapRefusedOnlyWithoutAMapControl)
{
    struct Case {
        int Version;
        const char* MapDir;
        const char* AdrDir;
        const char* Message;   // nullptr: the map opens
    };
    const QString where = QStringLiteral("\n「管理ツール」→「地図設定」より設定を行ってください。");
    // Only version 0 is refused. For the other versions an empty map or address folder is no
    // obstacle, which the cases try one at a time and together.
    const Case cases[] = {
        {0, "/m", "/a", "地図ソフトがインストールされていません。"},
        {2, "", "/a", nullptr},   // no folder: the coastline packages' folder
        {2, "/m", "", nullptr},   // there are no address data to ask for
        {2, "", "", nullptr},
        {1, "", "/a", nullptr},
        {2, "/m", "/a", nullptr},
    };
    // A recording window takes the place of the real map. The null pointer means that this test
    // does not ask for the created object.
    RegisterRecordingRouteMap(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        TheConfig().MapConfig.MapVersion = c.Version;
        TheConfig().MapConfig.MapDir = QString::fromUtf8(c.MapDir);
        TheConfig().MapConfig.AdrDir = QString::fromUtf8(c.AdrDir);
        dialogs_->entries.clear();
        screen_->menGPS_Click(1);
        if (c.Message) {
            ASSERT_EQ(dialogs_->entries.size(), 1);
            EXPECT_EQ(dialogs_->entries[0].icon, DialogIcon::Warning);
            EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("ロダミナ"));
            const QString text = QString::fromUtf8(c.Message);
            EXPECT_EQ(dialogs_->entries[0].text, c.Version == 0 ? text : text + where);
            EXPECT_EQ(RouteMapWindow(), nullptr);
        } else {
            EXPECT_TRUE(dialogs_->entries.isEmpty());
            EXPECT_NE(RouteMapWindow(), nullptr);
            // The closing click also leaves the next case without a window; otherwise its first
            // click would close the map instead of opening it.
            screen_->menGPS_Click(1);   // the checked mode again closes it
            EXPECT_EQ(RouteMapWindow(), nullptr);
        }
        // The mark has to be off on both paths: after a refusal it must not stay set, and after
        // closing it must be taken back.
        EXPECT_FALSE(screen_->findChild<QAction*>(QStringLiteral("menGps_1"))->isChecked());
    }
}

TEST_F(CommandsTest, MapCheckMarksFollowTheOpenMap)
{
    TheConfig().MapConfig = {QStringLiteral("/m"), QStringLiteral("/a")};
    TheConfig().MapConfig.MapVersion = 2;
    // The stored mode is the one with addresses. The toolbar's button opens the map in this mode,
    // while the two menu entries name their mode themselves.
    TheConfig().DispAddress = 1;
    RecordingRouteMap* made = nullptr;
    RegisterRecordingRouteMap(&made);
    QAction* without = screen_->findChild<QAction*>(QStringLiteral("menGps_0"));
    QAction* with = screen_->findChild<QAction*>(QStringLiteral("menGps_1"));
    const auto marks = [&] { return std::pair(without->isChecked(), with->isChecked()); };

    with->trigger();
    ASSERT_NE(made, nullptr);
    // A QPointer turns null when the window is deleted, so the test does not hold a dangling
    // pointer after the map closes.
    QPointer<RecordingRouteMap> map(made);
    EXPECT_EQ(marks(), std::pair(false, true));
    // The mode is set first and the chart time follows. With no trip open, SetChartTime gets no
    // time.
    EXPECT_EQ(map->Calls, (QStringList{QStringLiteral("SetViewAddress(1)"), QStringLiteral("SetChartTime()")}));
    EXPECT_TRUE(map->isVisible());

    // The other mode keeps the window and moves the mark.
    without->trigger();
    // The same object is expected, so a change of mode must not close the map and build a new one.
    EXPECT_EQ(RouteMapWindow(), map.data());
    EXPECT_EQ(marks(), std::pair(true, false));
    EXPECT_EQ(map->Calls.last(), QStringLiteral("SetChartTime()"));
    EXPECT_TRUE(map->Calls.contains(QStringLiteral("SetViewAddress(0)")));

    // The toolbar's map button never closes it.
    const int calls = int(map->Calls.size());
    screen_->Toolbar1_ButtonClick(QStringLiteral("menMAP"));
    EXPECT_EQ(RouteMapWindow(), map.data());
    // Pressing the toolbar's button with the map open also leaves its mode and time alone: no
    // further call reaches it.
    EXPECT_EQ(map->Calls.size(), calls);

    // The checked mode closes it; the toolbar then opens it in the stored mode.
    without->trigger();
    EXPECT_EQ(RouteMapWindow(), nullptr);
    EXPECT_EQ(marks(), std::pair(false, false));
    screen_->Toolbar1_ButtonClick(QStringLiteral("menMAP"));
    ASSERT_NE(RouteMapWindow(), nullptr);
    // The map was last used without addresses, yet it opens with them: choosing a mode from the
    // menu has not changed the stored one.
    EXPECT_EQ(marks(), std::pair(false, true));

    // With a trip the map's chart strip goes to the shown page's left time.
    OpenTrip();
    screen_->findChild<QLabel*>(QStringLiteral("TimeLeft"))->setText(QStringLiteral("06:00:00"));
    screen_->menGPS_Click(0);
    ASSERT_NE(AsRouteMap(RouteMapWindow()), nullptr);
    // The time comes from the page's date and the TimeLeft label, not from the cursor, which
    // OpenTrip put at 13:05:09.
    EXPECT_EQ(static_cast<RecordingRouteMap*>(RouteMapWindow())->Calls.last(), QStringLiteral("SetChartTime(2023/04/01 06:00:00)"));
}

// A form of the command table is loaded by name, told its mode, shown modally and released.
TEST_F(CommandsTest, FormsOpenedByNameWithTheirMode)
{
    // Static, because the factories registered below use the list without capturing it and may
    // outlive the test body. It is cleared for the case that the test runs more than once in a
    // process.
    static QStringList shown;
    shown.clear();
    for (const char* name : {"frmBatch", "frmBatchQEZ", "frmAbout"}) {
        const QString form = QString::fromLatin1(name);
        WindowRegistry::RegisterFactory(form, [form](QWidget* parent) {
            auto* d = new QDialog(parent);
            // A modal dialog would block the test. The zero timer fires only once the dialog's
            // event loop is running, by which time the command has set SetMode, so the mode can be
            // noted and the dialog closed from inside.
            QTimer::singleShot(0, d, [d, form] {
                shown << QStringLiteral("%1:%2").arg(form, d->property("SetMode").toString());
                d->reject();
            });
            return d;
        });
    }
    screen_->findChild<QAction*>(QStringLiteral("mnuJyomuBList"))->trigger();
    screen_->Toolbar1_ButtonClick(QStringLiteral("menBatch"));
    // With this flag on, the ranking command is expected to open frmBatchQEZ, while the batch
    // button before it opened frmBatch. Both pass mode 1.
    TheConfig().FeatureFlags.HasHighwayDistance = true;
    screen_->RunCommand(QStringLiteral("mnuRanking"));
    screen_->findChild<QAction*>(QStringLiteral("menAbout"))->trigger();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("frmBatch:3"), QStringLiteral("frmBatch:1"), QStringLiteral("frmBatchQEZ:1"),
                                  QStringLiteral("frmAbout:")}));
    // The closed form is gone from the registry, so a later command creates a new one instead of
    // finding the old.
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmAbout")), nullptr);
    // A form no library registered does nothing.
    EXPECT_TRUE(screen_->RunCommand(QStringLiteral("menInput_0")));
    // The result tells whether the name is a known command, not whether anything opened:
    // menInput_0 gives true although its form has no factory here.
    EXPECT_FALSE(screen_->RunCommand(QStringLiteral("noSuchEntry")));
}

TEST_F(CommandsTest, TripCommandsNeedATripAndTheirData)
{
    // Without a trip nothing is said.
    for (const char* name : {"menCarPreference", "menCallList", "menRollCall", "menSummary"})
        screen_->RunCommand(QLatin1String(name));
    // All four commands return silently without a trip, so even a message box would fail the test.
    EXPECT_TRUE(dialogs_->entries.isEmpty());

    OpenTrip();
    screen_->RunCommand(QStringLiteral("menCarPreference"));
    screen_->RunCommand(QStringLiteral("menCallList"));
    screen_->RunCommand(QStringLiteral("menRollCall"));
    // The trip holds neither preference nor roll-call data, so each of the three commands answers
    // with one dialog. The entries stand in the order in which the commands ran.
    ASSERT_EQ(dialogs_->entries.size(), 3);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("車載機プリファレンス"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("プリファレンス情報がありません。"));
    EXPECT_EQ(dialogs_->entries[1].title, QStringLiteral("点呼結果一覧"));
    EXPECT_EQ(dialogs_->entries[1].text, QStringLiteral("点呼履歴情報はありません。"));
    EXPECT_EQ(dialogs_->entries[2].title, QStringLiteral("点呼結果"));

    // The view switches invert their mark.
    QAction* speed = screen_->findChild<QAction*>(QStringLiteral("menViewData_0"));
    // The starting state is read and not assumed, so the test does not depend on which switches
    // are on by default.
    const bool was = speed->isChecked();
    speed->trigger();
    EXPECT_EQ(speed->isChecked(), !was);
    const bool temp = screen_->findChild<QAction*>(QStringLiteral("menViewTempData_1"))->isChecked();
    // Run by name, the command has to invert the mark just as a click on the menu entry does.
    screen_->RunCommand(QStringLiteral("menViewTempData_1"));
    EXPECT_EQ(screen_->findChild<QAction*>(QStringLiteral("menViewTempData_1"))->isChecked(), !temp);

    // Close empties the trip.
    screen_->Toolbar1_ButtonClick(QStringLiteral("Close"));
    EXPECT_LE(TheTrip().General.ID, 0);
}

} // namespace

namespace {

// Draws the widget and reads the middle pixel, so the colour is the one really painted and not
// just the one in the palette. The middle keeps clear of a border, and taking the size from the
// image keeps it right on scaled screens.
QColor CentreColour(QWidget* w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// 表示 → 凡例 opens the event legend once, brings it back to the front, Esc closes it and the
// next 凡例 creates it anew.
TEST_F(CommandsTest, LegendOpensOnceAndClosesWithEsc)
{
    // SetUp empties the registry, so the form has to be registered again before the menu entry can
    // find it.
    RegisterChartCompanionForms();
    screen_->show();
    QAction* legend = screen_->findChild<QAction*>(QStringLiteral("menColorSample"));
    ASSERT_NE(legend, nullptr);
    ASSERT_TRUE(legend->isEnabled());
    legend->trigger();
    // The QPointer shows later whether the window was really deleted and not only hidden.
    QPointer<FrmColorSample> w = WindowRegistry::FindAs<FrmColorSample>(QStringLiteral("frmColorSample"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("イベント色"));
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_FALSE(w->windowFlags().testAnyFlags(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // One entry per row of the legend, in its order from top to bottom: the caption, then the
    // colours of the left and the right swatch.
    const struct {
        const char16_t* label;
        QColor left, right;
    } rows[] = {
        {u"道路区分 (高速・一般道)", QColor(0, 255, 0), QColor(0, 0, 255)},
        {u"運転手    (１・２)", QColor(192, 192, 192), QColor(192, 255, 192)},
        {u"積載       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
        {u"休憩       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
        {u"荷待       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
        {u"乗船       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
        {u"荷積       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
        {u"荷降       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
        {u"積降       (有・無)", QColor(255, 255, 0), QColor(192, 192, 192)},
    };
    // Starts at -1 so that a first row at height 0 still counts as below it.
    int lastTop = -1;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        auto* label = w->findChild<QLabel*>(QStringLiteral("lblSample_%1").arg(i));
        auto* left = w->findChild<QLabel*>(QStringLiteral("shpLeft_%1").arg(i));
        auto* right = w->findChild<QLabel*>(QStringLiteral("shpRight_%1").arg(i));
        ASSERT_TRUE(label && left && right);
        EXPECT_EQ(label->text(), QString::fromUtf16(rows[i].label));
        // The swatches as drawn, left of the label, rows top to bottom.
        EXPECT_EQ(CentreColour(left), rows[i].left);
        EXPECT_EQ(CentreColour(right), rows[i].right);
        EXPECT_LT(left->x(), right->x());
        EXPECT_LT(right->x(), label->x());
        EXPECT_GT(label->y(), lastTop);
        lastTop = label->y();
        // A label narrower than its size hint would cut off its text.
        EXPECT_GE(label->width(), label->sizeHint().width());
    }

    legend->trigger();
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmColorSample")), w.data());
    // The registry knows one window per name, so the children are counted as well: a second legend
    // beside the registered one would show up here.
    EXPECT_EQ(screen_->findChildren<FrmColorSample*>().size(), 1);

    QTest::keyClick(w.data(), Qt::Key_Escape);
    // Deferred deletions wait for an event loop, and none is running in the test at this point.
    // They are carried out by hand so that the pointer and the registry can be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmColorSample")), nullptr);

    legend->trigger();
    auto* again = WindowRegistry::FindAs<FrmColorSample>(QStringLiteral("frmColorSample"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
}

// 要約 opens the summary in the top right corner of the screen, the whole of it inside the
// available area however its contents sized it.
TEST_F(CommandsTest, SummaryOpensInsideTheScreensTopRightCorner)
{
    RegisterChartCompanionForms();
    screen_->show();
    OpenTrip();
    auto* button = screen_->findChild<QPushButton*>(QStringLiteral("cmdSummary"));
    ASSERT_NE(button, nullptr);
    button->setEnabled(true);   // the stand-in trip does not go through the load that enables it
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget* summary = WindowRegistry::Find(QStringLiteral("SummaryForm"));
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->isVisible());
    // The area is asked for the summary's own screen and leaves out what the desktop reserves,
    // such as a task bar.
    const QRect area = AvailableScreenArea(summary);
    // The frame geometry includes the title bar and borders. The client area alone could lie
    // inside the screen while the title bar is out of reach.
    const QRect placed = summary->frameGeometry();
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    // A window wider than the area cannot lie inside it and also keep its right edge at the
    // corner, so the exact corner is checked only when the width fits. QRect puts the right edge
    // at left + width - 1 on both sides of the comparison, so the points match without a
    // correction.
    if (placed.width() <= area.width()) {
        EXPECT_EQ(placed.topRight(), QPoint(area.right(), area.top()));
    }
}
