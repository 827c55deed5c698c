// The print commands on a stored three-day trip loaded from the test database, printed to PDF
// through the report printer's set-up answered by script and read back with pdftotext and
// pdftoppm; the temperature dialog; an interrupted job; the preview and its Esc key.
#include "chartwindows/ChartPrinting.h"
#include "chartwindows/FrmPrintSet.h"
#include "chartwindows/PrintPrv.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "fixtures/StoredTrip.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Waits up to 60 seconds and hands back what the tool printed, or a null string if it did not
// start or finish. For pdftoppm, which writes an image file, the result is ignored and the file is
// checked instead.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A missing or unreadable PDF gives no "Pages:" line and so 0, which makes the comparison fail
// with a plain number.
int PdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The page's text. The PDF's font maps some ideographs to their radical forms (行 comes back
// as the Kangxi radical), so texts are compared after compatibility normalisation.
QString Nfkc(const QString& s)
{
    return s.normalized(QString::NormalizationForm_KC);
}
// Asks for one page by giving it as both first and last, with "-" for standard output. Because the
// text comes back normalised, the half-width "ﾄﾞ" is "ド" in it, and the expected labels are put
// through Nfkc before they are compared.
QString PdfText(const QString& pdf, int page)
{
    return Nfkc(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
}

// Runs `step` on the modal dialog of type T once it is shown.
template <class T>
void OnModal(std::function<void(T&)> step)
{
    // A zero timer fires on the first pass of an event loop, which is the loop of the dialog
    // opened by the next command. It fires once: if no dialog of type T is active at that moment,
    // the step is dropped.
    QTimer::singleShot(0, [step] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()))
            step(*w);
    });
}

// i counts from 0 while the panels count from 1, so box 2 is "温度3".
QCheckBox* Box(FrmPrintSet& f, int i)
{
    return f.findChild<QCheckBox*>(QStringLiteral("chkTemp_%1").arg(i));
}
QPushButton* Button(FrmPrintSet& f, const char* name)
{
    return f.findChild<QPushButton*>(QString::fromLatin1(name));
}

class PrintTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        // The global configuration and trip would otherwise carry values over from the test
        // before.
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        pdf_ = dir_.filePath(QStringLiteral("sheets.pdf"));
        // The print commands use this same printer object. Pointing it at a PDF in the temporary
        // folder lets the tests count and read the sheets.
        QPrinter& printer = CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf_);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setResolution(300);
        // An empty name here makes the chart command stop with a message, which one test below
        // brings about on purpose.
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"),
                       QStringLiteral("PDF"));
    }
    void TearDown() override
    {
        db_.close();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }

    // A three-day card trip starting 2023/04/01 08:30:00, stored and loaded; page 1 shown.
    void OpenStoredTrip(TestDb& tdb)
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db_.open(tdb.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        ASSERT_TRUE(WriteStoredDriver(db_, 201, QStringLiteral("運転 太郎"), 1, QStringLiteral("本社")));
        // The trip starts at 08:30, so sample 5400 is an hour and a half later, at 10:00:00. The
        // raised speeds below fill the samples up to 10:00:59. In the stored form the first page
        // is Pages[0], while after loading it is page 1.
        StoredTrip stored = SyntheticTrip(0, 3, false, QDateTime(QDate(2023, 4, 1), QTime(8, 30)));
        stored.DriverIDs = {201};
        // Above the speed scale for a minute at 10:00:00 of day 1.
        for (int s = 0; s < 60; ++s)
            stored.Pages[0].Speed[size_t(5400 + s)] = 160;
        QString error;
        const qint32 id = WriteStoredTrip(db_, stored, &error);
        ASSERT_GT(id, 0) << error.toStdString();
        TripRecords& t = TheTrip();
        // The loader reads the trip by this ID, so it is set first. Pages, events and the rest
        // then go into the global trip that the print commands work on.
        t.General.ID = id;
        ASSERT_TRUE(LoadOpData(db_, TripLoadSettings{}, t.General, t.OpDataPages, t.TripEvents, t.TenkoRecords, &error))
            << error.toStdString();
        ASSERT_EQ(Ubound(t.OpDataPages), 3);
        t.General.CurrentPage = 1;
        // 08:30:00 as seconds since midnight: 8 * 3600 + 30 * 60.
        t.General.PageStartSecond = 30600;
        TheConfig().VisibleSpan = 86400;
        TheConfig().SampleStep = 60;
    }

    QTemporaryDir dir_;
    QString pdf_;
    DbConnection db_;
};

