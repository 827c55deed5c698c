// A finished workbook handed to the presenters, the preview window's save and print through
// the dialog service, and the spreadsheet handles served by the workbook layer.
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/SettingsStore.h"
#include "coregui/WorkbookHandles.h"
#include "coregui/WorkbookPresenter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests reach the sheets by position counted from 1, so sheet(2) is DataSheet with the number 1 in
// cell (6, 1); changing the order of the two addSheet calls breaks those checks.
std::unique_ptr<Workbook> TwoSheets()
{
    auto book = std::make_unique<Workbook>();
    book->addSheet(QStringLiteral("PrintSheet")).setValue(1, 1, QStringLiteral("総合評価ランキング"));
    book->addSheet(QStringLiteral("DataSheet")).setValue(6, 1, 1);
    return book;
}

// Restores the preview presenter after a test installed another.
struct PresenterScope {
    // Borrowed: the installed presenter owns the object, so the pointer holds only until this
    // scope's destructor puts another in its place.
    FilePresenter* files;
    explicit PresenterScope(const QString& folder)
    {
        auto p = std::make_unique<FilePresenter>(folder);
        // The pointer has to be taken before the move, which leaves p null.
        files = p.get();
        SetWorkbookPresenter(std::move(p));
    }
    // Runs also when a failed ASSERT leaves the test early, so the next test doesn't inherit the
    // folder-writing presenter.
    ~PresenterScope() { SetWorkbookPresenter(nullptr); }
};

} // namespace

TEST(WorkbookPresenter, FilePresenterSavesTheWorkbookAndPrintsTheNamedSheets)
{
    QTemporaryDir dir;
    PresenterScope scope(dir.path());
    auto book = TwoSheets();
    QString error;
    // With no sheet names the selection is left to the presenter: of the two sheets only
    // PrintSheet goes out, as SheetNames.front() shows below.
    ASSERT_TRUE(Presenter().present(*book, {}, &error)) << error.toStdString();
    ASSERT_TRUE(Presenter().present(*book, {QStringLiteral("DataSheet"), QStringLiteral("PrintSheet")}, &error));
    EXPECT_EQ(scope.files->Workbooks, (QStringList{dir.filePath(QStringLiteral("1.xlsx")), dir.filePath(QStringLiteral("2.xlsx"))}));
    EXPECT_EQ(scope.files->SheetNames.front(), QStringList{QStringLiteral("PrintSheet")});
    EXPECT_EQ(scope.files->SheetNames.back().size(), 2);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("2.pdf"))));
    // The saved file holds the whole book, whatever was chosen for printing: the first call
    // printed PrintSheet alone, yet DataSheet comes back as sheet 2.
    auto back = Workbook::open(scope.files->Workbooks.front());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sheet(2).value(6, 1).toDouble(), 1);
    EXPECT_FALSE(Presenter().present(*book, {QStringLiteral("NoSheet")}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(WorkbookPresenter, PreviewSavesThroughTheChooserAndReportsFailures)
{
    QTemporaryDir dir;
    auto book = TwoSheets();
    WorkbookPreviewDialog dialog(*book, SheetsToPresent(*book, {}));
    EXPECT_GE(dialog.pageCount(), 1);
    ScopedDialogService dialogs;
    // One answer for each saveAs() call, in order: a name without a suffix, which gains .xlsx; an
    // empty path, which means cancelled; and a path in a folder that doesn't exist, so the write
    // fails.
    dialogs->pathAnswers = {dir.filePath(QStringLiteral("保存")), QString(), dir.filePath(QStringLiteral("none/x.xlsx"))};
    EXPECT_TRUE(dialog.saveAs());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("保存.xlsx"))));
    EXPECT_FALSE(dialog.saveAs()); // cancelled: nothing said
    EXPECT_FALSE(dialog.saveAs());
    // Three calls, one message: the saved and the cancelled one stay silent.
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().front().startsWith(QStringLiteral("ブックを保存できませんでした。")));
    EXPECT_EQ(dialogs->entries.front().kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs->entries.front().title, QStringLiteral("名前を付けて保存"));
    // Printing asks for the printer first; cancelling prints nothing.
    EXPECT_FALSE(dialog.printSheets());
    EXPECT_EQ(dialogs->entries.back().kind, QStringLiteral("printer"));
}

TEST(WorkbookPresenter, SaveAsProposesTheReportNameAndDateInTheDocumentsFolder)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    auto book = TwoSheets();
    ScopedDialogService dialogs;
    {
        // A workbook without a definition is named after the sheet shown.
        WorkbookPreviewDialog dialog(*book, SheetsToPresent(*book, {QStringLiteral("DataSheet")}));
        // No path answer is scripted, and the two entries counted below show that each click gets
        // as far as the save question. Its text is the proposed path, ending in
        // DataSheet_20240131.xlsx on 31 January 2024.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    }
    book->setDefinition(QStringLiteral("乗務員別運行一覧表"));
    {
        WorkbookPreviewDialog dialog(*book, SheetsToPresent(*book, {}));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    }
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].text, QDir(MyDocumentsFolder()).filePath(QStringLiteral("DataSheet_") + today + QStringLiteral(".xlsx")));
    EXPECT_EQ(dialogs->entries[1].kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs->entries[1].text,
              QDir(MyDocumentsFolder()).filePath(QStringLiteral("乗務員別運行一覧表_") + today + QStringLiteral(".xlsx")));
}

