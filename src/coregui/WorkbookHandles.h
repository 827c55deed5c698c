#pragma once
// The spreadsheet objects of one report (ExcelHandles), served by our own workbook layer:
// the application holds the workbooks a report made or opened, quitting drops them unsaved.
#include "core/CompanionPrograms.h"
#include "platformgui/Workbook.h"

#include <memory>
#include <vector>

class WorkbookApplication : public ExcelApplication {
public:
    bool DisplayAlerts = true;
    bool EnableEvents = true;
    bool Visible = false;
    void setDisplayAlerts(bool on) override { DisplayAlerts = on; }
    // Drops every workbook without saving; nothing is asked.
    void quit() override;

    // Workbooks.Add: a new, unsaved workbook made from the template (a copy; the template
    // stays untouched). It becomes the active workbook.
    std::shared_ptr<Workbook> add(const Workbook& templateBook);
    // Workbooks.Open: the file's values; null with a description on failure.
    std::shared_ptr<Workbook> open(const QString& path, QString* error = nullptr);
    const std::vector<std::shared_ptr<Workbook>>& workbooks() const { return m_books; }

private:
    std::vector<std::shared_ptr<Workbook>> m_books;
};

class WorkbookObject : public ExcelWorkbook {
public:
    explicit WorkbookObject(std::shared_ptr<Workbook> book) : Book(std::move(book)) {}
    std::shared_ptr<Workbook> Book;
};

class WorksheetObject : public ExcelWorksheet {
public:
    // The sheet by position from 1 or by name; WorkbookError 1004 when there is none.
    WorksheetObject(std::shared_ptr<Workbook> book, int index) : Book(std::move(book)), Sheet(&Book->sheet(index)) {}
    WorksheetObject(std::shared_ptr<Workbook> book, const QString& name) : Book(std::move(book)), Sheet(&Book->sheet(name)) {}
    std::shared_ptr<Workbook> Book;   // keeps the sheet alive as long as the handle
    Worksheet* Sheet;
};

// The handles' objects as the workbook layer's (null when unset or of another kind).
WorkbookApplication* ApplicationOf(const ExcelHandles& handles);
std::shared_ptr<Workbook> WorkbookOf(const ExcelHandles& handles);
Worksheet* WorksheetOf(const ExcelHandles& handles);
// Starts a report's spreadsheet: a fresh application in handles, alerts off.
WorkbookApplication& StartWorkbookApplication(ExcelHandles& handles);
