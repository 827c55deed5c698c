// Card tar archives through libarchive and the consulting-data 7z archives through 7zz,
// on archives built here so that each case shows what it holds.
#include "core/ArchiveWrappers.h"
#include "platform/Archive.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

namespace {

// One archive entry. The same list serves as input for the tar writer and as the expected contents
// after unpacking.
struct Member {
    QByteArray path;
    QByteArray data;          // ignored for folders and links
    int type = AE_IFREG;
    QByteArray linkTarget;
};

// Writes a tar (gzip-compressed when gz) archive with libarchive's writer.
void WriteTar(const QString& file, const QList<Member>& members, bool gz)
{
    // libarchive wants format and filter chosen before the file is opened, and each entry's header
    // written before its data.
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (gz)
        archive_write_add_filter_gzip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(file).constData()), ARCHIVE_OK);
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.path.constData());
        archive_entry_set_filetype(e, m.type);
        archive_entry_set_perm(e, m.type == AE_IFDIR ? 0755 : 0644);
        if (m.type == AE_IFLNK)
            archive_entry_set_symlink(e, m.linkTarget.constData());
        // The size goes into the tar header, which precedes the data, so it must be set before
        // archive_write_header. Folders and links carry no data and get 0.
        archive_entry_set_size(e, m.type == AE_IFREG ? m.data.size() : 0);
        archive_write_header(a, e);
        if (m.type == AE_IFREG)
            archive_write_data(a, m.data.constData(), size_t(m.data.size()));
        archive_entry_free(e);
    }
    // Closing writes the end of the archive and flushes the compressor, so the file is complete
    // before a test reads it.
    archive_write_close(a);
    archive_write_free(a);
}

// Returns a marker instead of empty bytes when the file can't be opened. Otherwise a missing
// CARD/EMPTY.DAT would compare equal to its expected empty contents.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& data)
{
    // Creates the parent folders first, so callers can name nested paths such as
    // out/CARD/HEADER.DAT directly. Opening with WriteOnly then cuts an existing file to zero
    // length.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// CARD/DATA has no folder entry of its own, so unpacking has to create it for D0001.TAR. That
// member is plain data despite its extension, and EMPTY.DAT covers a file of zero length.
const QList<Member> CardMembers = {
    {"CARD", {}, AE_IFDIR, {}},
    {"CARD/HEADER.DAT", QByteArray("header\r\n"), AE_IFREG, {}},
    {"CARD/EVENT.DAT", QByteArray(5000, '\x07'), AE_IFREG, {}},
    {"CARD/DATA/D0001.TAR", QByteArray("page"), AE_IFREG, {}},
    {"CARD/EMPTY.DAT", QByteArray(), AE_IFREG, {}},
};

} // namespace

TEST(ArchiveWrappers, TarResultCodes)
{
    struct Case { int code; int result; };
    // Small codes such as 1 and 9 pass through, and 0x8005, 0x8008, 0x8010 and 0x8011 count as
    // success. Other accepted codes keep their hex digits as a decimal number, so 0x8012 becomes
    // 8012, not 32786. The remaining ones, such as 10 and -1, give ArchiveNotRun.
    const Case cases[] = {
        {0, 0}, {1, 1}, {9, 9}, {0x8005, 0}, {0x8008, 0}, {0x8010, 0}, {0x8011, 0},
        {0x8012, 8012}, {0x8025, 8025}, {0x8004, 8004}, {10, ArchiveNotRun}, {0x800B, ArchiveNotRun},
        {0x801A, ArchiveNotRun}, {-1, ArchiveNotRun},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TarCodeToResult(c.code), c.result) << std::hex << c.code;
}

TEST(ArchiveWrappers, CardTarArchivesUnpack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gz = dir.filePath("card.tar.gz"), tar = dir.filePath("card.tar");
    WriteTar(gz, CardMembers, true);
    WriteTar(tar, CardMembers, false);
    EXPECT_EQ(TarArchiveType(tar), 1);
    EXPECT_EQ(TarArchiveType(gz), 2);

    // A stale file of the same name is overwritten.
    WriteFile(dir.filePath("out/CARD/HEADER.DAT"), "old contents, longer than the new");
    // The gzip archive goes into the folder holding the stale file, where leftover bytes would
    // show up in the comparison. The plain one goes to out2/new, where neither level exists yet.
    for (const QString& archive : {gz, tar}) {
        const QString out = dir.filePath(archive == gz ? "out" : "out2/new");
        ASSERT_EQ(ExtractTarArchive(nullptr, archive, out), 0) << archive.toStdString();
        for (const Member& m : CardMembers) {
            if (m.type == AE_IFREG) {
                EXPECT_EQ(ReadAll(out + "/" + QString::fromUtf8(m.path)), m.data) << m.path.constData();
            }
        }
    }
}

