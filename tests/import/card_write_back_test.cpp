// What the card window writes onto a memory card before reading it: the driver and roll-call
// lists from the database, and the recorder update with its version compare.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "import/CardWriteBack.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE leaves just this helper, not the calling test, which goes on with the failure
// recorded.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives a test an open connection to a test database and two temporary folders, one as the card
// and one as the program folder. Tests fill the tables, run a write and compare the card's files
// byte by byte, together with the log and the dialogs.
class CardWriteBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb_);
        ASSERT_TRUE(db_.open(tdb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        // The tests compare complete lists, so rows already in these tables would appear in them.
        ASSERT_TRUE(db_.execute(QStringLiteral("DELETE FROM Drivers")));
        ASSERT_TRUE(db_.execute(QStringLiteral("DELETE FROM TenkoMst")));
        card_ = dir_.filePath(QStringLiteral("card"));
        program_ = dir_.filePath(QStringLiteral("program"));
        QDir().mkpath(card_);
        QDir().mkpath(program_);
    }

    void addDriver(int id, const QVariant& name, int deleted = 0)
    {
        ASSERT_TRUE(db_.execute(QStringLiteral("INSERT INTO Drivers (ID, Name, Rec_DelFlag) VALUES (?, ?, ?)"),
                                {id, name, deleted}));
    }
    void addQuestion(int tenkoId, int seqNo, const QString& text, int deleted = 0)
    {
        ASSERT_TRUE(db_.execute(QStringLiteral("INSERT INTO TenkoMst (TenkoID, SeqNo, Dispdata, Rec_DelFlag) VALUES (?, ?, ?, ?)"),
                                {tenkoId, seqNo, text, deleted}));
    }
    // A new object for every call, so no state inside it carries over from one write to the next.
    // log_ does add up over the calls.
    CardWriteBack writeBack()
    {
        CardWriteBack wb(db_, card_, program_);
        wb.setLog([this](const QString& t) { log_ << t; });
        return wb;
    }
    QString cardFile(const char* name) const { return QDir(card_).filePath(QString::fromLatin1(name)); }

    TestDb tdb_;
    DbConnection db_;
    QTemporaryDir dir_;
    QString card_;
    QString program_;
    QStringList log_;
};

} // namespace

