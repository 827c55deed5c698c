#pragma once
// The analysis program's archive operations: unpacking a memory card's tar archives, and
// packing and unpacking the password-protected 7z archives of the consulting data.
//
// Results: 0 success, a positive archiver code on failure, ArchiveNotRun (-32720) when the
// archiver did not run (busy, not an archive of the expected type, archiver missing).
// Every result but 0 is a failure: a caller that took -32720 as success would go on with an
// empty folder.
#include "platform/Archive.h"

#include <QString>

class QWidget;

// The one password of the consulting-data archives, for packing and unpacking.
QString ArchivePassword();

// A tar archiver code turned into the number whose decimal digits are its hexadecimal digits
// (0x8012 -> 8012); 0x8005..0x8011 are warnings and give 0; a code whose hexadecimal form holds
// a letter (0x800B, negative codes) gives ArchiveNotRun.
int TarCodeToResult(int code);

// owner is the calling window; nothing is shown over it.
int ExtractTarArchive(QWidget* owner, const QString& archivePath, const QString& targetFolder);
bool IsTarArchive(const QString& path);
// Packs the *.csv files (any case, not in subfolders) of sourceFolder into archivePath + ".7z",
// names and contents encrypted.
int CompressCsvTo7z(QWidget* owner, const QString& archivePathWithoutExtension, const QString& sourceFolder);
// Unpacks a 7z archive made with the password into targetFolder, overwriting files of the
// same name. An archive with a member outside the target is refused as a whole (code 2).
int Extract7zArchive(QWidget* owner, const QString& archivePath, const QString& targetFolder);
bool IsSevenZipArchive(const QString& path);
