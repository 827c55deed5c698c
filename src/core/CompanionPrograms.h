#pragma once
// The outside programs the analysis program starts or ends itself: the import server KVX,
// the automatic daily-report program Gavrel, and spreadsheet workbooks; and the check of the
// data backup folder that the logger-data import runs before it reads a unit.
#include <QString>
#include <functional>
#include <memory>

struct BackupConfig;

// The import server's program file in the program folder ("KVX"; tests use a name of their
// own so that they never meet a real server).
QString ImportServerProgram();
void SetImportServerProgram(const QString& fileName);

// The program file of that name in the program folder, compared without case and extension
// ("Gavrel.EXE" finds "Gavrel"); empty when there is none.
QString CompanionProgramPath(const QString& name);

// True when the import server runs afterwards (it already did, or it was started now with
// the mode argument "0"). On failure a "KVX起動エラー" message has been shown.
// Only the server of this program's folder counts, so that a copy of the programs started
// elsewhere never takes another installation's server for its own.
bool StartImportServer();
// Ends the running import server of this program's folder, found by its program file whatever
// this program's own command line was; only processes of this user. Shows nothing.
void StopImportServer();

// Starts the daily-report program with "<arguments>,<1|0>" (1 when Excel is available).
// False when it is missing or does not start; the failure is shown only with showErrors.
bool StartAutoReport(const QString& arguments, bool showErrors);

// True when the reading may go on (with or without backup); asks the operator when the
// backup folder or its drive is missing, and answering Yes switches the backup off here and in
// the settings (Vantelo/BkUp/ENABLE).
bool CheckBackupFolder(BackupConfig& backup);

// ---- Workbooks ----------------------------------------------------------------------------
// The objects of one spreadsheet output. The workbook layer fills them in; CloseExcel
// releases them and quits the application without prompts.
class ExcelApplication {
public:
    virtual ~ExcelApplication() = default;
    virtual void setDisplayAlerts(bool on) = 0;
    virtual void quit() = 0;
};
class ExcelWorkbook {
public:
    virtual ~ExcelWorkbook() = default;
};
class ExcelWorksheet {
public:
    virtual ~ExcelWorksheet() = default;
};
struct ExcelHandles {
    std::unique_ptr<ExcelApplication> Application;
    std::unique_ptr<ExcelWorkbook> Workbook;
    std::unique_ptr<ExcelWorksheet> Worksheet;
};
// Releases the worksheet and the workbook, then quits the application. A failure while
// quitting is ignored and leaves Application set.
void CloseExcel(ExcelHandles& handles);

// Shows a workbook to the operator (its first sheet; a print preview when asked); false with
// a description on failure. The workbook layer installs the real one; until then the desktop's
// spreadsheet program opens the file (through the dialog service: never without a display).
using WorkbookViewer = std::function<bool(const QString& path, bool preview, QString* error)>;
void SetWorkbookViewer(WorkbookViewer viewer);
// Opens a workbook for the operator and leaves it open, with the messages of old when Excel is
// not available, the file is missing or opening fails.
void OpenExcelFile(const QString& path, bool preview);
// Hands a file (a CSV file, a workbook) to the desktop's spreadsheet program and leaves it open;
// "Excel起動エラー" when no program took it. False then.
bool OpenFileInSpreadsheet(const QString& path);