TEST_F(CardWriteBackTest, DriverList)
{
    ScopedDialogService dialogs;
    {
        SCOPED_TRACE("no drivers");
        EXPECT_TRUE(writeBack().WriteDriverList());
        // Even with no drivers the closing line end is written, and it has no line break after it.
        EXPECT_EQ(ReadBytes(cardFile("driverlist.dat")), QByteArray("end"));
    }
    addDriver(3, QVariant(QMetaType(QMetaType::QString)));   // NULL name
    addDriver(12, QStringLiteral("運転　太郎～"));
    addDriver(5, QStringLiteral("削除済み"), 1);
    addDriver(0, QStringLiteral("ゼロ"));
    {
        SCOPED_TRACE("drivers 12 and 3, highest first, deleted and non-positive ones left out");
        EXPECT_TRUE(writeBack().WriteDriverList());
        // Driver 5 is flagged as deleted and 0 is not positive, so two lines remain. The NULL name
        // of driver 3 leaves an empty field after the comma, and the text is encoded as CP932.
        EXPECT_EQ(ReadBytes(cardFile("driverlist.dat")), ToCp932(QStringLiteral("12,運転　太郎～\r\n3,\r\nend")));
        EXPECT_EQ(log_, (QStringList{QStringLiteral("ドライバーリスト作成開始"), QStringLiteral("ドライバーリスト作成開始")}));
    }
    {
        SCOPED_TRACE("a change of letter case alone is not written");
        ASSERT_TRUE(db_.execute(QStringLiteral("UPDATE Drivers SET Name='abc' WHERE ID=3")));
        // The database now gives 3,abc while the card has 3,ABC. The two differ in case alone, so
        // the write is skipped, yet the call still reports success.
        WriteBytes(cardFile("driverlist.dat"), ToCp932(QStringLiteral("12,運転　太郎～\r\n3,ABC\r\nend")));
        EXPECT_TRUE(writeBack().WriteDriverList());
        EXPECT_EQ(ReadBytes(cardFile("driverlist.dat")), ToCp932(QStringLiteral("12,運転　太郎～\r\n3,ABC\r\nend")));
    }
    {
        SCOPED_TRACE("the card's file is found in any letter case and replaced where it is");
        QFile::remove(cardFile("driverlist.dat"));
        WriteBytes(cardFile("DriverList.DAT"), "old");
        EXPECT_TRUE(writeBack().WriteDriverList());
        EXPECT_EQ(ReadBytes(cardFile("DriverList.DAT")), ToCp932(QStringLiteral("12,運転　太郎～\r\n3,abc\r\nend")));
        // The single entry shows that the existing file was overwritten under its own spelling and
        // no second file was made beside it.
        EXPECT_EQ(QDir(card_).entryList(QDir::Files), QStringList{QStringLiteral("DriverList.DAT")});
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(CardWriteBackTest, CallList)
{
    ScopedDialogService dialogs;
    {
        SCOPED_TRACE("without roll call nothing is done");
        // A question is in the master, so the absent file below can be put down to the false
        // argument. The call still returns true, which lets the read go on.
        addQuestion(1, 1, QStringLiteral("体調は？"));
        EXPECT_TRUE(writeBack().WriteCallList(false));
        EXPECT_FALSE(QFile::exists(cardFile("calllist.dat")));
        EXPECT_TRUE(log_.isEmpty());
    }
    {
        SCOPED_TRACE("rows in order of TenkoID and SeqNo, every line ended");
        // Added out of order and with two rows that must stay out: the one flagged as deleted and
        // the one with TenkoID 0. Row 1,1 is still there from the block above.
        addQuestion(2, 1, QStringLiteral("b"));
        addQuestion(1, 2, QStringLiteral("睡眠は十分？"));
        addQuestion(1, 3, QStringLiteral("x"), 1);
        addQuestion(0, 1, QStringLiteral("y"));
        EXPECT_TRUE(writeBack().WriteCallList(true));
        // Unlike the driver list, this one has no closing end line.
        EXPECT_EQ(ReadBytes(cardFile("calllist.dat")), ToCp932(QStringLiteral("1,1,体調は？\r\n1,2,睡眠は十分？\r\n2,1,b\r\n")));
        EXPECT_EQ(log_, QStringList{QStringLiteral("点呼リスト作成開始")});
    }
    ASSERT_TRUE(db_.execute(QStringLiteral("DELETE FROM TenkoMst")));
    {
        SCOPED_TRACE("an empty master empties a card list that was not empty");
        EXPECT_TRUE(writeBack().WriteCallList(true));
        // Existence is asserted first because QFileInfo also reports size 0 for a missing file.
        ASSERT_TRUE(QFile::exists(cardFile("calllist.dat")));
        EXPECT_EQ(QFileInfo(cardFile("calllist.dat")).size(), 0);
    }
    {
        SCOPED_TRACE("and writes nothing where the card had none");
        // An empty master counts as equal to a missing card list, so no file is made.
        QFile::remove(cardFile("calllist.dat"));
        EXPECT_TRUE(writeBack().WriteCallList(true));
        EXPECT_FALSE(QFile::exists(cardFile("calllist.dat")));
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(CardWriteBackTest, ListFailureAsksWhetherToGoOn)
{
    addDriver(12, QStringLiteral("a"));
    // Two ways to fail: a target folder that does not exist, or a query on a dropped table. The
    // dropping case stands last, since the table is not created again in the loop.
    struct Case {
        const char* name;
        bool answer;
        bool dropTable;
    };
    for (const Case c : {Case{"write fails, No stops", false, false}, Case{"write fails, Yes goes on", true, false},
                         Case{"query fails, No stops", false, true}}) {
        SCOPED_TRACE(c.name);
        if (c.dropTable) {
            ASSERT_TRUE(db_.execute(QStringLiteral("DROP TABLE Drivers")));
        }
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {c.answer};
        // A card folder that is not there cannot be written.
        const QString drive = c.dropTable ? card_ : dir_.filePath(QStringLiteral("gone"));
        // In the query case this is the file the write is aimed at, so its unchanged content
        // proves that a failed query does not truncate or replace the list.
        WriteBytes(QDir(card_).filePath(QStringLiteral("driverlist.dat")), "12,old\r\nend");
        CardWriteBack wb(db_, drive, program_);
        // The user's answer is the return value: Yes goes on with the read, No stops it.
        EXPECT_EQ(wb.WriteDriverList(), c.answer);
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("yesno"));
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("ドライバーリスト作成エラー"));
        // The cause in the middle of the text can vary, so the fixed start and end are compared.
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("ドライバーリスト作成失敗:\n")));
        EXPECT_TRUE(dialogs->entries[0].text.endsWith(QStringLiteral(")\n\nこのまま読み取りを続けますか？")));
        // The old list stays as it was.
        EXPECT_EQ(ReadBytes(QDir(card_).filePath(QStringLiteral("driverlist.dat"))), QByteArray("12,old\r\nend"));
    }
    {
        SCOPED_TRACE("roll call: its own title");
        ScopedDialogService dialogs;
        ASSERT_TRUE(db_.execute(QStringLiteral("DROP TABLE TenkoMst")));
        CardWriteBack wb(db_, card_, program_);
        // No answer is scripted here, and the call returns false, as it does for No.
        EXPECT_FALSE(wb.WriteCallList(true));
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("点呼リスト作成エラー"));
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("点呼リスト作成失敗:\n")));
    }
}

