#pragma once
// The main window's commands: the table of menu entries and toolbar keys that open other
// windows by their form names (through the window registry, so windows of later libraries
// come in by registering their factories), and the plain parts of the commands that do work
// of their own: the route map's refusals, the drive-recorder player's command line and the
// support-sheet archive.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// A command that shows a form modally and releases it. Mode, when not negative, is handed to
// the form as its property "SetMode" before it is shown; Logon, when not negative, is the
// maintenance logon's mode that must succeed first.
struct ModalFormCommand {
    const char* Name;   // menu entry's object name
    const char* Form;
    int Mode = -1;
    int Logon = -1;
};
const std::vector<ModalFormCommand>& ModalFormCommands();

// Toolbar keys that run a menu entry's command: key, entry.
const std::vector<std::pair<QString, QString>>& ToolbarCommands();

// The map command's refusal for the installed map software; empty when the map may open.
QString MapOpenRefusal(int mapVersion, const QString& mapDir, const QString& adrDir);

struct PlayerLaunch {
    QString Program;
    QStringList Arguments;
    QString WorkingFolder;
};
// The player's start at `when` (a date and time text); nullopt when it is not a date or there
// is no player. One argument: "<driver id>,<driver>,<yyyy/MM/dd HH:mm:ss>".
std::optional<PlayerLaunch> PlayerLaunchFor(const QString& when, qint32 driverId, const QString& driver,
                                            const QString& program, const QString& folder);

// The support sheet of a folder: "qevuconsult", else "qevuconsult.dat"; empty when neither.
QString SupportSheetArchive(const QString& folder);

// Closes a loaded companion window by its form name and forgets it.
void UnloadForm(const QString& formName);
// Runs a loaded companion window's member (Clear, DispData, DrawChart ...) by name when it has
// one; nothing otherwise.
void CallFormMember(const QString& formName, const char* member);

// The GPS-logger trips' daily report, built in the program by the reports library, which
// installs it; until then the request does nothing.
using DailyReportPrinter = std::function<void(QWidget* owner, const QString& tripIds)>;
void SetDailyReportPrinter(DailyReportPrinter printer);
void PrintDailyReportOf(QWidget* owner, const QString& tripIds);