TEST(WorkbookPresenter, OpenInSpreadsheetHandsTheSavedWorkbookToTheDesktopProgram)
{
    auto book = TwoSheets();
    book->setDefinition(QStringLiteral("燃料集計表"));
    ScopedDialogService dialogs;
    {
        // No program for .xlsx on this desktop: no button.
        WorkbookPreviewDialog dialog(*book, SheetsToPresent(*book, {}));
        // isHidden() tells the button's own state; isVisible() would be false either way, as the
        // dialog is never shown.
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("cmdOpenSpreadsheet"))->isHidden());
    }
    dialogs->desktopTypes = {QString::fromLatin1(kXlsxMimeType)};
    WorkbookPreviewDialog dialog(*book, SheetsToPresent(*book, {}));
    auto* open = dialog.findChild<QPushButton*>(QStringLiteral("cmdOpenSpreadsheet"));
    ASSERT_FALSE(open->isHidden());
    EXPECT_EQ(open->text(), QStringLiteral("表計算ソフトで開く"));
    QTest::mouseClick(open, Qt::LeftButton);
    // A single entry means the workbook went to the desktop program without a save question before
    // it.
    ASSERT_EQ(dialogs->entries.size(), 1) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("desktop"));
    const QFileInfo file(dialogs->entries[0].text);
    EXPECT_EQ(file.fileName(), QStringLiteral("燃料集計表_") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))
                                   + QStringLiteral(".xlsx"));
    EXPECT_TRUE(file.absolutePath().startsWith(QDir::tempPath()));
    auto back = Workbook::open(file.filePath());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sheet(1).value(1, 1).toString(), QStringLiteral("総合評価ランキング"));
    EXPECT_EQ(back->definition(), QStringLiteral("燃料集計表"));
    // The file outlives the click, since the other program still has to read it, so the test
    // removes its folder itself.
    QDir(file.absolutePath()).removeRecursively();
}

TEST(WorkbookPresenter, OpeningAWorkbookFileShowsItThroughThePresenter)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("一覧.xlsx"));
    ASSERT_TRUE(TwoSheets()->save(path));
    // A folder apart from the input, so the presenter's numbered files don't mix with the
    // workbooks being opened.
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    PresenterScope scope(dir.filePath(QStringLiteral("out")));
    InstallWorkbookViewer();
    ScopedDialogService dialogs;
    TheConfig().ExcelAvailable = true;
    OpenExcelFile(path, true);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(scope.files->Workbooks.size(), 1);
    // A damaged file is the viewer's failure, shown with its description.
    QFile bad(dir.filePath(QStringLiteral("bad.xlsx")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // An .xlsx file is a zip archive, so plain text makes the opening fail.
    bad.write("not a zip");
    bad.close();
    OpenExcelFile(bad.fileName(), true);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().front().startsWith(QStringLiteral("エクセルを開く際に、エラーが発生しました")));
    // The viewer is global to the process and has no scope object here, so it is taken out by hand
    // for the tests that follow.
    SetWorkbookViewer(nullptr);
}

TEST(WorkbookHandles, ReportWorkbookFromATemplateAndCloseExcel)
{
    auto templ = TwoSheets();
    ExcelHandles handles;
    WorkbookApplication& app = StartWorkbookApplication(handles);
    EXPECT_FALSE(app.DisplayAlerts);
    auto book = app.add(*templ);
    // Both handles wrap the same shared book, so the 17 written through the worksheet handle is
    // read back through the workbook handle.
    handles.Workbook = std::make_unique<WorkbookObject>(book);
    // The sheet name is matched without regard to case: "datasheet" finds DataSheet, while the
    // unknown Sheet9 below throws WorkbookError.
    handles.Worksheet = std::make_unique<WorksheetObject>(book, QStringLiteral("datasheet"));
    WorksheetOf(handles)->setValue(1, 4, 17);
    EXPECT_EQ(WorkbookOf(handles)->sheet(2).value(1, 4).toDouble(), 17);
    EXPECT_FALSE(templ->sheet(2).value(1, 4).isValid()); // the template stays untouched
    EXPECT_THROW(WorksheetObject(book, QStringLiteral("Sheet9")), WorkbookError);

    ApplicationOf(handles)->DisplayAlerts = true;
    WorkbookApplication* seen = ApplicationOf(handles);
    CloseExcel(handles);
    EXPECT_FALSE(handles.Application);
    EXPECT_FALSE(handles.Workbook);
    EXPECT_FALSE(handles.Worksheet);
    Q_UNUSED(seen);
    // Only the report's own reference is left: quitting dropped the application's.
    EXPECT_EQ(book.use_count(), 1);
}