TEST(CardVersionInfo, LastLineFirstThreeFields)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* version;
    };
    // The first three tab-separated fields are joined as text, so 1, 02, 3 gives 1023 with the
    // zero kept, and a fourth field is dropped. A line break at the end opens no new last line: 9
    // 9 9 followed by 1 0 2 gives 102. An empty file gives 0.
    const Case cases[] = {
        {"three fields", "1\t02\t3", "1023"},
        {"more fields", "1\t0\t2\t9", "102"},
        {"only the last line counts", "9\t9\t9\r\n1\t0\t2\r\n", "102"},
        {"a short last line", "1\t0\t2\r\n0", "0"},
        {"empty fields", "9\t\t", "9"},
        {"empty file", "", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("v.txt"));
        WriteBytes(path, c.bytes);
        EXPECT_EQ(CardWriteBack::ReadVersionInfo(path), QString::fromLatin1(c.version));
    }
    EXPECT_EQ(CardWriteBack::ReadVersionInfo(dir.filePath(QStringLiteral("missing.txt"))), QStringLiteral("0"));
}

TEST_F(CardWriteBackTest, RecorderUpdate)
{
    const QString update = CardWriteBack::UpdateFolder(program_);
    const QString noUpdate = QStringLiteral("車載器アップデートはありません");
    const QString check = QStringLiteral("車載器アップデートチェック");
    const QString copying = QStringLiteral("車載器アップデートファイルコピー開始");
    {
        SCOPED_TRACE("no update archive: nothing but the check line");
        ScopedDialogService dialogs;
        // Without an archive even the line saying that there is no update is absent.
        writeBack().CopyRecorderUpdate();
        EXPECT_EQ(log_, QStringList{check});
    }
    WriteBytes(QDir(update).filePath(QStringLiteral("fw_new.TGZ")), "new firmware");
    struct Case {
        const char* name;
        QByteArray cardVersion;    // empty: no version file on the card
        QByteArray updateVersion;
        bool copied;
    };
    // The joined versions are compared as text without regard to case, and a copy follows when the
    // card's is smaller. 101 is below 102, so it copies; 9 is above 10 because the first
    // characters decide; a missing file and a last line of 0 both count as 0, which is below 100.
    const Case cases[] = {
        {"card without a version file", {}, "1\t0\t0", true},
        {"older of equal length", "1\t0\t1", "1\t0\t2", true},
        {"equal", "1\t0\t2\r\n", "1\t0\t2", false},
        {"later", "1\t0\t3", "1\t0\t2", false},
        {"9 against 10 compares as text", "9\t\t", "10\t\t", false},
        {"a short last line counts as 0", "1\t2\t3\r\n0", "1\t0\t0", true},
        {"letter case does not count", "1\t0\tA", "1\t0\ta", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDialogService dialogs;
        QDir(card_).removeRecursively();
        QDir().mkpath(card_);
        WriteBytes(cardFile("old.tgz"), "old firmware");
        if (!c.cardVersion.isEmpty())
            WriteBytes(cardFile("VerInfoNew.txt"), c.cardVersion);
        WriteBytes(QDir(update).filePath(QStringLiteral("verinfonew.txt")), c.updateVersion);
        log_.clear();
        writeBack().CopyRecorderUpdate();
        if (c.copied) {
            EXPECT_EQ(log_, (QStringList{check, copying}));
            QStringList files = QDir(card_).entryList(QDir::Files, QDir::Name);
            // The exact list also shows what was removed: old.tgz is gone, and VerInfoNew.txt was
            // replaced by the update's own spelling, not left beside it.
            EXPECT_EQ(files, (QStringList{QStringLiteral("fw_new.TGZ"), QStringLiteral("verinfonew.txt")}));
            EXPECT_EQ(ReadBytes(cardFile("fw_new.TGZ")), QByteArray("new firmware"));
            EXPECT_EQ(ReadBytes(cardFile("verinfonew.txt")), c.updateVersion);
            // Copied once: the card now carries the update's version.
            log_.clear();
            writeBack().CopyRecorderUpdate();
            EXPECT_EQ(log_, (QStringList{check, noUpdate}));
        } else {
            EXPECT_EQ(log_, (QStringList{check, noUpdate}));
            EXPECT_TRUE(QFile::exists(cardFile("old.tgz")));
            EXPECT_FALSE(QFile::exists(cardFile("fw_new.TGZ")));
        }
        EXPECT_TRUE(dialogs->entries.isEmpty());
    }
    {
        SCOPED_TRACE("a copy that fails shows its message, and the read goes on");
        ScopedDialogService dialogs;
        // The update folder still holds the last case's files. A card folder that does not exist
        // has no version file, so it counts as 0 and the copy is tried.
        CardWriteBack wb(db_, dir_.filePath(QStringLiteral("gone")), program_);
        wb.CopyRecorderUpdate();
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("アップデートファイル書込エラー"));
        EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("アップデートファイルコピー時に障害が発生しました。\n")));
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("gone/verinfonew.txt"))));
    }
}

TEST(CardWriteBack, CardFolders)
{
    QTemporaryDir dir;
    // Never opened: making the folders needs no database.
    DbConnection unused;
    CardWriteBack wb(unused, dir.path(), dir.path());
    wb.PrepareCardFolders();
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("drvdata"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".backup"))).isDir());
    // Failures pass silently.
    CardWriteBack(unused, dir.filePath(QStringLiteral("no/such")), dir.path()).PrepareCardFolders();
}
