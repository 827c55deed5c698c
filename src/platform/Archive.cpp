/*
 * Unpacks tar archives through libarchive and drives the external 7-Zip program, reporting both
 * through integer result codes. Extraction pairs a reader with a disk writer: a header is read,
 * its name decoded and checked, then the entry is copied block by block below the target folder.
 * The 7z side starts a process, waits for it and hands back its exit code and text. Two separate
 * mutexes allow one ExtractTar and one RunSevenZip at a time; a second caller is turned away at
 * once instead of waiting.
 */
#include "platform/Archive.h"

#include "platform/Cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <mutex>

namespace {

std::mutex tarMutex;
std::mutex sevenZipMutex;
QString sevenZipProgram;

// Lets the early returns of ExtractTar and TarArchiveType release the reader; archive_read_free
// also closes the file.
struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteDeleter>;

// Null means the archive could not be opened. Every decompression filter is enabled but only the
// tar formats, so a compressed tar is unpacked on the fly.
ReadArchive OpenTar(const QString& path)
{
    ReadArchive a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 64 * 1024) != ARCHIVE_OK)
        return nullptr;
    return a;
}

// Member names written on Windows may be CP932; anything that is not UTF-8 is read as CP932.
QString MemberName(const char* raw)
{
    // An entry without a name becomes an empty string, which IsSafeMemberPath rejects, so
    // ExtractTar refuses it.
    if (!raw)
        return QString();
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(bytes);
    return utf8.hasError() ? FromCp932(bytes) : s;
}

// Keeps the first message of a run; a string that already holds text on entry is left as it is.
void SetError(QString* error, const QString& text)
{
    if (error && error->isEmpty())
        *error = text;
}

} // namespace

// Looks at the text alone, not at the disk. Backslashes count as separators, so "a\..\b" splits
// into a, .. and b and is refused, while "a..b" passes because only a whole component of two dots
// matches.
bool IsSafeMemberPath(const QString& memberPath)
{
    QString p = memberPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')))
        return false;
    // "C:" in front is a Windows drive: absolute as well.
    if (p.size() >= 2 && p[1] == QLatin1Char(':'))
        return false;
    const QStringList parts = p.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part == QLatin1String(".."))
            return false;
    return true;
}

int TarArchiveType(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return 0;
    ReadArchive a = OpenTar(path);
    if (!a)
        return 0;
    archive_entry* entry = nullptr;
    // Reading one header settles the format by content, whatever the file is called. End of
    // archive is accepted here, so a tar without members can still be recognised.
    const int r = archive_read_next_header(a.get(), &entry);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN && r != ARCHIVE_EOF)
        return 0;
    // The mask strips the tar variant (ustar, pax, GNU), so all of them compare equal to
    // ARCHIVE_FORMAT_TAR.
    if ((archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR)
        return 0;
    // libarchive counts the plain file as one filter: an uncompressed tar has 1 and returns 1, a
    // gzip tar has 2 and returns 2.
    return archive_filter_count(a.get()) > 1 ? 2 : 1;
}

bool TarIsRunning()
{
    std::unique_lock lock(tarMutex, std::try_to_lock);
    return !lock.owns_lock();
}

