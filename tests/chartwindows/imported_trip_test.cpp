// The chart sheets and the search dialogs on trips that the real import server registered from
// generated cards: the sheets printed to PDF and read back with pdftotext, the temperature
// sheets and the four-channel preview of a card with four cargo rooms, and the deviation and
// acceleration searches of a card trip, whose headings come one per ten seconds.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/ChartPrinting.h"
#include "chartwindows/ChartSheet.h"
#include "chartwindows/DialogFind.h"
#include "chartwindows/DialogKairi.h"
#include "chartwindows/FrmPrintSet.h"
#include "chartwindows/PrintPrv.h"
#include "chartwindows/RecordingMainScreen.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "fixtures/CardGenerator.h"
#include "server/ImportRequest.h"
#include "support/ImportServer.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Gives the tool's standard output as text, or a null string when it cannot be started or has not
// ended after 60 seconds. The exit code is not looked at, so a tool that fails shows up in the
// tests as expected text that is absent.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the count from the "Pages:" line that pdfinfo prints. Without such a line, as for a file
// that does not exist, the result is 0, which no expected page count here equals.
int PdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Compared after compatibility normalisation: the PDF's font gives some ideographs back as
// their radical forms.
QString Nfkc(const QString& s)
{
    return s.normalized(QString::NormalizationForm_KC);
}

// Naming the same page as first and last limits the output to that one page, and the final "-"
// sends it to standard output, where RunTool collects it. The result is already normalised, so
// expected strings with full-width signs or half-width kana must go through Nfkc as well: "：" has
// become ":" here.
QString PdfText(const QString& pdf, int page)
{
    return Nfkc(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                                      QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")}));
}

// Runs `step` on the modal dialog of type T as soon as one is shown (polled, so that a dialog
// opened after another closed is found too); gives up after ten seconds.
template <class T>
void WhenModal(std::function<void(T&)> step)
{
    // Without a parent nothing else would delete the timer, so both ways out of the lambda do it.
    // They use deleteLater because the lambda runs from the timer's own signal and its captures go
    // when the timer goes.
    auto* timer = new QTimer;
    // The ten seconds count from this call. Shared ownership keeps the deadline alive in the
    // lambda after this function has returned.
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(timer, &QTimer::timeout, [timer, step, deadline] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the step runs: a click in the step can open a further dialog with its
            // own event loop, and a running timer would call the step a second time from there.
            timer->stop();
            timer->deleteLater();
            step(*w);
        } else if (deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    // The ticks need a running event loop, so the caller arms this first and then opens the
    // dialog; the dialog's own modal loop delivers them.
    timer->start(20);
}

class ImportedTripTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        // Configuration and trip are global objects shared by all tests of the process, so they go
        // back to their defaults before each test and the trip again after it.
        TheConfig() = GlobalConfig{};
        TheTrip() = TripRecords{};
        ScratchSettingsTest::SetUp();
        // Emptied before the forms are registered, so that a test does not meet registrations or
        // windows left by an earlier one.
        WindowRegistry::Reset();
        RegisterChartCompanionForms();
        pdf_ = dir_.filePath(QStringLiteral("sheets.pdf"));
        // This is a reference to the printer that the print commands use, so these settings make
        // them write a PDF at pdf_.
        QPrinter& printer = CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf_);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setResolution(300);
        // The chart print command refuses to print while this saved name is empty, so a name is
        // stored although the output goes to a file.
        SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"),
                       QStringLiteral("PDF"));
    }
    void TearDown() override
    {
        // The searches only close their windows, so the objects are deleted here, while the
        // registry can still find them by name. Deleting a null pointer does nothing, which covers
        // a form that was not found.
        for (const char* form : {"DialogFind", "DialogKairi"})
            delete WindowRegistry::Find(QLatin1String(form));
        WindowRegistry::Reset();
        db_.close();
        TheTrip() = TripRecords{};
        ScratchSettingsTest::TearDown();
    }

    // Imports the card through the real import server and opens the trip, page 1 shown whole.
    void ImportAndOpen(const TestDb& tdb, const cardgen::Script& script)
    {
        ASSERT_TRUE(db_.open(tdb.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
        // The registration number and the driver's name inserted here are the ones later looked
        // for in the printed headers. H_RES_01 names the Criterion row inserted below, and all
        // three rows are in place before the import starts.
        ASSERT_TRUE(db_.execute(QStringLiteral("INSERT INTO Trucks (ID, TruckNo, RegNumber, H_RES_01) VALUES (101, 7, ?, 'STANDARD')"),
                                {QStringLiteral("品川100あ1")}));
        ASSERT_TRUE(db_.execute(QStringLiteral("INSERT INTO Drivers (ID, Name) VALUES (201, ?)"), {QStringLiteral("運転 太郎")}));
        ASSERT_TRUE(db_.execute(QStringLiteral("INSERT INTO Criterion (CriterionID, Mil0, REC_Update) "
                                               "VALUES ('STANDARD', 3.25, '2021-03-05 10:00:00')")));
        ImportServer server(tdb, QStringLiteral(ZZ_BIN_DIR "/KVX"));
        QTcpSocket client;
        ASSERT_TRUE(server.start(client)) << server.log().toStdString();
        // The card goes into the work folder of the running server, the same folder that the
        // "read" request then names. What was written is kept, so that the expected dates and
        // times come from the card itself.
        card_ = cardgen::WriteCardFolder(script, server.workFolder());
        const QStringList last =
            ImportFinalRecord(client, {QStringLiteral("read"), server.workFolder(), QStringLiteral("0")});
        // The import counts as done only when the last record begins with "I". value(0) gives an
        // empty string for an empty list, so a missing answer fails here with the server's log
        // instead of reading out of range.
        ASSERT_EQ(last.value(0), QStringLiteral("I")) << last.join(QLatin1Char('|')).toStdString()
                                                      << server.log().toStdString();
        TripRecords& t = TheTrip();
        // The ID has to be set before loading, since LoadOpData gets it through General and fills
        // the pages, events and the rest straight into the global trip.
        t.General.ID = RegisteredTripId(last);
        ASSERT_GT(t.General.ID, 0);
        QString error;
        ASSERT_TRUE(LoadOpData(db_, TripLoadSettings{}, t.General, t.OpDataPages, t.TripEvents, t.TenkoRecords, &error))
            << error.toStdString();
        t.General.CurrentPage = 1;
        // Pages count from 1. The start is kept as seconds since midnight, so a page starting at
        // 22:00:00 gives 22 * 3600 = 79200.
        const QTime start = t.OpDataPages[1].PageStart.time();
        t.General.PageStartSecond = start.hour() * 3600 + start.minute() * 60 + start.second();
        TheConfig().VisibleSpan = 86400;
        TheConfig().SampleStep = 60;
    }

    // The folder is removed together with the fixture, and the PDF in it.
    QTemporaryDir dir_;
    QString pdf_;
    DbConnection db_;
    cardgen::Written card_;
};

} // namespace