TEST_F(PrintTest, ChartSheetsAllShownRangeAndEvents)
{
    TestDb tdb;
    OpenStoredTrip(tdb);
    ASSERT_FALSE(HasFatalFailure());

    // "全て": one sheet per day page, numbered 1/3 to 3/3.
    {
        ScopedDialogService dialogs;
        dialogs->printerSetupAnswers = {true};
        menPrintChart_Click(nullptr, 0, {86400, 0});
        ASSERT_EQ(PdfPages(pdf_), 3);
        for (int p = 1; p <= 3; ++p) {
            const QString text = PdfText(pdf_, p);
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("%1/3").arg(p)))) << p;
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("運行記録計"))));
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("日付：2023年04月0%1日").arg(p)))) << text.toStdString();
            for (const char* label : {"00:00:00", "06:00:00", "12:00:00", "18:00:00", "24:00:00"})
                EXPECT_TRUE(text.contains(Nfkc(QString::fromLatin1(label)))) << label;
            // The loading rate belongs to the event strips, so its label must not appear on a
            // plain chart sheet.
            EXPECT_FALSE(text.contains(Nfkc(QStringLiteral("積載率"))));
        }
        EXPECT_TRUE(PdfText(pdf_, 1).contains(Nfkc(QStringLiteral("記録開始：08:30:00"))));
        EXPECT_TRUE(PdfText(pdf_, 1).contains(Nfkc(QStringLiteral("乗務員：運転 太郎"))));
    }
    // "表示範囲" on day 2 at one hour from 10:00:00: one sheet "2/3" over that hour.
    {
        // The shown-range command prints the current page alone, and the sheet still carries that
        // page's number out of all three.
        TheTrip().General.CurrentPage = 2;
        ScopedDialogService dialogs;
        dialogs->printerSetupAnswers = {true};
        // 36000 seconds is 10:00:00. The extra 0.4 checks that a start between two seconds still
        // gives labels on whole quarter hours.
        menPrintChart_Click(nullptr, 1, {3600, 36000.4});
        ASSERT_EQ(PdfPages(pdf_), 1);
        const QString text = PdfText(pdf_, 1);
        EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("2/3"))));
        for (const char* label : {"10:00:00", "10:15:00", "10:30:00", "10:45:00", "11:00:00"})
            EXPECT_TRUE(text.contains(Nfkc(QString::fromLatin1(label)))) << label;
    }
    // "イベント": every day page with the nine strip labels.
    {
        ScopedDialogService dialogs;
        dialogs->printerSetupAnswers = {true};
        // The shown hour is passed in, yet the command prints a sheet for every day page.
        menPrintEvent_Click(nullptr, {3600, 36000});
        ASSERT_EQ(PdfPages(pdf_), 3);
        const QString text = PdfText(pdf_, 3);
        EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("3/3"))));
        for (const char* label : {"道路区分", "ﾄﾞﾗｲﾊﾞ交代", "積載率", "休憩", "荷待", "ﾌｪﾘｰ", "積込", "荷降", "積降"})
            EXPECT_TRUE(text.contains(Nfkc(QString::fromUtf8(label)))) << label;
    }
    // The printer set-up cancelled, or no printer saved: nothing is printed.
    {
        // The sheets of the blocks above are removed first, since the proof that nothing was
        // printed is that no file exists.
        QFile::remove(pdf_);
        ScopedDialogService dialogs;
        // The only scripted answer goes to the first command, which ends without a message when
        // the set-up is cancelled. The second command finds the printer name empty and gives the
        // one message expected below.
        dialogs->printerSetupAnswers = {false};
        menPrintChart_Click(nullptr, 0, {86400, 0});
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"), QString());
        menPrintChart_Click(nullptr, 0, {86400, 0});
        EXPECT_FALSE(QFile::exists(pdf_));
        EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("プリンターの設定を行ってください。")});
    }
}

