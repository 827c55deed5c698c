// The start-up registration installs the workbook viewer: a workbook file opened for the
// operator (the daily-report settings page's 開く) goes to the presenter, not to the desktop.
#include "mainwindow/RegisterWindows.h"

#include "core/CompanionPrograms.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "coregui/WorkbookPresenter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(WorkbookViewerStartup, OpenedWorkbookFileGoesToThePresenter)
{
    QTemporaryDir dir;
    Workbook book;
    book.addSheet(QStringLiteral("日報")).setValue(1, 1, QStringLiteral("テンプレート"));
    const QString path = dir.filePath(QStringLiteral("日報_GPS.xlsx"));
    ASSERT_TRUE(book.save(path));
    const bool excel = TheConfig().ExcelAvailable;
    TheConfig().ExcelAvailable = true;
    ScopedDialogService dialogs;
    // The default presenter is the modal preview: a test always installs the file presenter.
    auto* files = new FilePresenter(dir.path());
    SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter>(files));

    RegisterMainWindowForms();
    OpenExcelFile(path, true);

    ASSERT_EQ(files->Workbooks.size(), 1) << dialogs->messages().join(u'\n').toStdString();
    EXPECT_EQ(files->SheetNames.front(), QStringList{QStringLiteral("日報")});
    EXPECT_TRUE(dialogs->entries.isEmpty());   // no message, nothing handed to the desktop
    SetWorkbookPresenter(nullptr);
    SetWorkbookViewer(nullptr);
    WindowRegistry::Reset();
    TheConfig().ExcelAvailable = excel;
}