TEST_F(ImportedTripTest, CardTripSheetsAndSearches)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    // From 22:00 of day 1 to the morning of day 3: three day pages.
    ImportAndOpen(tdb, cardgen::DemoScript(0, 3));
    // An ASSERT inside ImportAndOpen leaves only that function. Without this check the test would
    // go on with a trip that was not loaded.
    ASSERT_FALSE(HasFatalFailure());
    const TripRecords& t = TheTrip();
    // The highest index equals the number of pages, because element 0 is not a page.
    const int pages = int(Ubound(t.OpDataPages));
    ASSERT_EQ(pages, 3);

    // "全て": one sheet per day page, numbered, dated, with the whole day's labels.
    {
        ScopedDialogService dialogs;
        // One answer for one command: the printer set-up counts as accepted. Each block has its
        // own service, so answers and messages do not carry over.
        dialogs->printerSetupAnswers = {true};
        menPrintChart_Click(nullptr, 0, {86400, 0});
        ASSERT_EQ(PdfPages(pdf_), pages);
        for (int p = 1; p <= pages; ++p) {
            const QString text = PdfText(pdf_, p);
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("%1/%2").arg(p).arg(pages)))) << p;
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("運行記録計"))));
            // Page 1 carries the card's start date and each later page the next day, so page 3 is
            // expected to show the start date plus two.
            const QDate date = card_.Start.date().addDays(p - 1);
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("日付：") + date.toString(QStringLiteral("yyyy年MM月dd日"))))) << p;
            for (const char* label : {"00:00:00", "12:00:00", "24:00:00"})
                EXPECT_TRUE(text.contains(QString::fromLatin1(label))) << label;
        }
        const QString first = PdfText(pdf_, 1);
        EXPECT_TRUE(first.contains(Nfkc(QStringLiteral("記録開始：") + card_.Start.toString(QStringLiteral("HH:mm:ss")))));
        EXPECT_TRUE(first.contains(Nfkc(QStringLiteral("車両番号：品川100あ1"))));
        EXPECT_TRUE(first.contains(Nfkc(QStringLiteral("乗務員：運転 太郎"))));
    }
    // "イベント": the event strips' labels on every sheet.
    {
        ScopedDialogService dialogs;
        dialogs->printerSetupAnswers = {true};
        menPrintEvent_Click(nullptr, {86400, 0});
        ASSERT_EQ(PdfPages(pdf_), pages);
        const QString text = PdfText(pdf_, 2);
        for (const char* label : {"道路区分", "ﾄﾞﾗｲﾊﾞ交代", "積載率", "休憩", "荷待", "ﾌｪﾘｰ", "積込", "荷降", "積降"})
            EXPECT_TRUE(text.contains(Nfkc(QString::fromUtf8(label)))) << label;
    }

    // Stands in as the main screen for both searches and records the cursor moves they ask for.
    RecordingMainScreen main;
    ScopedDialogService dialogs;
    // The deviation search lists the card trip's hits: its headings, one per ten seconds, are
    // read from the sample covering each second.
    {
        auto* w = qobject_cast<DialogKairi*>(WindowRegistry::Load(QStringLiteral("DialogKairi")));
        ASSERT_TRUE(w);
        w->show();
        // The first box is the lowest speed and the second the smallest deviation, as the checks
        // on the hits below show.
        w->findChild<QLineEdit*>(QStringLiteral("txtEdit_0"))->setText(QStringLiteral("20"));
        w->findChild<QLineEdit*>(QStringLiteral("txtEdit_1"))->setText(QStringLiteral("5"));
        w->findChild<QPushButton*>(QStringLiteral("cmdSearch_0"))->click();
        EXPECT_TRUE(dialogs->entries.isEmpty()) << dialogs->messages().join(QLatin1Char('|')).toStdString();
        const EventDataArray& hits = w->HitList();
        // Element 0 is not a hit, so a size of 2 means one hit found.
        ASSERT_GT(hits.size(), 1u);
        for (size_t i = 1; i < hits.size(); ++i) {
            const EventData& h = hits[i];
            // Each hit is traced back to its page and sample by its time. Samples count from 1, so
            // a hit at PageStart is sample 1 and one ten seconds later sample 11. Page 0 stays
            // when no page covers the time, and the assertion after the loop catches that.
            qsizetype page = 0, j = 0;
            for (qsizetype p = 1; p <= Ubound(t.OpDataPages); ++p)
                if (h.Date >= t.OpDataPages[size_t(p)].PageStart && h.Date <= t.OpDataPages[size_t(p)].PageEnd) {
                    page = p;
                    j = WallSecondsBetween(t.OpDataPages[size_t(p)].PageStart, h.Date) + 1;
                }
            ASSERT_GT(page, 0);
            const OpDataPage& pg = t.OpDataPages[size_t(page)];
            EXPECT_EQ(h.CurrentDist, pg.Speed[size_t(j)]);
            EXPECT_GE(h.CurrentDist, 20);
            // The hit holds the deviation as a rounded whole number. A difference of 5.4 km/h is
            // listed as 5, and nearbyint in its default mode takes an exact half to the even
            // neighbour, so 6.5 also gives 6.
            EXPECT_EQ(h.OperationID, qint32(std::nearbyint(std::fabs(pg.Speed[size_t(j)] - pg.IdealSpeed[size_t(j)]))));
            EXPECT_GE(h.OperationID, 5);
        }
        // However many hits there are, the search moves the cursor once.
        EXPECT_EQ(main.cursorMoves.size(), 1);
        w->close();
    }
    // The acceleration search: the ramp from 0 to 80 km/h at 1 km/h a second gives, with 5
    // seconds and 5 km/h, one hit per second of the ramp above the threshold.
    {
        auto* w = qobject_cast<DialogFind*>(WindowRegistry::Load(QStringLiteral("DialogFind")));
        ASSERT_TRUE(w);
        w->show();
        // Lowest speed, then the two fives for the time span and the speed change. On the ramp the
        // speed goes from 20 to 25 km/h in 5 seconds, a change of 5 that just meets the limit.
        w->findChild<QLineEdit*>(QStringLiteral("txtEdit_0"))->setText(QStringLiteral("20"));
        w->findChild<QLineEdit*>(QStringLiteral("txtEdit_1"))->setText(QStringLiteral("5"));
        w->findChild<QLineEdit*>(QStringLiteral("txtEdit_2"))->setText(QStringLiteral("5"));
        w->findChild<QPushButton*>(QStringLiteral("cmdSearch_0"))->click();
        const EventDataArray& hits = w->HitList();
        ASSERT_GT(hits.size(), 1u);
        for (size_t i = 1; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].PlaceID, 5);
            // The change is signed, so the absolute value lets hits from slowing down pass as
            // well.
            EXPECT_GE(std::abs(hits[i].OperationID), 5);
            EXPECT_GE(hits[i].CurrentDist, 20);
        }
        w->close();
    }
}

