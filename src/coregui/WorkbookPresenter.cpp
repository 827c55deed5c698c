/*
 * Takes a finished workbook to the operator or to files. One replaceable presenter serves the
 * process: the default one opens a modal preview from which the book can be printed, saved or
 * handed to the desktop's spreadsheet program, and the other writes numbered .xlsx and .pdf files.
 * Both first resolve sheet names into pointers into the workbook, so the book must outlive the
 * presentation. Workbook errors raised by that lookup come back as false with a description.
 */
#include "coregui/WorkbookPresenter.h"

#include "core/CompanionPrograms.h"
#include "core/DialogService.h"
#include "core/SettingsStore.h"
#include "platformgui/SheetPainter.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

std::unique_ptr<WorkbookPresenter>& current()
{
    static std::unique_ptr<WorkbookPresenter> p;
    return p;
}

} // namespace

WorkbookPresenter& Presenter()
{
    // Built on demand, which is how installing nullptr brings the preview back: the next call
    // finds the slot empty and fills it.
    if (!current())
        current() = std::make_unique<PreviewPresenter>();
    return *current();
}

std::unique_ptr<WorkbookPresenter> SetWorkbookPresenter(std::unique_ptr<WorkbookPresenter> presenter)
{
    auto previous = std::move(current());
    current() = std::move(presenter);
    return previous;
}

QList<const Worksheet*> SheetsToPresent(const Workbook& book, const QStringList& sheets)
{
    QList<const Worksheet*> list;
    for (const QString& name : sheets)
        list.append(&book.sheet(name));
    // Only an empty request falls back to the active sheet; a name the book lacks throws in the
    // loop above and never reaches this. A book without sheets gives an empty list.
    if (list.isEmpty() && book.count() > 0)
        list.append(&book.sheet(book.activeSheet()));
    return list;
}

bool PreviewPresenter::present(const Workbook& book, const QStringList& sheets, QString* error)
{
    try {
        // The sheets are looked up before the dialog is built, so an unknown name goes to the
        // catch and no window appears. Closing the preview counts as success whether or not
        // anything was printed or saved.
        WorkbookPreviewDialog dialog(book, SheetsToPresent(book, sheets));
        dialog.exec();
        return true;
    } catch (const WorkbookError& e) {
        if (error)
            *error = e.description();
        return false;
    }
}

