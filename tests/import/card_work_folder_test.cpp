// The card window's work-folder steps on generated cards: copy, unpacking, the marker, the
// layout check and the clearing of the card, with the cards a recorder leaves and bad ones.
#include "coregui/ScriptedDialogService.h"
#include "fixtures/CardGenerator.h"
#include "import/CardWorkFolder.h"
#include "platform/Cp932.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A short drive over midnight: two chart pages.
cardgen::Script ShortDrive(int kind)
{
    cardgen::Script s;
    // Kind 1 makes the generator write the archive form, drvdata/alldata.tar; kind 0 writes the
    // folder form with chart, events and route1.dat in the card's root.
    s.DataKind = kind;
    s.Start = cardgen::Wall(2024, 5, 1, 23, 58, 0);
    // Counted in seconds from 23:58:00, the first stop ends at 23:59:00, the drive of 120 crosses
    // midnight and ends at 00:01:00, and the last stop ends at 00:03:00. That puts data on both
    // days, hence the two pages.
    s.stop(60).drive(120, 0, 40).drive(60, 40, 0).stop(60);
    return s;
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Every file below the folder, relative, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList out;
    // Hidden is needed because a name with a leading dot counts as hidden on Unix; without it the
    // files of .backup would drop out of the lists. Folders are not listed, so an empty folder has
    // to be checked on its own.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // The order of directory iteration is unspecified, and the tests compare whole lists.
    out.sort();
    return out;
}

// Gives a test its own temporary card folder and work folder path, plus one log shared by the step
// objects made through steps(). Tests fill the card, run the steps in order (copy, unpacking,
// layout check, clearing) and compare the files, log lines and dialogs that result.
class CardWorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card_ = dir_.filePath(QStringLiteral("card"));
        work_ = dir_.filePath(QStringLiteral("docs/WorkPath"));
        QDir().mkpath(card_);
    }
    // The log function captures the fixture, so the returned object must not outlive the test.
    // Objects made one after the other append to the same log_, which a test clears itself when it
    // needs separate lines. subRead asks for the spare data of .backup.
    CardWorkFolder steps(bool subRead = false)
    {
        CardWorkFolder wf(card_, work_, subRead);
        wf.setLog([this](const QString& t) { log_ << t; });
        return wf;
    }
    // The files the recorder and the window leave in the card's root besides the data.
    void addRootFiles()
    {
        WriteBytes(QDir(card_).filePath(QStringLiteral("driverlist.dat")), "end");
        WriteBytes(QDir(card_).filePath(QStringLiteral("calllist.dat")), "");
        WriteBytes(QDir(card_).filePath(QStringLiteral("verinfonew.txt")), "1\t0\t0");
        WriteBytes(QDir(card_).filePath(QStringLiteral("fw.tgz")), "fw");
    }
    QString w(const char* relative) const { return QDir(work_).filePath(QString::fromUtf8(relative)); }
    QString c(const char* relative) const { return QDir(card_).filePath(QString::fromUtf8(relative)); }

    QTemporaryDir dir_;
    QString card_;
    QString work_;
    QStringList log_;
};

} // namespace

TEST_F(CardWorkFolderTest, ArchiveCardFromCopyToClearing)
{
    cardgen::WriteCard(ShortDrive(1), card_);
    addRootFiles();
    // With subRead off the spare archive must be neither copied nor cleared. Its text is no
    // archive, so taking it by mistake would also break the unpacking.
    WriteBytes(c(".backup/alldata.tar"), "spare data stay");
    // What an earlier read left behind is cleared first.
    WriteBytes(w("old/stale.dat"), "x");
    WriteBytes(w("stale.txt"), "x");

    ScopedDialogService dialogs;
    CardWorkFolder wf = steps();
    ASSERT_TRUE(wf.CopyCardToWorkFolder());
    // Comparing the whole list proves two things at once: the stale files are gone, and the root
    // files such as driverlist.dat were not copied along.
    EXPECT_EQ(FilesBelow(work_), QStringList{QStringLiteral("alldata.tar")});
    ASSERT_TRUE(wf.ExtractCardArchives());
    EXPECT_EQ(log_, QStringList{QStringLiteral("解凍終了")});
    // The marker holds its own path; the day pages came out of their own archives.
    EXPECT_EQ(ReadBytes(w("events/Orvane.dat")), ToCp932(w("events/Orvane.dat") + QStringLiteral("\r\n")));
    const QStringList files = FilesBelow(work_);
    for (const char* f : {"chart/Data01.dat", "chart/Data02.dat", "chart/Data10_01.dat", "chart/data01.tgz",
                          "events/header.dat", "events/event.dat"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(f))) << f << " in " << files.join(u' ').toStdString();
    // "data01.dat" is found as the recorder spelled it.
    EXPECT_TRUE(wf.CheckWorkFolderLayout());
    EXPECT_EQ(log_.size(), 1);
    EXPECT_TRUE(dialogs->entries.isEmpty());

    dialogs->yesNoAnswers = {true};
    wf.ClearCardData(true);
    EXPECT_FALSE(QFileInfo::exists(work_));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("メモリカード"));
    EXPECT_EQ(dialogs->entries[0].text,
              QStringLiteral("二重読み込みを防止するためメモリカードのデータを消去します。\n\nよろしいですか？"));
    // drvdata is emptied; the lists, the update and the spare folder stay.
    EXPECT_TRUE(QFileInfo(c("drvdata")).isDir());
    EXPECT_EQ(FilesBelow(card_), (QStringList{QStringLiteral(".backup/alldata.tar"), QStringLiteral("calllist.dat"),
                                             QStringLiteral("driverlist.dat"), QStringLiteral("fw.tgz"),
                                             QStringLiteral("verinfonew.txt")}));
}

