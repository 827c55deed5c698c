/*
 * Holds the workbooks a report has made or opened and turns the general report handles into this
 * layer's own objects. The books are shared: quitting gives up only the application's share, and a
 * book that a workbook or worksheet handle still holds lives on.
 */
#include "coregui/WorkbookHandles.h"

void WorkbookApplication::quit()
{
    m_books.clear();
}

std::shared_ptr<Workbook> WorkbookApplication::add(const Workbook& templateBook)
{
    std::shared_ptr<Workbook> book(templateBook.clone());
    m_books.push_back(book);
    return book;
}

std::shared_ptr<Workbook> WorkbookApplication::open(const QString& path, QString* error)
{
    std::shared_ptr<Workbook> book(Workbook::open(path, error));
    // A failed open leaves the list unchanged; the caller gets the null pointer.
    if (book)
        m_books.push_back(book);
    return book;
}

WorkbookApplication* ApplicationOf(const ExcelHandles& handles)
{
    return dynamic_cast<WorkbookApplication*>(handles.Application.get());
}

std::shared_ptr<Workbook> WorkbookOf(const ExcelHandles& handles)
{
    const auto* w = dynamic_cast<WorkbookObject*>(handles.Workbook.get());
    return w ? w->Book : nullptr;
}

Worksheet* WorksheetOf(const ExcelHandles& handles)
{
    const auto* s = dynamic_cast<WorksheetObject*>(handles.Worksheet.get());
    return s ? s->Sheet : nullptr;
}

WorkbookApplication& StartWorkbookApplication(ExcelHandles& handles)
{
    auto app = std::make_unique<WorkbookApplication>();
    app->DisplayAlerts = false;
    // Taken before the move: the object keeps its address when handles becomes its owner.
    WorkbookApplication& ref = *app;
    handles.Application = std::move(app);
    return ref;
}