TEST_F(ImportedTripTest, FourRoomCardTemperatureSheetsAndPreview)
{
    TestDb tdb;
    ZZ_REQUIRE_TEST_DB(tdb);
    ImportAndOpen(tdb, cardgen::DemoScript(1, 2));
    ASSERT_FALSE(HasFatalFailure());
    const int pages = int(Ubound(TheTrip().OpDataPages));
    ASSERT_EQ(pages, 2);
    // Rooms 3 and 4 must have samples beyond the unused element 0, or the four panels below would
    // prove little. The loop goes over pointers and so copies no series.
    for (const auto* series : {&TheTrip().OpDataPages[1].Temp3, &TheTrip().OpDataPages[1].Temp4})
        ASSERT_GT(series->size(), 1u);

    // All four rooms ticked: one sheet per day page with four panels.
    {
        ScopedDialogService dialogs;
        dialogs->printerSetupAnswers = {true};
        // Armed before the command, because menPrintTemp_Click does not return until the dialog
        // has been answered. The dialog opens with every room ticked, so OK alone selects all
        // four.
        WhenModal<FrmPrintSet>([](FrmPrintSet& f) {
            QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        menPrintTemp_Click(nullptr, 0, {86400, 0});
        ASSERT_EQ(PdfPages(pdf_), pages);
        for (int p = 1; p <= pages; ++p) {
            const QString text = PdfText(pdf_, p);
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("温度記録計"))));
            EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("%1/%2").arg(p).arg(pages))));
            for (int n = 1; n <= 4; ++n)
                EXPECT_TRUE(text.contains(Nfkc(QStringLiteral("温度%1").arg(n)))) << p << " " << n;
        }
    }
    // The preview of three rooms and of four: the panels, and the record-start line raised clear
    // of the record-end line (underline included), never below 3u.
    {
        // Draws the temperature sheet of page 1 into an image and gives the top of the
        // record-start line in row heights, so that sheets with different numbers of panels can be
        // compared. Each bit of the mask is one room: 0x3 is two rooms, 0x7 three and 0xF four.
        const auto startTop = [](quint8 channels, bool preview) {
            QImage image(933, 563, QImage::Format_RGB32);
            QPainter painter(&image);
            SheetOptions options;
            options.Preview = preview;
            ChartSheetDrawer drawer(painter, SheetSpace::ForDevice(image), TheTrip(), options);
            drawer.PrintTempPage(1, TempSheetRowHeight(channels), 86400, 0, channels);
            QRectF start, end;
            for (const SheetText& t : drawer.Texts()) {
                if (t.Text.startsWith(QStringLiteral("記録開始：")))
                    start = t.Box;
                if (t.Text.startsWith(QStringLiteral("記録終了：")))
                    end = t.Box;
            }
            EXPECT_LE(start.bottom() + start.height() / 10, end.top()) << int(channels);
            return start.top() / TempSheetRowHeight(channels);
        };
        EXPECT_LT(startTop(0x7, true), 3);
        EXPECT_LT(startTop(0xF, true), 3);
        // Raising the line must not push it up into the first row. A start line that was not drawn
        // at all would give 0 and fail here too.
        EXPECT_GT(startTop(0xF, true), 1);
        EXPECT_LE(startTop(0x3, true), 3);

        ScopedDialogService dialogs;
        QStringList texts;
        // The names count from 0, so chkTemp_1 is room 2. The step for the preview is armed before
        // OK is clicked; while the print dialog is still the active one the cast gives null and
        // the polling goes on until the preview appears.
        WhenModal<FrmPrintSet>([&texts](FrmPrintSet& f) {
            f.findChild<QCheckBox*>(QStringLiteral("chkTemp_1"))->setChecked(false);
            WhenModal<PrintPrv>([&texts](PrintPrv& preview) {
                texts = preview.DrawnTexts();
                QTest::keyClick(&preview, Qt::Key_Escape);
            });
            QTest::mouseClick(f.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        });
        // Returns only after both dialogs are gone, so the texts captured by reference are
        // complete when they are checked.
        menPrintPreview_Click(nullptr, 1, {86400, 0});
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        for (const char* title : {"温度記録計", "温度1", "温度3", "温度4"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(title))) << title;
        EXPECT_FALSE(texts.contains(QStringLiteral("温度2")));
        EXPECT_FALSE(texts.contains(QStringLiteral("1/2")));   // no page number in the preview
    }
}