// The book is kept by reference and the sheets as pointers into it; both must stay valid for the
// whole life of the dialog.
WorkbookPreviewDialog::WorkbookPreviewDialog(const Workbook& book, QList<const Worksheet*> sheets, QWidget* parent)
    : QDialog(parent), m_book(book), m_sheets(std::move(sheets))
{
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("印刷"), this);
    print->setObjectName(QStringLiteral("cmdPrint"));
    auto* save = new QPushButton(QStringLiteral("名前を付けて保存"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    auto* open = new QPushButton(QStringLiteral("表計算ソフトで開く"), this);
    open->setObjectName(QStringLiteral("cmdOpenSpreadsheet"));
    open->setVisible(Dialogs().hasDesktopProgramFor(QString::fromLatin1(kXlsxMimeType)));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addWidget(open);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // What the template held that the report could not carry (a chart the office placed on it)
    // is said above the pages, not left out without a word.
    if (!book.notices().isEmpty()) {
        auto* notices = new QLabel(book.notices().join(QLatin1Char('\n')), this);
        notices->setObjectName(QStringLiteral("lblNotices"));
        notices->setWordWrap(true);
        notices->setTextFormat(Qt::PlainText);
        layout->addWidget(notices);
    }
    m_preview = new QPrintPreviewWidget(this);
    layout->addWidget(m_preview, 1);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &WorkbookPreviewDialog::paint);
    // The results are dropped: the preview stays open after each action, and the actions show
    // their own failures.
    connect(print, &QPushButton::clicked, this, [this] { printSheets(); });
    connect(save, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(open, &QPushButton::clicked, this, [this] { openInSpreadsheet(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(900, 1000);
    // This emits paintRequested, which draws the pages through paint(), so the connection above
    // must already exist.
    m_preview->updatePreview();
}

int WorkbookPreviewDialog::pageCount() const
{
    return m_preview->pageCount();
}

void WorkbookPreviewDialog::paint(QPrinter* printer)
{
    PaintSheets(*printer, m_sheets);
}

bool WorkbookPreviewDialog::printSheets()
{
    QPrinter printer;
    // The printer takes the first sheet's page layout before it goes to the set-up, where it may
    // still be changed.
    if (!m_sheets.isEmpty())
        printer.setPageLayout(SheetPainter(*m_sheets.front()).pageLayout());
    // A set-up that was not confirmed ends quietly; only a painting failure brings a message.
    if (!Dialogs().printerSetup(printer, this))
        return false;
    QString error;
    if (!PaintSheets(printer, m_sheets, &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("印刷エラー"), error);
        return false;
    }
    return true;
}

QString WorkbookPreviewDialog::proposedFileName() const
{
    QString name = m_book.saveName();
    // The date is added only when the book has no save name. A definition "Sales" on 5 March 2024
    // gives "Sales_20240305.xlsx"; without a definition the first sheet's name takes its place,
    // and without sheets the fixed word does.
    if (name.isEmpty()) {
        name = m_book.definition();
        if (name.isEmpty() && !m_sheets.isEmpty())
            name = m_sheets.front()->name();
        if (name.isEmpty())
            name = QStringLiteral("ブック");
        name += QLatin1Char('_') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    }
    // A name may hold characters a file name cannot.
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Each forbidden character was replaced by one underscore, so "A/B:1" ends as "A_B_1.xlsx".
    return name + QStringLiteral(".xlsx");
}

bool WorkbookPreviewDialog::openInSpreadsheet()
{
    // A folder of its own that outlives the preview: the spreadsheet program reads the file
    // after this returns, and the user may keep it open for a long time.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zizodazuda-XXXXXX"));
    QString error;
    if (!folder.isValid()) {
        error = folder.errorString();
    } else {
        // Without this the folder, and the workbook in it, would be deleted as soon as the
        // function returns.
        folder.setAutoRemove(false);
        const QString path = folder.filePath(proposedFileName());
        // A failed save leaves its own text in error, a failed start replaces it with the one
        // below; both end in the same message.
        if (m_book.save(path, &error)) {
            if (Dialogs().openWithDesktop(path))
                return true;
            error = QStringLiteral("表計算ソフトを起動できませんでした。");
        }
    }
    Dialogs().message(DialogIcon::Critical, QStringLiteral("表計算ソフトで開く"),
                      QStringLiteral("ブックを開けませんでした。") + QLatin1Char('\n') + error);
    return false;
}

bool WorkbookPreviewDialog::saveAs()
{
    QString path = Dialogs().chooseSaveFile(QStringLiteral("名前を付けて保存"),
                                            QDir(MyDocumentsFolder()).filePath(proposedFileName()),
                                            QStringLiteral("Excel ブック (*.xlsx)"));
    // An empty path means that no file was chosen, so nothing is reported.
    if (path.isEmpty())
        return false;
    // Only a name without a suffix gets one: "plan" becomes "plan.xlsx", while "plan.v2" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    QString error;
    if (!m_book.save(path, &error)) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("保存エラー"),
                          QStringLiteral("ブックを保存できませんでした。") + QLatin1Char('\n') + error);
        return false;
    }
    return true;
}

bool FilePresenter::present(const Workbook& book, const QStringList& sheets, QString* error)
{
    QString dummy;
    // With a local string standing in for a null error, the calls below can always be given a
    // target.
    QString& err = error ? *error : dummy;
    QList<const Worksheet*> list;
    try {
        // Names are resolved before the first file is written, so an unknown sheet leaves no
        // output behind.
        list = SheetsToPresent(book, sheets);
    } catch (const WorkbookError& e) {
        err = e.description();
        return false;
    }
    // The number comes from the successes so far: after two of them n is 3. A failed run appends
    // nothing, so the next one uses the same number again.
    const int n = int(Workbooks.size()) + 1;
    const QString base = QDir(m_folder).filePath(QString::number(n));
    if (!book.save(base + QStringLiteral(".xlsx"), &err))
        return false;
    if (!PrintSheetsToPdf(list, base + QStringLiteral(".pdf"), &err))
        return false;
    // The three lists grow only once both files are written, so one index refers to the same
    // presentation in each.
    Workbooks.append(base + QStringLiteral(".xlsx"));
    Pdfs.append(base + QStringLiteral(".pdf"));
    QStringList names;
    for (const Worksheet* s : list)
        names.append(s->name());
    SheetNames.append(names);
    return true;
}

void InstallWorkbookViewer()
{
    SetWorkbookViewer([](const QString& path, bool, QString* error) {
        auto book = Workbook::open(path, error);
        if (!book)
            return false;
        // The empty list asks for the active sheet. The book lives until present returns, which is
        // as long as a modal preview needs it.
        return Presenter().present(*book, {}, error);
    });
}
