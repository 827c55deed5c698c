// The settings-file import page: which files it accepts, the two confirmations, the import
// and the end of the program, and a failed import.
#include "settingspages/FrmIniFileCopy.h"

#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the settings import page with real files in two temporary folders, one for the current
// settings file and one serving as program folder. kCurrent is the file before the import; the
// tests compare its bytes to show that a cancelled or failed import wrote nothing. A file is
// picked through choose(), the two questions are answered from yesNoAnswers, and then either the
// settings are taken over and the main window closes or an error is reported. Answers must be
// queued before the click that opens the dialogs.
const QByteArray kCurrent = "[Config]\r\nZozevuzevaZar=True\r\n[AllUser\\Vantelo\\Login]\r\nDSN=here\r\n"
                            "[AllUser\\Vantelo\\MAP]\r\nDispAddress=1\r\n";
const QString kFinished = QStringLiteral(
    "環境設定値のコピーが終了しました。\r\r設定値を適用するため、ロダミナを終了します。\r\r"
    "必要に応じ、ロダミナを再度、起動してください。\r\r[OK] を押してください。\r");

// A file that can't be opened reads as empty, so a lost settings file fails the comparison with
// kCurrent instead of passing unnoticed.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and returns from this helper alone; the calling test goes on
// after a failed open.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class IniFileCopyPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before InitSettingsLocation(), so that the settings file written and
        // overwritten below lies in the temporary folder.
        qputenv("ZZ_SETTINGS_DIR", settings_.path().toUtf8());
        ASSERT_TRUE(InitSettingsLocation());
        SetProgramFolder(other_.path());
        writeBytes(SettingsFilePath(), kCurrent);
        copy_ = other_.filePath("copy.int");
        writeBytes(copy_, "[Config]\r\nZozevuzevaZar=True\r\n[AllUser\\Gavrel\\ReptSection]\r\nEditRept=1\r\n");
        page = new FrmIniFileCopy;
        page->show();
    }
    void TearDown() override
    {
        delete page.data();
        WindowRegistry::Reset();
        SetProgramFolder(QString());
        qunsetenv("ZZ_SETTINGS_DIR");
        TheConfig().SettingsLocation = {};
    }
    template <class T>
    T* child(const char* name) const
    {
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void choose(const QString& path)
    {
        dialogs->pathAnswers = {path};
        QTest::mouseClick(child<QPushButton>("cmdiniFile"), Qt::LeftButton);
    }
    QTemporaryDir settings_, other_;
    QString copy_;
    ScopedDialogService dialogs;
    QPointer<FrmIniFileCopy> page;
};

} // namespace

TEST_F(IniFileCopyPageTest, AcceptsOnlyAnotherSettingsFile)
{
    const QString plain = other_.filePath("plain.int");
    writeBytes(plain, "[Other]\r\nKey=1\r\n");
    struct Case { QString path; QString message; };
    // A missing file is dropped without a message, while the current settings file and a file
    // without the [Config] entry that the accepted files carry each get their own. In each case
    // the label stays empty and the execute button locked.
    const Case cases[] = {
        {QString(), QString()},   // cancelled
        {other_.filePath("missing.int"), QString()},
        {SettingsFilePath(), QStringLiteral("既定ファイルは指定できません。")},
        {plain, QStringLiteral("正しい設定ファイルを指定してください。")},
    };
    for (const Case& c : cases) {
        dialogs->entries.clear();
        choose(c.path);
        EXPECT_EQ(dialogs->messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.path.toStdString();
        EXPECT_TRUE(child<QLabel>("lbliniFile")->text().isEmpty());
        EXPECT_FALSE(child<QPushButton>("cmdExec_1")->isEnabled());
    }
    // The entries are those of the last case: first the file dialog, then the message.
    ASSERT_EQ(dialogs->entries.first().kind, "open");
    EXPECT_EQ(dialogs->entries.first().title, "コピー元intファイル選択");
    EXPECT_EQ(dialogs->entries.first().text, other_.path());   // starts in the program folder

    // A copy of the settings file under another path is accepted.
    QFile::copy(SettingsFilePath(), other_.filePath("same.int"));
    choose(other_.filePath("same.int"));
    EXPECT_EQ(child<QLabel>("lbliniFile")->text(), other_.filePath("same.int"));
    EXPECT_TRUE(child<QPushButton>("cmdExec_1")->isEnabled());
    dialogs->entries.clear();
    choose(QString());
    EXPECT_EQ(dialogs->entries.first().text, other_.filePath("same.int"));   // starts on the file shown
}

TEST_F(IniFileCopyPageTest, ImportsAfterTwoConfirmationsAndEndsTheProgram)
{
    QWidget main;
    main.show();
    // Closing the registered main window is how the end of the program shows in a test, since the
    // test process itself must go on.
    WindowRegistry::Register("MainScreen", &main);
    choose(copy_);

    // Cancel at either question changes nothing.
    for (const QList<bool>& answers : {QList<bool>{false}, QList<bool>{true, false}}) {
        dialogs->entries.clear();
        dialogs->yesNoAnswers = answers;
        QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
        // One entry for {false}, two for {true, false}: a refused first question must keep the
        // second from being asked.
        EXPECT_EQ(dialogs->entries.size(), answers.size());
        EXPECT_EQ(readBytes(SettingsFilePath()), kCurrent);
        EXPECT_TRUE(main.isVisible());
    }
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].kind, "okcancel");
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Warning);
    EXPECT_EQ(dialogs->entries[0].text,
              "コピー元iniファイルの設定値が、\r現在のMIRELKAの設定値として、\rコピーされます。\r\rよろしいですか？");
    EXPECT_EQ(dialogs->entries[1].text, "本当にコピーしてよろしいですか？");

    dialogs->entries.clear();
    dialogs->yesNoAnswers = {true, true};
    QTest::mouseClick(child<QPushButton>("cmdExec_1"), Qt::LeftButton);
    EXPECT_EQ(dialogs->messages(), QStringList{kFinished});
    const IniFile ini(SettingsFilePath());
    EXPECT_EQ(ini.value("AllUser\\Gavrel\\ReptSection", "EditRept"), QStringLiteral("1"));
    // DispAddress is gone because copy_ lacks it, but DSN, which copy_ lacks too, is kept: the
    // login entry survives the import. std::nullopt means that the key is absent, not empty.
    EXPECT_EQ(ini.value("AllUser\\Vantelo\\MAP", "DispAddress"), std::nullopt);
    EXPECT_EQ(ini.value("AllUser\\Vantelo\\Login", "DSN"), QStringLiteral("here"));
    EXPECT_FALSE(main.isVisible());
    // Closing may delete the page, so the QPointer is tested before isHidden() is called.
    EXPECT_TRUE(page.isNull() || page->isHidden());
}

TEST_F(IniFileCopyPageTest, AFailedImportSaysSoAndLeavesTheFileAsItWas)
{
    choose(copy_);
    ASSERT_TRUE(QDir().mkpath(SettingsFilePath() + ".lock"));   // the file cannot be written
    dialogs->yesNoAnswers = {true, true};
    page->ClickOk();
    EXPECT_EQ(dialogs->messages(), QStringList{"エラーが発生しました。処理を中断します。"});
    EXPECT_EQ(readBytes(SettingsFilePath()), kCurrent);
    EXPECT_TRUE(page.isNull() || page->isHidden());
    QDir(SettingsFilePath() + ".lock").removeRecursively();
}