TEST_F(CardWorkFolderTest, FolderCardFromCopyToClearing)
{
    cardgen::WriteCard(ShortDrive(0), card_);
    addRootFiles();
    // An empty drvdata folder must not make the card count as an archive card. It also has to
    // survive the clearing at the end.
    QDir().mkpath(c("drvdata"));
    ScopedDialogService dialogs;
    CardWorkFolder wf = steps();
    ASSERT_TRUE(wf.CopyCardToWorkFolder());
    ASSERT_TRUE(wf.ExtractCardArchives());
    EXPECT_TRUE(log_.isEmpty());   // nothing to unpack, no marker
    EXPECT_EQ(FilesBelow(work_), (QStringList{QStringLiteral("chart/Data1.dat"), QStringLiteral("chart/Data2.dat"),
                                             QStringLiteral("events/callevent.dat"), QStringLiteral("events/etcevent.dat"),
                                             QStringLiteral("events/event.dat"), QStringLiteral("events/header.dat"),
                                             QStringLiteral("route1.dat")}));
    EXPECT_EQ(ReadBytes(w("route1.dat")), ReadBytes(c("route1.dat")));
    EXPECT_TRUE(wf.CheckWorkFolderLayout());

    const QStringList before = FilesBelow(card_);
    {
        SCOPED_TRACE("an error record: work folder gone, card untouched, nothing asked");
        wf.ClearCardData(false);
        EXPECT_FALSE(QFileInfo::exists(work_));
        EXPECT_TRUE(dialogs->entries.isEmpty());
        EXPECT_EQ(FilesBelow(card_), before);
    }
    {
        SCOPED_TRACE("registered, answered No: every card file stays");
        // The block before removed the work folder, so the card is copied again to have one that
        // the clearing can remove.
        ASSERT_TRUE(wf.CopyCardToWorkFolder());
        dialogs->yesNoAnswers = {false};
        wf.ClearCardData(true);
        EXPECT_FALSE(QFileInfo::exists(work_));
        EXPECT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(FilesBelow(card_), before);
    }
    {
        SCOPED_TRACE("registered, answered Yes: chart, events and route1.dat go");
        dialogs->yesNoAnswers = {true};
        // No copy comes first here: the card is cleared although the work folder is already gone.
        wf.ClearCardData(true);
        EXPECT_EQ(FilesBelow(card_), (QStringList{QStringLiteral("calllist.dat"), QStringLiteral("driverlist.dat"),
                                                 QStringLiteral("fw.tgz"), QStringLiteral("verinfonew.txt")}));
        EXPECT_TRUE(QFileInfo(c("drvdata")).isDir());
        // chart goes as a folder, whereas drvdata is only emptied. FilesBelow would not show an
        // empty chart folder, so it is checked separately.
        EXPECT_FALSE(QFileInfo::exists(c("chart")));
    }
}

