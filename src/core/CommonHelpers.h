#pragma once
// File and folder helpers of the common module, shared by both programs.
// None of them fails outward.
#include <QString>

// True when the folder (isFolder) or the file exists.
bool ExistsPath(const QString& path, bool isFolder);
// Deletes the folder with all its contents, or the file, read-only items included.
void DeletePath(const QString& path, bool isFolder);
// Deletes the folder like DeletePath, removing the file `last` inside it only after every other
// file: a process ended half-way leaves that file behind as long as anything is left.
void DeleteFolderFileLast(const QString& folder, const QString& last);
// Deletes the folder so that whoever looks at its path later finds it whole or not at all: it
// is renamed aside first (a hidden sibling) and deleted there. A process ended half-way leaves
// the renamed folder, which RemoveFoldersLeftAside takes away. Where the folder cannot be
// renamed (a mount point), it is deleted in place with `last` last (DeleteFolderFileLast).
void DeleteFolderWhole(const QString& folder, const QString& last);
// The first half of DeleteFolderWhole: renames the folder aside and returns where it went, for
// DeletePath to take away later; empty when it had to be deleted in place (done here).
QString SetFolderAside(const QString& folder, const QString& last);
// Deletes what DeleteFolderWhole left aside in `parent` without finishing.
void RemoveFoldersLeftAside(const QString& parent);
// Creates the folder (one level: its parent must exist) when it is missing.
void CreateFolderIfMissing(const QString& path);
// "a.b.d" of a file's four-part version. Programs here carry no version resource, so the
// answer is an empty text (as for a file without one).
QString GetFileVersionText(const QString& path);
// "a.b.c" gives the decimal text of a*1000000 + b*1000 + c; anything else "0".
QString VersionToNumber(const QString& text);

// Points an empty TZ at the system's zone file once, before any time is converted: without it
// the C library checks /etc/localtime on disk for every date it converts, which dominates
// reading long lists of trips. The zone itself does not change.
void PinLocalTimeZone();

// Loads Qt's own Japanese texts (Debian's qt6-translations-l10n, "qtbase_ja") into the running
// application once, so that standard dialogs and message-box buttons read like the rest of the
// program. False when the catalogue is not installed; the texts then stay English.
bool InstallQtJapaneseTranslations();
// Makes Japanese the default locale of the analysis program, whatever the session's language,
// so that calendars, month and weekday names and date editors read like the rest of its
// windows. Called at start-up before any window is made (a widget takes the default locale
// when it is created).
void UseJapaneseLocale();
