#pragma once
// Taking over the shared settings of another installation: the sections of a chosen
// settings file replace this installation's shared sections, while the per-user folder
// settings and the current database login stay as they are.
#include <QByteArray>
#include <QString>

// The new text of the settings file: every section of `current` whose name is
// targetUser\application\section (both non-empty) removed; every key line of the source's
// sections of sourceUser (renamed to targetUser) and of its sections without a user part
// (such as [Config]) written in; the six Login values of `loginUser` put back as they were.
// A key line counts only when it holds exactly one "=".
QByteArray BuildImportedSettings(const QByteArray& current, const QByteArray& source, const QString& sourceUser,
                                 const QString& targetUser, const QString& loginUser);

// Imports sourcePath into the settings file. The new file is built in memory and replaces
// the old one in one step under the settings lock, so a failure leaves the file as it was.
// False with a description in *error when the source cannot be read or the file cannot be
// written.
bool ImportSettingsFile(const QString& sourceUser, const QString& targetUser, const QString& sourcePath,
                        QString* error = nullptr);