TEST_F(CardWorkFolderTest, NamesInAnyLetterCase)
{
    {
        SCOPED_TRACE("folder form");
        cardgen::WriteCard(ShortDrive(0), card_);
        QDir(card_).rename(QStringLiteral("chart"), QStringLiteral("CHART"));
        QDir(card_).rename(QStringLiteral("events"), QStringLiteral("Events"));
        QDir(card_).rename(QStringLiteral("route1.dat"), QStringLiteral("Route1.DAT"));
        QDir(c("Events")).rename(QStringLiteral("header.dat"), QStringLiteral("HEADER.DAT"));
        CardWorkFolder wf = steps();
        ASSERT_TRUE(wf.CopyCardToWorkFolder());
        // The copy is stored under the fixed name route1.dat, although the card has Route1.DAT.
        EXPECT_TRUE(QFileInfo::exists(w("route1.dat")));
        EXPECT_TRUE(wf.CheckWorkFolderLayout()) << log_.join(u'\n').toStdString();
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {true};
        wf.ClearCardData(true);
        EXPECT_TRUE(FilesBelow(card_).isEmpty());
    }
    {
        SCOPED_TRACE("archive form");
        QDir(card_).removeRecursively();
        cardgen::WriteCard(ShortDrive(1), card_);
        QDir(card_).rename(QStringLiteral("drvdata"), QStringLiteral("DrvData"));
        QDir(c("DrvData")).rename(QStringLiteral("alldata.tar"), QStringLiteral("ALLDATA.TAR"));
        CardWorkFolder wf = steps();
        ASSERT_TRUE(wf.CopyCardToWorkFolder());
        ASSERT_TRUE(wf.ExtractCardArchives());
        EXPECT_TRUE(wf.CheckWorkFolderLayout()) << log_.join(u'\n').toStdString();
    }
}

TEST_F(CardWorkFolderTest, WhichDataAreTaken)
{
    {
        SCOPED_TRACE("alldata.tar wins over alldata.tgz");
        cardgen::WriteCard(ShortDrive(1), card_);
        // The content is plain text, so choosing this file would show twice: in the list of copied
        // files and in the unpacking.
        WriteBytes(c("drvdata/alldata.tgz"), "not this one");
        CardWorkFolder wf = steps();
        ASSERT_TRUE(wf.CopyCardToWorkFolder());
        EXPECT_EQ(FilesBelow(work_), QStringList{QStringLiteral("alldata.tar")});
        EXPECT_TRUE(wf.ExtractCardArchives());
    }
    {
        SCOPED_TRACE("spare data: the archive of .backup");
        QDir(card_).removeRecursively();
        cardgen::WriteCard(ShortDrive(1), card_, true);
        CardWorkFolder wf = steps(true);
        ASSERT_TRUE(wf.CopyCardToWorkFolder());
        ASSERT_TRUE(wf.ExtractCardArchives());
        EXPECT_TRUE(wf.CheckWorkFolderLayout());
        ScopedDialogService dialogs;
        dialogs->yesNoAnswers = {true};
        wf.ClearCardData(true);
        EXPECT_TRUE(FilesBelow(c(".backup")).isEmpty());
    }
    {
        SCOPED_TRACE("spare data ticked, archive only in drvdata: the root's folders are asked for");
        QDir(card_).removeRecursively();
        cardgen::WriteCard(ShortDrive(1), card_);
        ScopedDialogService dialogs;
        // There is no fallback from .backup to drvdata: the tar in drvdata is ignored, the search
        // moves to folder data in the root, and the missing chart folder is the first thing
        // reported.
        EXPECT_FALSE(steps(true).CopyCardToWorkFolder());
        EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("Chartフォルダが存在しません。\n\n")});
    }
}