TEST(ArchiveWrappers, NonArchivesAndDamagedArchivesFail)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt"), empty = dir.filePath("empty.tar");
    WriteFile(text, QByteArray("just some text, not an archive\n").repeated(40));
    WriteFile(empty, QByteArray());
    // Covers three different reasons for refusal: contents of another kind, a file of zero bytes,
    // and a path that doesn't exist.
    for (const QString& f : {text, empty, dir.filePath("missing.tar")}) {
        EXPECT_EQ(TarArchiveType(f), 0) << f.toStdString();
        EXPECT_EQ(ExtractTarArchive(nullptr, f, dir.filePath("out")), ArchiveNotRun);
        EXPECT_EQ(Extract7zArchive(nullptr, f, dir.filePath("out")), ArchiveNotRun);
    }
    // All the refused calls above were given this target, so none of them may create the folder
    // before the input has been accepted.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));

    // A gzip-compressed tar cut short: recognised, but unpacking reports the damage.
    const QString gz = dir.filePath("card.tar.gz"), cut = dir.filePath("cut.tar.gz");
    QList<Member> big = CardMembers;
    QByteArray noise;
    // The largest product is 199999 * 7919 = 1583792081, which still fits in an int. The bytes
    // repeat after 2048 steps, so this data compresses well despite its name.
    for (int i = 0; i < 200000; ++i)
        noise.append(char((i * 7919) >> 3));
    big.append({"CARD/BIG.DAT", noise, AE_IFREG, {}});
    WriteTar(gz, big, true);
    // Keeps the first two thirds of the compressed bytes. The start of the gzip stream survives,
    // so the type is still 2, but its end is lost.
    WriteFile(cut, ReadAll(gz).left(int(QFileInfo(gz).size() * 2 / 3)));
    ASSERT_EQ(TarArchiveType(cut), 2);
    const int r = ExtractTarArchive(nullptr, cut, dir.filePath("cutout"));
    EXPECT_GT(r, 0);
    EXPECT_EQ(r, 8012);
}

TEST(ArchiveWrappers, TarMembersNeverLandOutsideTheTarget)
{
    QTemporaryDir dir;
    const QString evil = dir.filePath("evil.tar");
    const QString outsideAbs = dir.filePath("abs.txt");
    // Good members stand first and last, so unpacking must carry on past the refused ones. The
    // link points at the temporary folder itself: if it were created and followed, the member
    // after it would land there as through.txt.
    WriteTar(evil,
             {{"ok/first.txt", "1", AE_IFREG, {}},
              {"../escaped.txt", "x", AE_IFREG, {}},
              {"ok/../../escaped2.txt", "x", AE_IFREG, {}},
              {QFile::encodeName(outsideAbs), "x", AE_IFREG, {}},
              {"ok/link", {}, AE_IFLNK, QFile::encodeName(dir.path())},
              {"ok/link/through.txt", "x", AE_IFREG, {}},
              {"ok/last.txt", "2", AE_IFREG, {}}},
             false);
    // The target lies two levels down, so climbing out by one level ends in t, still inside the
    // temporary folder where the checks below can see it. For example, ok/../../escaped2.txt would
    // become t/escaped2.txt.
    const QString out = dir.filePath("t/out");
    // Refused members show in the result, although the good ones have been written.
    EXPECT_EQ(ExtractTarArchive(nullptr, evil, out), 8020);
    EXPECT_EQ(ReadAll(out + "/ok/first.txt"), "1");
    EXPECT_EQ(ReadAll(out + "/ok/last.txt"), "2");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped2.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("t/escaped2.txt")));
    EXPECT_FALSE(QFileInfo::exists(outsideAbs));
    EXPECT_FALSE(QFileInfo(out + "/ok/link").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("through.txt")));

    // Dots are refused only when they form a whole path part, so ..x and a..b are ordinary names,
    // and a single dot part is accepted.
    for (const char* p : {"a/b.txt", "CARD/./x", "..x/y", "a..b"})
        EXPECT_TRUE(IsSafeMemberPath(QString::fromUtf8(p))) << p;
    // Backslashes count as separators and drive letters are refused, with or without a separator
    // after the colon, even though neither is special on Linux.
    for (const char* p : {"", "/etc/passwd", "..", "a/../../b", "..\\x", "C:\\x", "c:x"})
        EXPECT_FALSE(IsSafeMemberPath(QString::fromUtf8(p))) << p;
}