// A refused or unwritable member does not stop the run, but a read error ends it at once.
// TarErrorUnsafe replaces an earlier write error, and a write error is recorded only while the
// result is still 0, so a refusal wins in either order.
int ExtractTar(const QString& archivePath, const QString& targetDir, QString* error)
{
    std::unique_lock lock(tarMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return ArchiveNotRun;

    ReadArchive in = OpenTar(archivePath);
    if (!in) {
        SetError(error, QStringLiteral("cannot open %1").arg(archivePath));
        return TarErrorRead;
    }
    const QString root = QDir::cleanPath(QDir(targetDir).absolutePath());
    if (!QDir().mkpath(root)) {
        SetError(error, QStringLiteral("cannot create %1").arg(root));
        return TarErrorWrite;
    }
    WriteArchive out(archive_write_disk_new());
    // These flags make libarchive itself refuse ".." and paths that lead through symbolic links
    // already on disk, which a check of the text cannot see.
    // ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS must stay out, because the loop below passes absolute
    // names.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_write_disk_set_standard_lookup(out.get());

    int result = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            SetError(error, QString::fromLocal8Bit(archive_error_string(in.get())));
            return TarErrorRead;
        }
        const QString name = MemberName(archive_entry_pathname(entry));
        const auto type = archive_entry_filetype(entry);
        // Cards hold plain files and folders; links could point anywhere, so none is made.
        const bool isLink = type == AE_IFLNK || archive_entry_hardlink(entry) != nullptr;
        if (!IsSafeMemberPath(name) || isLink || (type != AE_IFREG && type != AE_IFDIR)) {
            SetError(error, QStringLiteral("member refused: %1").arg(name));
            result = TarErrorUnsafe;
            archive_read_data_skip(in.get());
            continue;
        }
        QString relative = name;
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString full = root + QLatin1Char('/') + relative;
        archive_entry_set_pathname(entry, QFile::encodeName(full).constData());
        // libarchive's codes grow more negative with severity, so anything below ARCHIVE_WARN
        // failed, and a mere warning still counts as written.
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) {
            SetError(error, QString::fromLocal8Bit(archive_error_string(out.get())));
            result = result ? result : TarErrorWrite;
            archive_read_data_skip(in.get());
            continue;
        }
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            const void* buffer = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int d = archive_read_data_block(in.get(), &buffer, &size, &offset);
                if (d == ARCHIVE_EOF)
                    break;
                if (d < ARCHIVE_WARN) {
                    SetError(error, QString::fromLocal8Bit(archive_error_string(in.get())));
                    archive_write_finish_entry(out.get());
                    return TarErrorRead;
                }
                if (archive_write_data_block(out.get(), buffer, size, offset) < ARCHIVE_WARN) {
                    SetError(error, QString::fromLocal8Bit(archive_error_string(out.get())));
                    result = result ? result : TarErrorWrite;
                    // Leaves only this entry's copy loop; the next header read skips the data left
                    // over.
                    break;
                }
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
            result = result ? result : TarErrorWrite;
    }
    // Closing applies what had to wait for all members, such as folder times, so its result counts
    // too.
    if (archive_write_close(out.get()) < ARCHIVE_WARN)
        result = result ? result : TarErrorWrite;
    return result;
}

bool IsSevenZipFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const char signature[] = {'7', 'z', char(0xBC), char(0xAF), char(0x27), char(0x1C)};
    // A file shorter than six bytes yields a shorter array and compares unequal. The length is
    // passed because the signature has no terminating zero.
    return f.read(6) == QByteArray(signature, 6);
}

bool SevenZipIsRunning()
{
    std::unique_lock lock(sevenZipMutex, std::try_to_lock);
    return !lock.owns_lock();
}

void SetSevenZipProgram(const QString& program) { sevenZipProgram = program; }

// Blocks the caller until the program ends, with no time limit.
int RunSevenZip(const QStringList& arguments, const QString& workDir, QString* output)
{
    std::unique_lock lock(sevenZipMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return ArchiveNotRun;

    const QString program = sevenZipProgram.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("7zz"))
                                                      : sevenZipProgram;
    if (program.isEmpty())
        return ArchiveNotRun;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, arguments);
    if (!p.waitForStarted())
        return ArchiveNotRun;
    // No question may wait for an answer: a password prompt reads end of input and fails.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // After a crash the exit code means nothing, so it is not passed on; the text printed until
    // then has already reached the caller.
    if (p.exitStatus() != QProcess::NormalExit)
        return ArchiveNotRun;
    return p.exitCode();
}

int ListSevenZip(const QString& archivePath, const QString& password, QStringList* members)
{
    QString text;
    // "-slt" prints one "Path = " line per member, "-ba" drops the header block that would name
    // the archive itself, and "--" keeps an archive name starting with a dash from being read as a
    // switch.
    const int rc = RunSevenZip({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-ba"),
                                QStringLiteral("-t7z"), QStringLiteral("-p") + password, QStringLiteral("--"),
                                archivePath},
                               QString(), &text);
    if (members) {
        // Cleared even when the run failed, so no old entries remain. From "Path = a/b.txt" the
        // seven characters of the prefix are cut, leaving a/b.txt.
        members->clear();
        if (rc == 0)
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("Path = ")))
                    members->append(line.mid(7).trimmed());
    }
    return rc;
}