TEST_F(CardWorkFolderTest, BadCards)
{
    // The step at which a card must fail. It selects the checks: a stop at the copy shows a
    // message box and logs nothing, while the two later stops write a log line and show no box.
    enum Stop { AtCopy, AtExtract, AtLayout };
    struct Case {
        const char* name;
        std::function<void(const QString& card)> make;
        Stop stop;
        QString text;   // the message box (AtCopy) or the log line
    };
    const auto rm = [](const QString& path) { QFile::remove(path); };
    const QList<Case> cases = {
        {"no data", [](const QString&) {}, AtCopy, QStringLiteral("Chartフォルダが存在しません。\n\n")},
        {"no events folder",
         [](const QString& card) { QDir().mkpath(card + QStringLiteral("/chart")); }, AtCopy,
         QStringLiteral("Eventsフォルダが存在しません。\n\n")},
        {"truncated alldata.tar",
         [](const QString& card) {
             cardgen::WriteCard(ShortDrive(1), card);
             QFile f(card + QStringLiteral("/drvdata/alldata.tar"));
             // A tar file consists of 512-byte blocks. 1000 bytes is one whole block and 488 bytes
             // of the next, so the archive breaks off inside its second block.
             f.resize(1000);
         },
         AtExtract, QStringLiteral("/alldataファイルを解凍できません:0x")},
        {"no header.dat in the archive",
         [](const QString& card) {
             // Has an event file and a page, so the header is the one thing left for the layout
             // check to miss. The last argument selects compression: false for a plain tar, true
             // for a tgz.
             cardgen::WriteTarFile(card + QStringLiteral("/drvdata/alldata.tar"),
                                   {{QStringLiteral("events/event.dat"), "e"}, {QStringLiteral("chart/data01.dat"), "c"}}, false);
         },
         AtLayout, QStringLiteral("headerファイルがありません")},
        {"the marker with data1.dat only",
         [](const QString& card) {
             cardgen::WriteCard(ShortDrive(0), card);
             // With the marker present, the layout check looks for data01 instead of data1. The
             // card has Data1.dat, so the check fails on the name the marker calls for.
             WriteBytes(card + QStringLiteral("/events/Orvane.dat"), "stale");
         },
         AtLayout, QStringLiteral("data01ファイルがありません")},
        {"an archive holding data03.tgz only",
         [](const QString& card) {
             QTemporaryDir x;
             // The page archive is built in a temporary folder of its own and its bytes are then
             // packed into alldata.tar. The unpacking succeeds; the check fails because data03
             // does not stand in for data01.
             cardgen::WriteTarFile(x.filePath(QStringLiteral("p.tgz")), {{QStringLiteral("data03.dat"), "c"}}, true);
             QFile p(x.filePath(QStringLiteral("p.tgz")));
             p.open(QIODevice::ReadOnly);
             cardgen::WriteTarFile(card + QStringLiteral("/drvdata/alldata.tar"),
                                   {{QStringLiteral("events/header.dat"), "h"}, {QStringLiteral("chart/data03.tgz"), p.readAll()}},
                                   false);
         },
         AtLayout, QStringLiteral("data01ファイルがありません")},
        {"folder data without data1.dat",
         [&rm](const QString& card) {
             cardgen::WriteCard(ShortDrive(0), card);
             // Without a marker the check asks for data1. The file is removed under the
             // generator's spelling, which matters where file names are case-sensitive.
             rm(card + QStringLiteral("/chart/Data1.dat"));
         },
         AtLayout, QStringLiteral("data1ファイルがありません")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case builds its card from nothing. The work folder is not reset here, because the
        // copy clears what an earlier case left in it.
        QDir(card_).removeRecursively();
        QDir().mkpath(card_);
        k.make(card_);
        const QStringList cardBefore = FilesBelow(card_);
        log_.clear();
        ScopedDialogService dialogs;
        CardWorkFolder wf = steps();
        const bool copied = wf.CopyCardToWorkFolder();
        EXPECT_EQ(copied, k.stop != AtCopy);
        if (k.stop == AtCopy) {
            ASSERT_EQ(dialogs->entries.size(), 1);
            EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("運行データ Not Found"));
            EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
            EXPECT_EQ(dialogs->entries[0].text, k.text);
            EXPECT_TRUE(log_.isEmpty());
        } else {
            const bool extracted = wf.ExtractCardArchives();
            EXPECT_EQ(extracted, k.stop != AtExtract);
            if (extracted) {
                EXPECT_FALSE(wf.CheckWorkFolderLayout());
            }
            ASSERT_FALSE(log_.isEmpty());
            if (k.stop == AtExtract) {
                // The work folder's path comes first and the code is appended, so the line ends in
                // /alldataファイルを解凍できません:0x8012.
                EXPECT_EQ(log_.back(), work_ + k.text + QStringLiteral("8012"));
            } else {
                EXPECT_EQ(log_.back(), k.text);
            }
            EXPECT_TRUE(dialogs->entries.isEmpty());
        }
        // A read that stops leaves the card as it was.
        EXPECT_EQ(FilesBelow(card_), cardBefore);
    }
}

TEST_F(CardWorkFolderTest, LayoutLinesOfMissingFolders)
{
    QDir().mkpath(work_);
    // The check stops at the first folder it misses: an empty work folder logs the chart line
    // alone, and the events line comes once chart exists. The two objects share log_, so the exact
    // list below shows both.
    EXPECT_FALSE(steps().CheckWorkFolderLayout());
    QDir().mkpath(w("chart"));
    EXPECT_FALSE(steps().CheckWorkFolderLayout());
    EXPECT_EQ(log_, (QStringList{work_ + QStringLiteral("/chartフォルダがありません"),
                                 work_ + QStringLiteral("/eventsフォルダがありません")}));
}
