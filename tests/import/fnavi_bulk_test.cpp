// The logger window's bulk import of every backup below a folder: the search for track files,
// the check pass and its error list, the refusals, and the import pass with the real server.
#include "fnavi_fixture.h"

#include "import/BulkImport.h"

namespace {

// Builds backup folders below a temporary top folder, presses the window's read button, and
// compares the log, the dialogues, the error list file and the registered trips. Answers for the
// folder picker and the yes/no question are queued before RunBulk(), because the run uses them
// while RunBulk() waits. The error list is read back from the path BulkImport gives and split into
// lines, so the tests can check its layout by index. TheConfig().FlashDataConfig.DReport is
// checked after stopped, declined and completed runs, since it must be on again whichever way the
// run ends.
QByteArray FileBytes(const QString& path)
{
    // A file that cannot be opened gives empty bytes, so ErrorList() then fails its check for the
    // closing line end.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates an empty file and its parent folders; an existing file is emptied. A failed assertion
// here returns only from Touch(), and the calling test goes on.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(BulkImportFiles, FolderFilesComeBeforeSubfoldersDepthFirstWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    // Created with b before a, so creation order cannot pass for the expected order. "xMtkData"
    // has a letter before the pattern and "MtkDat" is one letter short, so neither may be found.
    for (const char* rel : {"b/MtkData", "b/inner/mtkdatasat", "a/MTKDATA", "MtkDataSat", "xMtkData", "a/notes.txt", "c/MtkDat"})
        Touch(r + QLatin1Char('/') + QLatin1String(rel));
    QStringList found = BulkImport::GetFilesMostDeep(r + QLatin1Char('/'), QStringLiteral("MtkData*"));
    for (QString& f : found)
        f = QDir(r).relativeFilePath(f);
    // The top folder's own file comes first, then a, then b with its own file ahead of the one in
    // b/inner.
    EXPECT_EQ(found, QStringList({"MtkDataSat", "a/MTKDATA", "b/MtkData", "b/inner/mtkdatasat"}));
}

class FNaviBulkTest : public FNaviFixture {
protected:
    void SetUp() override
    {
        FNaviFixture::SetUp();
        StartDb(db_);
        // StartDb() can fail or skip without ending SetUp(), and the insert below needs the
        // database.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The batch vehicle has two numbers: trips are stored under ID 9999999, while the window's
        // vehicle box and the DELETE in the refusal test use TruckNo 999999.
        ASSERT_TRUE(TheDb().execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (9999999, 999999, ?, 'STANDARD')"),
                                    {QStringLiteral("【一括取込用】")}));
        TheConfig().FeatureFlags.BatchReadEnabled = true;
        TheConfig().FlashDataConfig.HardType = 3;
        top_ = scratch_.filePath(QStringLiteral("BKUP"));
        QDir().mkpath(top_);
    }
    // A backup folder as the server names it, holding one day's drive `weeks` weeks after the
    // demo's first day.
    QString Backup(const QString& name, int weeks = 0)
    {
        loggergen::Script script = loggergen::DemoScript(1, false);
        script.Satellites = false;
        // Moves every point by whole weeks: weeks = 1 adds 604800 seconds, which takes 4 March to
        // 11 March, the date in the folder names used with it.
        for (LogPoint& p : script.Points)
            p.UtcSeconds += weeks * 7 * 86400;
        const QString folder = top_ + QStringLiteral("/BKUP2024年03月/") + name;
        loggergen::WriteTrackFolder(script, folder);
        return folder;
    }
    FrmFNaviData& OpenBulk()
    {
        OpenNavi();
        // OpenNavi() builds a new window each time, so the pause has to be set again after each
        // opening.
        navi_->Bulk().SetPauseMs(50);
        return *navi_;
    }
    void RunBulk(int waitMs = 240000)
    {
        QTest::mouseClick(N<QPushButton>("Read"), Qt::LeftButton);
        // A run that does not end in time fails here with the log, but the assertion leaves only
        // RunBulk(); the test's own checks still follow.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !navi_->ReadingFlag() && navi_->isEnabled(); }, waitMs))
            << NaviLog().join(QLatin1Char('\n')).toStdString();
    }
    QStringList ErrorList() const
    {
        QString text = FromCp932(FileBytes(BulkImport::ErrorListPath()));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        // Drops the last line end, so that split() gives no extra empty entry and the line counts
        // in the tests are exact.
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    TestDb db_;
    QString top_;
};

TEST_F(FNaviBulkTest, CheckListsBadNamesAndUnknownDriversOnceAndImportsNothing)
{
    const QString good = Backup(QStringLiteral("品川100あ1_運転 太郎_20240304_20240304"));
    // Three parts between underscores where the accepted name has four, so this folder is reported
    // for its name and not for its driver.
    const QString three = Backup(QStringLiteral("品川100あ1_運転 太郎_20240304"));
    const QString unknown1 = Backup(QStringLiteral("品川100あ1_未登録 次郎_20240304_20240304"));
    const QString unknown2 = Backup(QStringLiteral("品川100あ1_未登録 次郎_20240311_20240311"), 1);
    OpenBulk();
    dialogs_->pathAnswers << top_;
    RunBulk();

    const QString rule(80, QLatin1Char('-'));
    const QStringList list = ErrorList();
    // 5 heading lines, 3 folder errors and 7 lines for the driver section make 15. The unknown
    // driver has two folders, hence two errors, but is named once.
    ASSERT_EQ(list.size(), 15) << list.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(list[0].startsWith(QStringLiteral("＊＊＊ 一括取込エラーリスト ＊＊＊   20")));
    EXPECT_EQ(list.mid(1, 4), QStringList({QString(), QStringLiteral("以下のフォルダーに関し、エラーが発生しました。"), QString(), rule}));
    // Folders in name order.
    EXPECT_EQ(list.mid(5, 3), QStringList({QStringLiteral("[乗務員マスター無]\t") + unknown1, QStringLiteral("[乗務員マスター無]\t") + unknown2,
                                           QStringLiteral("[フォルダー名不正]\t") + three}));
    EXPECT_EQ(list.mid(8), QStringList({rule, QString(), QStringLiteral("また、以下は、乗務員マスターに登録する必要があると思われる、乗務員名一覧です。"),
                                        QString(), rule, QStringLiteral("未登録 次郎"), rule}));
    EXPECT_EQ(dialogs_->messages(), QStringList({QStringLiteral("取込前に、整合性エラーが発生しました。\n※エラー発生件数：3/4件\n\n"
                                                                "[OK]ボタンを押して、内容を確認してください。")}));
    ASSERT_EQ(dialogs_->entries.last().kind, QStringLiteral("desktop"));
    EXPECT_EQ(dialogs_->entries.last().text, BulkImport::ErrorListPath());
    EXPECT_EQ(NaviLog(), QStringList({QStringLiteral("バックアップデータ一括取込 (エラーチェック開始)"), QStringLiteral("バックアップデータ一括取込 (エラーチェック終了)"),
                                      QStringLiteral("バックアップデータ一括取込中止")}));
    EXPECT_EQ(GeneralCount(), 0);
    EXPECT_FALSE(ServerRuns());
    EXPECT_TRUE(TheConfig().FlashDataConfig.DReport);
    (void)good;
}

TEST_F(FNaviBulkTest, RefusalsEndTheRunWithTheirMessages)
{
    OpenBulk();
    // Cancelled picker; a top folder without track files (no error list written).
    dialogs_->pathAnswers << QString();
    RunBulk();
    EXPECT_EQ(NaviLog(), QStringList({QStringLiteral("キャンセルしました。")}));
    // The folder name has four parts, but the file does not match the track file pattern, so the
    // run finds no backup at all.
    Touch(top_ + QStringLiteral("/x_y_z_w/Marugoto.bin"));
    dialogs_->pathAnswers << top_;
    RunBulk();
    EXPECT_EQ(dialogs_->messages(), QStringList({QStringLiteral("指定のフォルダー以下には、バックアップデータが存在しません。")}));
    EXPECT_FALSE(QFileInfo::exists(BulkImport::ErrorListPath()));
    EXPECT_TRUE(TheConfig().FlashDataConfig.DReport);

    // Without the batch-read vehicle nothing is asked.
    navi_.reset();
    ASSERT_TRUE(TheDb().execute(QStringLiteral("DELETE FROM Trucks WHERE TruckNo=999999")));
    dialogs_->entries.clear();
    OpenBulk();
    RunBulk();
    EXPECT_EQ(dialogs_->messages(), QStringList({QStringLiteral("一括取込用車両が見つかりません。")}));
    // The picker is recorded as an entry too, so a single entry shows that it never opened.
    EXPECT_EQ(dialogs_->entries.size(), 1);
}

TEST_F(FNaviBulkTest, NoImportsNothingYesImportsEachFolderOntoTheBatchVehicleAndListsFailures)
{
    const QString taro = Backup(QStringLiteral("品川100あ1_運転 太郎_20240304_20240304"));
    const QString hanako = Backup(QStringLiteral("品川100あ1_配送 花子_20240311_20240311"), 1);
    // Both track files: one entry, imported from "MtkData".
    QFile::copy(QDir(hanako).filePath(QStringLiteral("MtkData")), QDir(hanako).filePath(QStringLiteral("MtkDataSat")));
    // A track file the server cannot read.
    const QString broken = top_ + QStringLiteral("/BKUP2024年04月/品川100あ1_運転 太郎_20240401_20240401");
    // The folder name and driver are valid, so this folder passes the check pass and counts among
    // the 3 in the question; it fails only at the import.
    QDir().mkpath(broken);
    {
        QFile f(QDir(broken).filePath(QStringLiteral("MtkData")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
    }
    OpenBulk();
    WarmServer();

    dialogs_->pathAnswers << top_;
    dialogs_->yesNoAnswers << false;
    RunBulk();
    // The picker is the first entry and the question the second.
    ASSERT_EQ(dialogs_->entries.size(), 2);
    EXPECT_EQ(dialogs_->entries[1].text, QStringLiteral("整合性の確認が終了しましたので、一括取込を開始します。\n"
                                                         "なお、取込を開始すると、途中で中断することはできません。\n※取込件数：3件\n\nよろしいですか？"));
    EXPECT_EQ(GeneralCount(), 0);
    EXPECT_TRUE(TheConfig().FlashDataConfig.DReport);
    EXPECT_FALSE(QFileInfo::exists(BulkImport::ErrorListPath()));

    dialogs_->entries.clear();
    // The first run used up its answers, so both are queued again.
    dialogs_->pathAnswers << top_;
    dialogs_->yesNoAnswers << true;
    RunBulk();
    EXPECT_EQ(TripsOf(9999999, 201), 1) << NaviLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TripsOf(9999999, 12), 1);
    // Three folders give two trips: the broken one registers nothing, and the second track file
    // beside hanako's "MtkData" adds none.
    EXPECT_EQ(GeneralCount(), 2);
    EXPECT_EQ(navi_->Bulk().FailedCount(), 1);
    const QStringList messages = dialogs_->messages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("バックアップデータ一括取込が終了しました。\n※エラー発生件数：1/3件"));
    const QStringList list = ErrorList();
    // 5 heading lines, the failed folder and the closing rule; with no unknown driver there is no
    // driver section.
    ASSERT_EQ(list.size(), 7) << list.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(list[5], QStringLiteral("[取込エラー]\t") + broken);
    EXPECT_EQ(list[6], QString(80, QLatin1Char('-')));
    EXPECT_EQ(dialogs_->entries.last().kind, QStringLiteral("desktop"));
    // No daily report per folder; the switch is back.
    EXPECT_FALSE(QFileInfo::exists(QDir(ProgramFolder()).filePath(QStringLiteral("gavrel.out"))));
    EXPECT_TRUE(TheConfig().FlashDataConfig.DReport);
    EXPECT_EQ(N<QComboBox>("cmbTruck")->currentData().toInt(), 999999);
    // The bulk import leaves the server running.
    EXPECT_TRUE(ServerRuns());
    (void)taro;
}

} // namespace
