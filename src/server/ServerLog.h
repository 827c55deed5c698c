#pragma once
// The import server's log "KVXlog.txt", written through the shared log of core (one line:
// time, vehicle, text). The server has no window to show a message in: what it cannot tell a
// client goes here.
//
// This header deliberately does not include "core/ServerLog.h": kvx::WriteLog and the core's
// WriteLog take the same arguments, and server code means this one.
#include "core/DialogService.h"

#include <QString>
#include <cstdint>

namespace kvx {

// Makes sure the log has a folder to go to: on a machine without the related product's
// "QUORBA" folder the shared log would drop every line, start-up failures included, so the
// server creates "QUORBA" in the common application-data folder. Called first at start-up.
void EnsureServerLogFolder();
// The file the next line goes to (after EnsureServerLogFolder).
QString ServerLogPath();

// Appends one line for the vehicle: the folder is made sure of first and a text of several
// lines is written as one. A failure is swallowed.
void WriteLog(int32_t truckId, const QString& text);

// The line of a trapped error: procedure, number and description joined by colons, on one
// line whatever the description holds.
void WriteErrorLog(int32_t truckId, const QString& procedure, int number, const QString& description);

// What shared code would show in a box goes to the log instead: the server has no window.
// Questions are answered "no" and choosers give an empty path, so nothing waits on an operator.
class LogDialogService : public DialogService {
public:
    void message(DialogIcon icon, const QString& title, const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString chooseFolder(const QString& title, const QString& startPath) override;

protected:
    QString openFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
    QString saveFileChooser(const QString& title, const QString& startPath, const QString& filter) override;
};

} // namespace kvx