TEST(ArchiveWrappers, PasswordProtected7z)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("export");
    WriteFile(src + "/General.csv", "1,2,3\r\n");
    // The name is not ASCII and the extension is in capitals, yet the file must be packed. The
    // contents are not valid UTF-8 and must come back byte for byte.
    WriteFile(src + "/運転者.CSV", QByteArray("\x89\x5E\x93\x5D,4\r\n"));
    WriteFile(src + "/readme.txt", "not packed");
    WriteFile(src + "/sub/inner.csv", "not packed either");

    // CompressCsvTo7z takes the name without its extension and adds .7z itself, whereas listing
    // and extracting need the full file name.
    const QString base = dir.filePath("consult");
    ASSERT_EQ(CompressCsvTo7z(nullptr, base, src), 0);
    const QString archive = base + ".7z";
    ASSERT_TRUE(IsSevenZipArchive(archive));
    EXPECT_FALSE(IsTarArchive(archive));

    // Without the password (or with a wrong one) not even the names can be read.
    QStringList names;
    EXPECT_NE(ListSevenZip(archive, QString(), &names), 0);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_NE(ListSevenZip(archive, QStringLiteral("7341m-qx#6047"), &names), 0);
    QFile raw(archive);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("General"));

    ASSERT_EQ(ListSevenZip(archive, ArchivePassword(), &names), 0);
    // Sorted so that the comparison doesn't depend on the order of members in the archive.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("General.csv"), QStringLiteral("運転者.CSV")}));

    const QString out = dir.filePath("import");
    // Existing output must be replaced completely; the longer old text would otherwise leave a
    // tail behind.
    WriteFile(out + "/General.csv", "stale contents that are longer");
    ASSERT_EQ(Extract7zArchive(nullptr, archive, out), 0);
    EXPECT_EQ(ReadAll(out + "/General.csv"), "1,2,3\r\n");
    EXPECT_EQ(ReadAll(out + "/運転者.CSV"), QByteArray("\x89\x5E\x93\x5D,4\r\n"));
    EXPECT_FALSE(QFileInfo::exists(out + "/readme.txt"));

    // A missing source folder is a failure, not an empty success.
    EXPECT_NE(CompressCsvTo7z(nullptr, dir.filePath("none"), dir.filePath("no-such-folder")), 0);
    // The 7-Zip program missing: did not run.
    SetSevenZipProgram(dir.filePath("no-7zz-here"));
    EXPECT_EQ(Extract7zArchive(nullptr, archive, out), ArchiveNotRun);
    EXPECT_EQ(CompressCsvTo7z(nullptr, base, src), ArchiveNotRun);
    SetSevenZipProgram(QString());
}

TEST(ArchiveWrappers, SecondOperationWhileOneRunsDoesNotRun)
{
    QTemporaryDir dir;
    // A 7-Zip stand-in that takes a while, so that a second call meets it running.
    const QString slow = dir.filePath("slow7zz");
    WriteFile(slow, "#!/bin/sh\nsleep 1\nexit 0\n");
    // WriteFile creates an ordinary file, so the script needs the execute permission before it can
    // be started.
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WriteFile(dir.filePath("src/a.csv"), "1\r\n");
    // Begins with the 7z signature, so the refusal below can be put down to the running operation
    // and not to the file type.
    WriteFile(dir.filePath("x.7z"), QByteArray("7z\xBC\xAF\x27\x1C", 6) + QByteArray(32, '\0'));
    SetSevenZipProgram(slow);
    // Written by the worker and read here only after join, so it needs no lock. The -1 tells a
    // result that was never stored from success.
    int first = -1;
    std::thread worker([&] { first = CompressCsvTo7z(nullptr, dir.filePath("out"), dir.filePath("src")); });
    QElapsedTimer t;
    t.start();
    // Without this wait the calls below could run before the worker has started its program. The
    // limit of 5 seconds keeps a failed start from hanging the test.
    while (!SevenZipIsRunning() && t.elapsed() < 5000)
        QThread::msleep(1);
    EXPECT_TRUE(SevenZipIsRunning());
    // This call and the next must both come while the script is still in its one-second sleep.
    // They use other files than the worker, so the limit holds across archives and for both
    // directions.
    EXPECT_EQ(Extract7zArchive(nullptr, dir.filePath("x.7z"), dir.filePath("t")), ArchiveNotRun);
    EXPECT_EQ(CompressCsvTo7z(nullptr, dir.filePath("out2"), dir.filePath("src")), ArchiveNotRun);
    // The worker must be finished before its result is read and before the program path is
    // changed.
    worker.join();
    EXPECT_EQ(first, 0);
    SetSevenZipProgram(QString());
}
