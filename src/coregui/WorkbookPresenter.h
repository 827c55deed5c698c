#pragma once
// Where a finished report workbook goes. In place of a spreadsheet program left open with the
// unsaved workbook, the default presenter shows the print preview with 印刷,
// 名前を付けて保存 (the dialog service's save chooser) and, where the desktop has a
// spreadsheet program, 表計算ソフトで開く; tests install one that saves the .xlsx and prints
// the sheets to PDF.
#include "platformgui/Workbook.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QPrintPreviewWidget;
class QPrinter;

class WorkbookPresenter {
public:
    virtual ~WorkbookPresenter() = default;
    // Shows the sheets of that name (empty: the active sheet) and returns when the operator
    // is done; false with a description when nothing could be shown.
    virtual bool present(const Workbook& book, const QStringList& sheets, QString* error) = 0;
};

// The process's presenter (the preview until another is installed).
WorkbookPresenter& Presenter();
// Installs a presenter; nullptr restores the preview. Returns the previous one.
std::unique_ptr<WorkbookPresenter> SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter> presenter);

// The sheets a presenter shows: those named, or the active one; WorkbookError 1004 for a
// name the workbook lacks.
QList<const Worksheet*> SheetsToPresent(const Workbook& book, const QStringList& sheets);

class PreviewPresenter : public WorkbookPresenter {
public:
    bool present(const Workbook& book, const QStringList& sheets, QString* error) override;
};

// The MIME type of .xlsx files, as the desktop's program associations name it.
inline constexpr const char* kXlsxMimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The preview window: the pages as they print, 印刷 (printer set-up through the dialog
// service, then the printer), 名前を付けて保存 (.xlsx through the save chooser),
// 表計算ソフトで開く (only when the desktop has a program for .xlsx) and 閉じる.
class WorkbookPreviewDialog : public QDialog {
    Q_OBJECT
public:
    WorkbookPreviewDialog(const Workbook& book, QList<const Worksheet*> sheets, QWidget* parent = nullptr);
    // True when the workbook was printed / saved / handed to the spreadsheet program;
    // failures are shown through the dialog service.
    bool printSheets();
    bool saveAs();
    bool openInSpreadsheet();
    int pageCount() const;
    // The workbook's save name (a report's title and day) and ".xlsx"; without one
    // "<report name>_<yyyymmdd>.xlsx" of the definition (else the first sheet shown) and
    // today's date. The save chooser proposes it in the documents folder.
    QString proposedFileName() const;

private:
    void paint(QPrinter* printer);
    const Workbook& m_book;
    QList<const Worksheet*> m_sheets;
    QPrintPreviewWidget* m_preview;
};

// For tests and unattended runs: saves each presented workbook as <folder>/<n>.xlsx and its
// sheets as <folder>/<n>.pdf (n from 1), and keeps the paths.
class FilePresenter : public WorkbookPresenter {
public:
    explicit FilePresenter(QString folder) : m_folder(std::move(folder)) {}
    bool present(const Workbook& book, const QStringList& sheets, QString* error) override;
    QStringList Workbooks;
    QStringList Pdfs;
    QList<QStringList> SheetNames;   // the sheets shown, per presentation

private:
    QString m_folder;
};

// Installs the real workbook viewer of the companion programs: opening a workbook file reads
// it and hands it to the presenter.
void InstallWorkbookViewer();
