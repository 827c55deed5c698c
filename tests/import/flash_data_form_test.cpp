// The card window's own behaviour: the drive list and the saved drive, the check boxes'
// settings, a drive that is not ready, and closing while a read is under way.
#include "flash_data_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

// Opens the card window on temporary folders that stand in for drives, works it with mouse clicks,
// and compares three records: TheConfig() in memory, the ini values read back through setting(),
// and the dialogues the fixture collects. Values in TheConfig() are set before Open(), because the
// window shows them as it loads. An empty string from setting() means that nothing was written,
// which is how the tests tell loading from saving. Only the closing test calls StartDb() and
// checks that the import server runs.
class FlashDataFormTest : public FlashDataFixture {
protected:
    QString setting(const char* key) const
    {
        return GetIniSetting(QStringLiteral("Vantelo"), QStringLiteral("FlashData"), QLatin1String(key));
    }
};

TEST_F(FlashDataFormTest, SavedDriveIsTakenOnlyWhenListedAndReady)
{
    const QString second = scratch_.filePath(QStringLiteral("media/SD"));
    QDir().mkpath(second);
    drives_->drives << second;
    struct Case {
        const char* name;
        int saved;
        bool secondReady;
        int selected;
    };
    // The list has entries 0 and 1, so a saved 5 or -1 matches neither and the first drive is
    // selected, as it is when entry 1 is not ready.
    const Case cases[] = {
        {"second drive", 1, true, 1},
        {"beyond the list", 5, true, 0},
        {"negative", -1, true, 0},
        {"not ready", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ready means that the folder exists. Removing it leaves the drive in the list, so the
        // count below is 2 in every case.
        if (c.secondReady)
            QDir().mkpath(second);
        else
            QDir(second).removeRecursively();
        TheConfig().FlashDataConfig.Drive = c.saved;
        Open();
        auto* list = Child<QComboBox>("DriveList");
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemData(0).toString(), drive_);
        EXPECT_EQ(list->itemText(0), QDir::toNativeSeparators(drive_) + QStringLiteral(" [CARD]"));
        EXPECT_EQ(list->currentIndex(), c.selected);
        window_.reset();
    }
    // Loading saved nothing.
    EXPECT_TRUE(setting("Drive").isEmpty());
}

TEST_F(FlashDataFormTest, LoadingShowsTheSettingsAndATickSavesIt)
{
    // The two boxes start in opposite states, so one click on each covers saving both "1" and "0".
    TheConfig().FlashDataConfig.DReport = false;
    TheConfig().FlashDataConfig.Eject = true;
    TheConfig().CardDataBackup.Enable = true;
    TheConfig().CardDataBackup.Dir = QStringLiteral("/srv/backup");
    Open();
    EXPECT_FALSE(Child<QCheckBox>("chkOutNippou")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("chkEject")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("chkSubRead")->isChecked());
    EXPECT_EQ(Child<QLabel>("lblBkUpDir")->text(), QStringLiteral("現在のバックアップ先：/srv/backup"));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("メモリカードの読み込み"));
    for (const char* key : {"DReport", "Eject", "Drive"})
        EXPECT_TRUE(setting(key).isEmpty()) << key;

    QTest::mouseClick(Child<QCheckBox>("chkOutNippou"), Qt::LeftButton);
    EXPECT_EQ(setting("DReport"), QStringLiteral("1"));
    EXPECT_TRUE(TheConfig().FlashDataConfig.DReport);
    QTest::mouseClick(Child<QCheckBox>("chkEject"), Qt::LeftButton);
    EXPECT_EQ(setting("Eject"), QStringLiteral("0"));
    EXPECT_FALSE(TheConfig().FlashDataConfig.Eject);
    // The next Open() has to load the changed backup setting.
    window_.reset();

    TheConfig().CardDataBackup.Enable = false;
    Open();
    EXPECT_EQ(Child<QLabel>("lblBkUpDir")->text(), QStringLiteral("現在のバックアップ先：バックアップは無効です。"));
}

TEST_F(FlashDataFormTest, DriveNotReadyStopsWithAMessage)
{
    Open();
    // The folder goes after Open(), so the drive fails at the read and not when the list is
    // filled.
    QDir(drive_).removeRecursively();
    QTest::mouseClick(Child<QPushButton>("Read"), Qt::LeftButton);
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("ドライブエラー"));
    EXPECT_TRUE(dialogs_->entries[0].text.startsWith(QStringLiteral("カード読み込み中：デバイスが準備されていません。")));
    EXPECT_TRUE(window_->isEnabled());
    EXPECT_FALSE(window_->ReadingFlag());
    // A read that stops here does not save the drive, unlike the closing test, where the server
    // starts and "1" is saved.
    EXPECT_TRUE(setting("Drive").isEmpty());
}

TEST_F(FlashDataFormTest, ClosingDuringAReadAsksAndYesStopsTheServer)
{
    TestDb db;
    StartDb(db);
    // A fatal assertion inside StartDb() returns only from that helper, so the test has to stop
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    cardgen::WriteCard(cardgen::DemoScript(0, 1), drive_, cardgen::CardForm::Folder);
    const QString second = scratch_.filePath(QStringLiteral("media/SD"));
    QDir().mkpath(second);
    drives_->drives.prepend(second);   // the card is the second entry
    FrmFlashData& w = Open();
    Child<QComboBox>("DriveList")->setCurrentIndex(1);
    // The dialogue waits before connecting long enough for the close to come first.
    w.Import().Client().setConnectDelay(600000);
    QTest::mouseClick(Child<QPushButton>("Read"), Qt::LeftButton);
    ASSERT_TRUE(w.ReadingFlag()) << LogTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(w.isEnabled());
    ASSERT_TRUE(ServerRuns());
    // The read reached the server: the drive is remembered.
    EXPECT_EQ(setting("Drive"), QStringLiteral("1"));

    // No leaves the window visible, the read flagged and the server running, so the same read can
    // be closed again below.
    dialogs_->yesNoAnswers = {false};
    w.close();
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("取込終了"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("運行データ登録中ですが、強制終了を行いますか？"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ReadingFlag());
    EXPECT_TRUE(ServerRuns());

    dialogs_->yesNoAnswers = {true};
    w.close();
    EXPECT_FALSE(w.isVisible());
    // The server ends some time after the window is hidden, so its end is waited for, up to 20
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !ServerRuns(); }, 20000));
    EXPECT_EQ(GeneralCount(), 0);
}

} // namespace
