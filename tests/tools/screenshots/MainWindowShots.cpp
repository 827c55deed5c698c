// The main window's family: its chart on the first demo trip (at 24 hours, at 1 hour with a
// section marked, in the compact view) and the chart sheets, previewed and printed.
#include "ShotSupport.h"
#include "Shots.h"

#include "chartwindows/ChartPrinting.h"
#include "chartwindows/PrintPrv.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"

#include <QDir>
#include <QPixmap>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>

namespace shots {

// The chart: the first demo trip opened through the Open command, at 24 hours; at 1 hour around
// the middle of its driving with a half-hour section marked; then the compact view.
void shootChart(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QStringList chartShots = {QStringLiteral("MainScreenChart24h"), QStringLiteral("MainScreenChart1h"),
                                    QStringLiteral("MainScreenCompact")};
    if (std::none_of(chartShots.begin(), chartShots.end(), [&](const QString& n) { return shooter.wanted(n); }))
        return;
    ListDemoWeek(day);
    screen.show();
    screen.raise();
    const qint32 id = openFirstTrip(screen);
    shooter.reportMessages(QStringLiteral("Open"));
    auto* chart = dynamic_cast<ChartTripView*>(&screen.Chart());
    if (id <= 0 || !chart) {
        err() << "chart: " << (chart ? "no trip could be opened" : "the main window has no chart view") << ", skipped\n";
        ++shooter.failed;
        return;
    }
    err() << "chart: trip " << id << " opened\n";
    shooter.shoot(chartShots[0], [&screen] { return &screen; });

    const qint32 middle = middleOfDriving();
    chart->PointerMove(middle);
    screen.mnuTimeScale_Click(5);   // 1 hour around the cursor
    chart->StartSection(middle - 1200);
    chart->PointerMove(middle + 600);
    chart->EndSection(middle + 600);
    chart->PointerMove(middle);
    shooter.shoot(chartShots[1], [&screen] { return &screen; });

    screen.ChengeViewMode();
    chart->PointerMove(middle);   // as the mouse over the chart fills the readout window
    if (!screen.CompactView) {
        err() << "chart: the compact view did not open\n";
        ++shooter.failed;
    } else if (shooter.wanted(chartShots[2])) {
        // The view spans the main window and its two satellites: the screen's picture of the
        // area they cover (the small return button sits in the screen's corner, far away, and
        // is left out).
        settle();
        QRect area = screen.frameGeometry();
        for (const char* name : {"frmSepDisp", "frmSepSectDisp"})
            if (QWidget* w = WindowRegistry::Find(QLatin1String(name)); w && w->isVisible())
                area |= w->frameGeometry();
        const QString file =
            QDir(shooter.folder).filePath(shooter.only.value(chartShots[2].toLower(), chartShots[2]) + QStringLiteral(".png"));
        QScreen* display = screen.screen();
        const QPixmap picture = display ? display->grabWindow(0, area.x(), area.y(), area.width(), area.height()) : QPixmap();
        if (!picture.isNull() && picture.save(file)) {
            ++shooter.saved;
            err() << "saved " << file << " (" << area.width() << "x" << area.height() << ")\n";
        } else {
            ++shooter.failed;
            err() << chartShots[2] << ": could not write " << file << "\n";
        }
    }
    shooter.reportMessages(QStringLiteral("chart"));
}

// The chart sheets of the list's first trip: the preview at 1 hour around the middle of its
// driving (PrintPrv), and its first day page printed with the event strips to PDF and rendered
// by pdftoppm (ChartSheetPrinted).
void shootChartSheets(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QString printed = QStringLiteral("ChartSheetPrinted");
    if (!shooter.wanted(QStringLiteral("PrintPrv")) && !shooter.wanted(printed))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "chart sheets: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    screen.Chart().PointerMove(middleOfDriving());
    screen.mnuTimeScale_Click(5);
    putAway(shooter.shoot(QStringLiteral("PrintPrv"), [&screen] {
        auto* preview = new PrintPrv(&screen);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->SetChartType(0);
        preview->SetScaleLeft(ChartShownRange{TheConfig().VisibleSpan, screen.Chart().ScaleLeft()}.FirstSecond());
        return preview;
    }));
    if (!shooter.wanted(printed))
        return;
    QTemporaryDir work;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(work.filePath(QStringLiteral("sheet.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    SheetJob job;
    job.FirstPage = job.LastPage = TheTrip().General.CurrentPage;
    job.EventStrips = true;
    const QString file = QDir(shooter.folder).filePath(shooter.only.value(printed.toLower(), printed));
    if (PrintSheets(printer, TheTrip(), job, SheetOptions::FromConfig()) &&
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-png"),
                                                       QStringLiteral("-singlefile"), printer.outputFileName(), file}) == 0) {
        ++shooter.saved;
        err() << "saved " << file << ".png\n";
    } else {
        ++shooter.failed;
        err() << printed << ": could not print or render the sheet\n";
    }
}
} // namespace shots
