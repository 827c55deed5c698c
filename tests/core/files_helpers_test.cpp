/*
 * Checks the folder, file chooser, ini and data source helpers against temporary files and
 * scripted dialogs. The dialog tests queue answers in a scoped dialog service, call the helper and
 * then look at what the service recorded. The data source test differs: it starts this same
 * program again with a changed environment, and the checks run in that child process. Some tests
 * set the program folder, which is shared by the whole process, and put it back at the end.
 */
#include "coregui/ScriptedDialogService.h"
#include "core/FileHelpers.h"
#include "coregui/WidgetHelpers.h"
#include "core/SettingsStore.h"
#include "core/StartupFlags.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileHelpers, ProtectedFolders)
{
    struct Case { QString path; bool isProtected; };
    // A folder counts when it is a protected root or lies below one, and letter case is ignored,
    // as /USR/local shows. An empty path and the root itself are protected, while a relative path
    // that merely contains usr is not.
    const Case cases[] = {
        {"/usr/share/x", true}, {"/usr", true}, {"/etc/ssl/private", true}, {"/USR/local", true},
        {"/home/data", false}, {"/tmp", false}, {"/media/u/STICK/reports", false},
        {"", true}, {"/", true}, {"relative/usr", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProtectedFolder(c.path), c.isProtected) << c.path.toStdString();
    // A link into the program-files folder counts as that folder (merged /bin, /lib).
    if (QFileInfo("/bin").isSymLink() && QFileInfo("/bin").canonicalFilePath().startsWith("/usr/")) {
        EXPECT_TRUE(IsProtectedFolder("/bin/sub"));
    }
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link("/usr/share", dir.filePath("share")));
    EXPECT_TRUE(IsProtectedFolder(dir.filePath("share/doc")));
    EXPECT_FALSE(IsProtectedFolder(dir.filePath("plain/doc")));
}

TEST(FileHelpers, FolderPicker)
{
    ScopedDialogService dialogs;
    // Each chooser call takes one answer from the front. The same protected path is queued twice,
    // to be refused without the permission flag and accepted with it. The fourth call finds no
    // answer left and acts as a cancel.
    dialogs->pathAnswers = {"/usr/local/reports", "/usr/local/reports", "/home/u/reports"};
    EXPECT_EQ(BrowseFolder(nullptr, "出力先", "/home/u", false), QString());   // protected: refused
    EXPECT_EQ(BrowseFolder(nullptr, "出力先", "/home/u", true), QStringLiteral("/usr/local/reports"));
    EXPECT_EQ(BrowseFolder(nullptr, "出力先", "/home/u", false), QStringLiteral("/home/u/reports"));
    EXPECT_EQ(BrowseFolder(nullptr, "出力先", "/home/u", false), QString());   // cancelled
    // Four calls leave four entries, so refusing the protected folder added no entry of its own.
    ASSERT_EQ(dialogs->entries.size(), 4);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("folder"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("出力先"));
}

// Every file chooser gets Qt's form of its filter, whichever form the caller wrote.
TEST(FileHelpers, ChoosersGetFiltersInQtsForm)
{
    struct Case { const char* given; const char* chooserGets; };
    // Label and pattern pairs separated by bars become Qt entries joined by two semicolons, and
    // semicolons between patterns become spaces. A pattern list already in the label isn't
    // repeated, an empty label leaves just the brackets, and a last label without a pattern is
    // dropped. Text already in Qt's form passes unchanged.
    const Case cases[] = {
        {"ｴｸｾﾙﾌｧｲﾙ (*.xls;*.xlsm)|*.xls;*.xlsm", "ｴｸｾﾙﾌｧｲﾙ (*.xls *.xlsm)"},
        {"CSV|*.csv|すべて (*.*)|*.*", "CSV (*.csv);;すべて (*.*)"},
        {"|*.int", "(*.int)"},
        {"テキスト|*.txt|説明だけ", "テキスト (*.txt)"},
        {"CSVﾌｧｲﾙ (*.csv);;TXTﾌｧｲﾙ (*.txt)", "CSVﾌｧｲﾙ (*.csv);;TXTﾌｧｲﾙ (*.txt)"},
        {"", ""},
    };
    ScopedDialogService dialogs;
    for (const Case& c : cases) {
        Dialogs().chooseOpenFile(QStringLiteral("開く"), QString(), QString::fromUtf8(c.given));
        Dialogs().chooseSaveFile(QStringLiteral("保存"), QString(), QString::fromUtf8(c.given));
        // One filter from the open chooser and one from the save chooser, which must be equal.
        EXPECT_EQ(dialogs->filters, QStringList(2, QString::fromUtf8(c.chooserGets))) << c.given;
        // The record grows with each call, so it is emptied to keep the count at two for the next
        // case.
        dialogs->filters.clear();
    }
}

