#pragma once
// The archive formats the system exchanges: a memory card's tar or gzip-compressed tar
// archives (read through libarchive) and password-protected 7z archives with encrypted
// headers (made and opened by the 7-Zip program "7zz", run with a UTF-8 locale so that the
// password's Japanese characters reach the key derivation intact).
//
// Result codes follow the archiver libraries the callers were written against: 0 success,
// a positive code for an archiver error, ArchiveNotRun when nothing ran (busy, wrong type,
// archiver missing). Callers must treat anything but 0 as a failure.
#include <QString>
#include <QStringList>

constexpr int ArchiveNotRun = -32720;

// Tar error codes (written as the hexadecimal numbers the card window prints after ":0x").
constexpr int TarErrorRead = 0x8012;     // the archive cannot be read or is damaged
constexpr int TarErrorWrite = 0x8013;    // a member could not be written to the target
constexpr int TarErrorUnsafe = 0x8020;   // a member would land outside the target folder

// 1 for a plain tar archive, 2 for a compressed (gzip, …) tar archive, 0 for anything else.
int TarArchiveType(const QString& path);
// True while another tar operation runs in this process.
bool TarIsRunning();
// Unpacks every member below targetDir (created when missing), overwriting files of the same
// name. Members with an absolute path, a ".." component or a link are never written; the
// other members are unpacked and the result is TarErrorUnsafe. ArchiveNotRun when busy.
int ExtractTar(const QString& archivePath, const QString& targetDir, QString* error = nullptr);

// True when the file starts with the 7z signature.
bool IsSevenZipFile(const QString& path);
// True while another 7z operation runs in this process.
bool SevenZipIsRunning();
// Runs 7zz with the arguments (never through a shell) in workDir; its exit code (0 success,
// 1 warning, 2 fatal error, …), or ArchiveNotRun when the program is missing or could not run.
// output receives what it printed. ArchiveNotRun also when another 7z operation runs.
int RunSevenZip(const QStringList& arguments, const QString& workDir = QString(), QString* output = nullptr);
// The member paths of a 7z archive (opened with the password); the exit code as above.
int ListSevenZip(const QString& archivePath, const QString& password, QStringList* members);
// True when an archive member path stays inside the folder it is unpacked to.
bool IsSafeMemberPath(const QString& memberPath);
// The 7-Zip program run by RunSevenZip ("7zz" on the PATH unless set; for tests).
void SetSevenZipProgram(const QString& program);
