/*
 * Previews one sheet by painting it through a QPrinter whose page has the proportions of the
 * window. The caller sets the chart type, left edge and channels before showing; showEvent then
 * fixes the window size and asks the preview widget to repaint. Each repaint request reaches
 * PaintSheet, which reads the current trip and configuration afresh.
 */
#include "chartwindows/PrintPrv.h"

#include "ui_PrintPrv.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Whole-number division gives 933, 563 and 346 (5200 / 15 is 346.67, cut off). The first two serve
// both as the window size in pixels and as the page size in points.
constexpr int kWidth = 13995 / 15;
constexpr int kHeight = 8445 / 15;
constexpr int kGpsHeight = 5200 / 15;
} // namespace

PrintPrv::PrintPrv(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint)
    , ui_(std::make_unique<Ui::PrintPrv>())
    , printer_(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    ui_->setupUi(this);
    QFont f(QStringLiteral("ＭＳ ゴシック"));
    f.setPointSize(9);
    setFont(f);
    // The page is the window's inner area, so that the sheet fills it.
    printer_->setFullPage(true);
    // ExactMatch keeps this custom size; a looser match could replace it with a nearby standard
    // paper size. The zero margins leave the whole page to the sheet.
    printer_->setPageLayout(QPageLayout(QPageSize(QSizeF(kWidth, kHeight), QPageSize::Point, QString(),
                                                  QPageSize::ExactMatch),
                                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    preview_ = new QPrintPreviewWidget(printer_.get(), this);
    preview_->setObjectName(QStringLiteral("picPreview"));
    ui_->layoutMain->addWidget(preview_);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        QPainter painter(printer);
        PaintSheet(painter, *printer);
    });
    resize(kWidth, kHeight);
}

PrintPrv::~PrintPrv() = default;

void PrintPrv::PaintSheet(QPainter& painter, const QPaintDevice& device)
{
    const TripRecords& trip = TheTrip();
    SheetOptions options = SheetOptions::FromConfig();
    options.Preview = true;
    options.FontFamily = QStringLiteral("ＭＳ ゴシック");
    // Without a positive visible span the sheet covers a whole day, 24 x 3600 = 86400 seconds.
    const qint32 span = TheConfig().VisibleSpan > 0 ? TheConfig().VisibleSpan : 86400;
    ChartSheetDrawer drawer(painter, SheetSpace::ForDevice(device), trip, options);
    const int page = trip.General.CurrentPage;
    // Type 1 draws the temperature sheet, whose row height depends on the chosen channels. Every
    // other value draws the chart sheet, which ignores selectTemp_.
    if (chartType_ == 1)
        drawer.PrintTempPage(page, TempSheetRowHeight(selectTemp_), span, scaleLeft_, selectTemp_);
    else
        drawer.PrintChartPage(page, 500, span, scaleLeft_, false);
    // Replaced at each painting, so the list describes the latest sheet only.
    drawnTexts_ = drawer.TextList();
}

void PrintPrv::showEvent(QShowEvent* event)
{
    // Size, shape and position are settled at the first showing only.
    if (!sized_) {
        sized_ = true;
        SetRoundRegion(this, TheConfig().ColorConfig.WindowRounding, 20);
        // The GPS-logger model's sheet has the speed panel alone: the window shows its upper part.
        const bool gps = TheConfig().LoginInfo.SystemModel == 1;
        preview_->setZoomMode(gps ? QPrintPreviewWidget::FitToWidth : QPrintPreviewWidget::FitInView);
        setFixedSize(kWidth, gps ? kGpsHeight : kHeight);
        PlaceCentred(this);
    }
    QDialog::showEvent(event);
    // Done at every showing, so values set since the last painting take effect.
    preview_->updatePreview();
}

void PrintPrv::done(int result)
{
    // Esc (reject) and the frame's close both end here.
    AnimateTrayZoom(this, true);
    QDialog::done(result);
}