TEST_F(PrintTest, PrintedSheetStartsAtThePageStartAndClampsHighSpeeds)
{
    TestDb tdb;
    OpenStoredTrip(tdb);
    ASSERT_FALSE(HasFatalFailure());
    SheetJob job;
    job.FirstPage = job.LastPage = 1;
    // Calls the printing directly, without the command's questions, so no dialog service is
    // needed.
    ASSERT_TRUE(PrintSheets(CurrentPrinter(), TheTrip(), job, SheetOptions{}));
    const QString prefix = dir_.filePath(QStringLiteral("page"));
    // With -singlefile the image is named by the prefix and ".png" alone, with no page number
    // added.
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf_, prefix});
    const QImage image(prefix + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    // The sheet fills the printable area; 144 dpi is two pixels a point.
    const QRectF area = CurrentPrinter().pageLayout().paintRect(QPageLayout::Point);
    // Turns sheet coordinates into pixels. Across, the sheet runs from -7000 to 93000 with one
    // unit per second, so 30601 lies at 37601 / 100000 of the printable width. Down, it runs from
    // 0 to 12000, so 2500 lies at about 21 percent of the height. The factor 2 goes from points to
    // pixels.
    const auto px = [&](double x) { return (area.left() + (x + 7000) / 100000 * area.width()) * 2; };
    const auto py = [&](double y) { return (area.top() + y / 12000 * area.height()) * 2; };
    // Green must exceed both other colours by more than 15, which leaves out grey and black lines
    // but still takes pale pixels at the edge of the curve.
    const auto greenish = [](QRgb c) { return qGreen(c) - qRed(c) > 15 && qGreen(c) - qBlue(c) > 15; };
    // Both start at the far end, so a sheet with no green pixel fails the two position checks.
    int leftmost = image.width();
    int topmost = image.height();
    // Two extra rows above and below the speed panel are scanned as well, so that a curve drawn
    // slightly outside is still seen.
    for (int y = int(py(2500)) - 2; y <= int(py(6000)) + 2; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (greenish(image.pixel(x, y))) {
                leftmost = std::min(leftmost, x);
                topmost = std::min(topmost, y);
            }
    // The first curve pixel at x = 30601 (08:30:01) and nothing to the left of it.
    EXPECT_NEAR(leftmost, px(30601), 3);
    // 160 km/h lies on the top line of the speed panel.
    EXPECT_NEAR(topmost, py(2500), 3);
    const QString text = PdfText(pdf_, 1);
    EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("00:00:00"))));
    EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("24:00:00"))));
}

TEST_F(PrintTest, FailureMidDocumentLeavesNoFile)
{
    TestDb tdb;
    OpenStoredTrip(tdb);
    ASSERT_FALSE(HasFatalFailure());
    SheetJob job;
    job.FirstPage = 1;
    job.LastPage = 3;
    int sheets = 0;
    // The callback is told the sheet number, and throwing on sheet 2 stands for a printer that
    // fails halfway. PrintSheets has to turn the exception into a false result, and sheets staying
    // at 2 shows that the third was not begun.
    EXPECT_FALSE(PrintSheets(CurrentPrinter(), TheTrip(), job, SheetOptions{}, [&sheets](int sheet) {
        sheets = sheet;
        if (sheet == 2)
            throw std::runtime_error("paper jam");
    }));
    EXPECT_EQ(sheets, 2);
    // Neither the finished name nor the ".part" name may be left, and the printer must have its
    // own output name back, because the whole job is then run on the same printer object.
    EXPECT_FALSE(QFile::exists(pdf_));
    EXPECT_FALSE(QFile::exists(pdf_ + QStringLiteral(".part")));
    EXPECT_EQ(CurrentPrinter().outputFileName(), pdf_);
    // The same job whole writes its three sheets.
    EXPECT_TRUE(PrintSheets(CurrentPrinter(), TheTrip(), job, SheetOptions{}));
    EXPECT_EQ(PdfPages(pdf_), 3);
}