TEST(FileHelpers, PrivateIniAndSpecialFolders)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("nimbrel.ini");
    WriteIniString(ini, "Config", "Path", "  /data/check  ");
    WriteIniString(ini, "Config", "Empty", "");
    WriteIniString(ini, "Config", "Long", QString(300, QLatin1Char('x')));
    // Section and key are found regardless of case, and the blanks around the stored value are
    // gone.
    EXPECT_EQ(ReadIniValue(ini, "config", "PATH", "def"), QStringLiteral("/data/check"));
    // A key that is present but empty gives the default, just like a missing key or a missing
    // file.
    EXPECT_EQ(ReadIniValue(ini, "Config", "Empty", "def"), QStringLiteral("def"));
    EXPECT_EQ(ReadIniValue(ini, "Config", "Missing", ""), QString());
    EXPECT_EQ(ReadIniValue(dir.filePath("none.ini"), "Config", "Path", "def"), QStringLiteral("def"));

    SetProgramFolder(dir.path());
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROGRAM_FILES), QStringLiteral("/usr"));
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_WINDOWS), QStringLiteral("/etc"));
    EXPECT_EQ(GetSpecialFolderPath(12345), dir.path());   // unknown: the program folder
    EXPECT_EQ(GetMyDocumentsPath(), MyDocumentsFolder());
    EXPECT_FALSE(GetDesktopPath().isEmpty());
    EXPECT_EQ(GetCommonAppDataPath(), CommonAppDataFolder());
    SetProgramFolder(QString());
}

// Runs in a fresh run of this program (see below), with the driver manager pointed at the
// test's own files.
void CheckDataSourceList()
{
    const QList<DataSourceEntry> list = ListDataSources();
    QComboBox combo;
    // Must be gone after filling, which shows that the list is replaced and not extended.
    combo.addItem("stale");
    FillDsnList(&combo);

    // The file defines four sources, but zz_ansi is left out because of its driver. PostgreSQL is
    // engine 1 whether the driver is given by name (zz_pg) or by library path (zz_pgpath), and
    // FreeTDS is engine 0.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, QStringLiteral("zz_pg"));
    EXPECT_EQ(list[0].engine, 1);
    EXPECT_EQ(list[1].name, QStringLiteral("zz_tds"));
    EXPECT_EQ(list[1].engine, 0);
    EXPECT_EQ(list[2].name, QStringLiteral("zz_pgpath"));
    EXPECT_EQ(list[2].engine, 1);

    // Three sources plus the leading (なし) row, so source n sits at row n + 1 with its engine
    // number as item data.
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("(なし)"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("zz_pg"));
    EXPECT_EQ(combo.itemData(1).toInt(), 1);
    EXPECT_EQ(combo.itemData(2).toInt(), 0);
}

TEST(FileHelpers, DataSourceList)
{
    // The child process takes this branch. Without the early return it would start another child
    // in turn, without end.
    if (qEnvironmentVariableIsSet("ZZ_DSN_LIST_CHILD")) {
        CheckDataSourceList();
        return;
    }
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("odbcinst.ini", "[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n"
                          "[PostgreSQL ANSI]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so\n");
    write("odbc.ini", "[zz_pg]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\n"
                      "[zz_ansi]\nDriver=PostgreSQL ANSI\n"
                      "[zz_tds]\nDriver=FreeTDS\nServer=sql.example\n"
                      "[zz_pgpath]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\n");
    write("empty.ini", "");
    // The driver manager fixes where its files are at its first use in a process, so the list is
    // read by a fresh run of this test alone.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // unixODBC looks for its system files in this folder. Pointing ODBCINI at an empty file keeps
    // the user's own data sources out of the list.
    env.insert("ODBCSYSINI", dir.path());
    env.insert("ODBCINI", dir.filePath("empty.ini"));
    env.insert("ZZ_DSN_LIST_CHILD", "1");
    child.setProcessEnvironment(env);
    // Joins error output to normal output, so the message below can show everything the child
    // printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FileHelpers.DataSourceList"});
    // The exit code means something only once the child has ended. It is also how failed checks in
    // the child reach this run.
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}
