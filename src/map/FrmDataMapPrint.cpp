// The route map window's two print commands and the batch acceleration points: members of
// FrmDataMap kept apart from the window's main file.
#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "map/AccDecPoints.h"
#include "map/MapFitOnSize.h"
#include "map/MapPrinterSettings.h"
#include "map/MapPrinting.h"
#include "platformgui/MapView.h"
#include "trip/TripData.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>

void FrmDataMap::ViewAccDecPoint()
{
    const std::vector<AccDecMapEvent>& rows = AccDecMapEvents();
    if (rows.size() <= 1)
        return;
    const AccDecBox box = AddAccDecPoints(amMap_, amRoot_, rows);
    // The window is still being built: the scale that shows every point is found once the map
    // is shown with its size.
    fitOnSize_->request(
        [this, box] { FitAccDecPoints(amMap_, box, ScaleCount, [this](int k) { mnuScale_Click(k); }); });
}

bool FrmDataMap::AccDecPointClick(int figureIndex, double lon, double lat)
{
    if (!TheConfig().AccDecMapMode)
        return false;
    const std::shared_ptr<MapFigure> fig = amRoot_->figList(figureIndex);
    if (!fig || fig->type() != MapFigureType::Text)
        return false;
    amMap_->jumpMap(lon, lat, amMap_->mapScale(), MapDirection);
    Dialogs().message(DialogIcon::Warning, QStringLiteral("急加減速"), fig->tag());
    return true;
}

MapPrintPage FrmDataMap::PrintPageContents() const
{
    const GlobalConfig& config = TheConfig();
    MapPrintPage page;
    // The map's picture (CopyClip) straight from the view: the clipboard stays the user's.
    page.Map = amMap_->renderToImage();
    page.StripShown = config.MapConfig.ViewChart && ui_->chartArea->isVisible();
    if (page.StripShown) {
        // The strip's own drawing, without the close button that sits on it.
        QImage strip(ui_->picChart->size(), QImage::Format_RGB32);
        strip.fill(ui_->picChart->palette().color(ui_->picChart->backgroundRole()));
        ui_->picChart->render(&strip, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        page.Strip = strip;
        const StripScale& scale = ui_->picChart->scale();
        page.CursorVisible = ui_->picChart->cursorVisible();
        page.CursorX1 = ui_->picChart->cursorX();
        page.CursorY1 = scale.Margin;
        page.CursorY2 = scale.ZeroY();
        page.StripScaleWidth = kStripWidth;
        page.StripScaleHeight = scale.Height();
    }
    // The open search dialog as it stands over the map (the acceleration search first).
    for (const char* name : {"DialogFind", "DialogKairi"}) {
        QWidget* dialog = WindowRegistry::Find(QLatin1String(name));
        if (!dialog)
            continue;
        page.Dialog = dialog->grab().toImage();
        page.DialogLeft = dialog->frameGeometry().x();
        page.WindowLeft = frameGeometry().x();
        page.WindowWidth = std::max(1, frameGeometry().width());
        break;
    }
    const MultiTripSelection& multi = config.MultiTripSelection;
    page.TripCount = multi.CountCopy;
    for (int k = 1; k <= std::min(15, int(multi.CountCopy)); ++k) {
        page.TripColors[size_t(k)] = MapColorFromStored(multi.Colors[size_t(k)]);
        page.TripIds[size_t(k)] = multi.IdTexts[size_t(k)];
    }
    page.Day = ui_->lblDay->text();
    page.Time = ui_->lblTime->text();
    page.Speed = ui_->lblSpeed->text();
    page.Wave = ui_->lblWave->text();
    page.BikeBands = config.BikeBands;
    for (int k = 0; k < 6; ++k)
        page.BandColors[size_t(k)] = MapColorFromStored(config.ColorConfig.ChartColors[size_t(46 + k)]);
    page.MapScaleText = sbMapScale_ ? sbMapScale_->text() : QString();
    page.TimeScaleText = sbTimeScale_ ? sbTimeScale_->text() : QString();
    return page;
}

void FrmDataMap::mnuPrint_Click()
{
    try {
        const GlobalConfig& config = TheConfig();
        if (!TripLoaded() && config.MultiTripSelection.CountCopy <= 1 && !config.AccDecMapMode)
            return;
        QPrinter& printer = CurrentPrinter();
        printer.setPageOrientation(QPageLayout::Portrait);
        if (!SelectReportPrinter(this))
            return;
        PrintRouteMapPage(printer, PrintPageContents(), MapPrintInterruption());
    } catch (...) {
    }
}

void FrmDataMap::mnuSelectPrint_Click()
{
    const int direction = MapDirection;
    const double centreX = amMap_->centerX(), centreY = amMap_->centerY();
    try {
        MapDirection = 0;
        amMap_->setDir(0);
        amMap_->jumpMap(centreX, centreY, amMap_->mapScale(), 0);
        amMap_->refreshDraw();
        if (SelectReportPrinter(this)) {
            // The chosen settings go onto this job alone; no printer's defaults change.
            QPrinter job(QPrinter::HighResolution);
            ApplyPrinterSettings(CurrentPrinter(), job, DeviceCapsOf(CurrentPrinter()));
            PrintSelectedMap(job, *amMap_, MapPrintInterruption());
        }
    } catch (...) {
    }
    MapDirection = direction;
    amMap_->setDir(direction);
    amMap_->jumpMap(centreX, centreY, amMap_->mapScale(), MapDirection);
    amMap_->refreshDraw();
    update();
}