TEST_F(PrintTest, TemperatureDialogRefusesNothingTickedAndCancelPrintsNothing)
{
    TestDb tdb;
    OpenStoredTrip(tdb);
    ASSERT_FALSE(HasFatalFailure());
    {
        ScopedDialogService dialogs;
        bool stayed = false;
        // Armed just before the command, which blocks until the dialog ends. Each click takes away
        // a tick that was set when the dialog opened.
        OnModal<FrmPrintSet>([&stayed](FrmPrintSet& f) {
            for (int i = 0; i < 4; ++i) {
                QCheckBox* box = Box(f, i);
                EXPECT_TRUE(box->isChecked());
                QTest::mouseClick(box, Qt::LeftButton);
            }
            QTest::mouseClick(Button(f, "cmdOK"), Qt::LeftButton);
            // The refused OK has to leave the dialog on screen. The click on cancel that follows
            // ends its modal loop, without which the command would not return.
            stayed = f.isVisible();
            QTest::mouseClick(Button(f, "cmdCancel"), Qt::LeftButton);
        });
        menPrintTemp_Click(nullptr, 0, {86400, 0});
        EXPECT_TRUE(stayed);
        // The message about the missing choice is the only entry, so the printer set-up was not
        // asked for either.
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("印刷対象温度未選択"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("温度が選択されていません。"));
        EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
        EXPECT_FALSE(QFile::exists(pdf_));
    }
    // Temperature 3 alone: one panel "温度3" per sheet; Esc on the dialog prints nothing.
    {
        ScopedDialogService dialogs;
        dialogs->printerSetupAnswers = {true};
        OnModal<FrmPrintSet>([](FrmPrintSet& f) {
            // Unticking 0, 1 and 3 leaves box 2, the third temperature.
            for (int i : {0, 1, 3})
                Box(f, i)->setChecked(false);
            QTest::mouseClick(Button(f, "cmdOK"), Qt::LeftButton);
        });
        menPrintTemp_Click(nullptr, 0, {86400, 0});
        ASSERT_EQ(PdfPages(pdf_), 3);
        const QString text = PdfText(pdf_, 2);
        EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("温度記録計"))));
        EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("温度3"))));
        EXPECT_FALSE(text.contains(Nfkc(QStringLiteral("温度1"))));
        EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("2/3"))));
        // Removed so that the check after Esc sees only what the second command did.
        QFile::remove(pdf_);
        OnModal<FrmPrintSet>([](FrmPrintSet& f) { QTest::keyClick(&f, Qt::Key_Escape); });
        menPrintTemp_Click(nullptr, 1, {86400, 0});
        EXPECT_FALSE(QFile::exists(pdf_));
        ASSERT_EQ(dialogs->entries.size(), 1);   // the one printer set-up of the first command
    }
    // No trip open: nothing is asked.
    {
        // An ID of 0 means that no trip is open. All three commands then return without a message,
        // a set-up question or a dialog.
        TheTrip().General.ID = 0;
        ScopedDialogService dialogs;
        menPrintChart_Click(nullptr, 0, {86400, 0});
        menPrintTemp_Click(nullptr, 0, {86400, 0});
        menPrintPreview_Click(nullptr, 0, {86400, 0});
        EXPECT_TRUE(dialogs->entries.isEmpty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(PrintTest, PreviewShowsTheShownHourInQuarterHoursAndEscCloses)
{
    TestDb tdb;
    OpenStoredTrip(tdb);
    ASSERT_FALSE(HasFatalFailure());
    // The configuration is set to the same one-hour span that the preview command is given below.
    TheConfig().VisibleSpan = 3600;
    TheConfig().SampleStep = 2;
    QStringList texts;
    bool shown = false;
    // The texts are copied while the preview is still open, and Esc is sent last because it ends
    // the modal loop.
    OnModal<PrintPrv>([&](PrintPrv& preview) {
        shown = preview.isVisible();
        texts = preview.DrawnTexts();
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("プリントプレビュー"));
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // Should Esc not close the preview, the test fails instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guard.start(10000);
    menPrintPreview_Click(nullptr, 0, {3600, 36000});
    // A single-shot timer is no longer active once it has fired. If it still runs here, it was Esc
    // that closed the preview and not the ten-second guard.
    EXPECT_TRUE(guard.isActive()) << "Esc did not close the preview";
    EXPECT_TRUE(shown);
    for (const char* label : {"10:00:00", "10:15:00", "10:30:00", "10:45:00", "11:00:00"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(label))) << label;
    EXPECT_TRUE(texts.contains(QStringLiteral("運行記録計")));
    // The preview has no page number.
    EXPECT_FALSE(texts.contains(QStringLiteral("1/3")));
}

} // namespace
