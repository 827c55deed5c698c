// The route map window's menus, toolbar and keys, and the web map it opens.
#include "map/FrmDataMap.h"

#include "ui_FrmDataMap.h"

#include "core/Coordinates.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "map/MapFitOnSize.h"
#include "map/MapTables.h"
#include "platform/Cp932.h"
#include "platformgui/MapView.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QUrl>

namespace {

// Function-local static, so the opener exists from the first call on. It is returned by reference:
// SetWebMapOpener assigns through it and OpenWebMap calls whatever is there at that moment.
std::function<void(const QString&)>& WebMapOpener()
{
    static std::function<void(const QString&)> opener = [](const QString& address) {
        QString url = address;
        // WebMapAddress delivers its text in double quotes, which QUrl must not see. The length
        // test keeps a lone quote, which both starts and ends with itself, from counting as a
        // pair.
        if (url.startsWith(QLatin1Char('"')) && url.endsWith(QLatin1Char('"')) && url.size() >= 2)
            url = url.mid(1, url.size() - 2);
        QDesktopServices::openUrl(QUrl(url));
    };
    return opener;
}

}   // namespace

// A blank base gives an empty string, which OpenWebMap takes as "open nothing". Otherwise the
// centre is shifted and put in latitude first: longitude 139.7, latitude 35.7 becomes about
// 35.70322,139.69680.
QString WebMapAddress(const QString& base, double lon, double lat, int scaleIndex)
{
    if (base.trimmed().isEmpty())
        return QString();
    // Tokyo datum to WGS84, the shift the web map needs.
    const double y = lat - 0.00010695 * lat + 0.000017464 * lon + 0.0046017;
    const double x = lon - 0.000046038 * lat - 0.000083043 * lon + 0.01004;
    // Fifteen significant digits, because the default six would cut a longitude such as 139.69680
    // to 139.697, roughly a hundred metres of precision.
    const QString ys = QString::number(y, 'g', 15);
    const QString xs = QString::number(x, 'g', 15);
    // Latitude and longitude each appear twice, as the searched point and as the map centre. The
    // zoom goes in by a separate arg call, which fills the one marker left, %4.
    return QStringLiteral("\"%1/maps/?q=loc:%2,%3&ll=%2,%3&z=%4&hl=ja\"")
        .arg(base.trimmed(), ys, xs)
        .arg(WebZoomOf(scaleIndex));
}

void FrmDataMap::SetWebMapOpener(std::function<void(const QString&)> opener)
{
    // An empty function is allowed: OpenWebMap tests for it and then opens nothing.
    WebMapOpener() = std::move(opener);
}

// ---- Menus and toolbar ---------------------------------------------------------------------

void FrmDataMap::mnScroll_Click(int index)
{
    if (index < 0 || index > 1)
        return;
    // The two scroll modes exclude each other, so the other one's menu entry and button are
    // cleared whichever way this click goes.
    const int other = 1 - index;
    Action(QStringLiteral("mnScroll_%1").arg(other))->setChecked(false);
    Action(QStringLiteral("tbScroll%1").arg(other))->setChecked(false);
    QAction* entry = Action(QStringLiteral("mnScroll_%1").arg(index));
    // Read before anything changes it: a click on the ticked mode switches scrolling off, a click
    // on the unticked one switches it on.
    const bool wasTicked = entry->isChecked();
    if (!wasTicked) {
        amMap_->setScrollWidth(2);
        // The map counts modes from 1, as 0 means no scrolling: entry 0 sets 1, entry 1 sets 2.
        amMap_->setMapScroll(index + 1);
        Action(QStringLiteral("tbScroll%1").arg(index))->setChecked(true);
    } else {
        amMap_->setScrollWidth(0);
        amMap_->setMapScroll(0);
        Action(QStringLiteral("tbScroll%1").arg(index))->setChecked(false);
    }
    entry->setChecked(!wasTicked);
}

// Flips one place layer; the menu tick is the state, and configuration, stored setting, map and
// toolbar button follow it. Since every call flips, two calls in a row end where they began but
// redraw a shown layer, which ShowVisitRegistration uses.
void FrmDataMap::mnuViewPlace_Click(int index)
{
    if (index < 0 || index > 2)
        return;
    QAction* entry = Action(QStringLiteral("mnuViewPlace_%1").arg(index));
    const bool shown = !entry->isChecked();
    entry->setChecked(shown);
    GlobalConfig& config = TheConfig();
    config.MapConfig.ViewPlace[size_t(index)] = shown;
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("MAP"), QStringLiteral("ViewPlace_Flg%1").arg(index),
                   shown ? QStringLiteral("1") : QStringLiteral("0"));
    // With more than one trip selected the map's own numbered layers are switched; otherwise the
    // places are drawn or deleted through ShowPlaceLayer and DeletePlaceLayer.
    const bool multi = config.MultiTripSelection.CountCopy > 1;
    if (multi) {
        if (shown)
            amMap_->setLayerIconSize(index + 1, index == 2 ? 16 : 8, index == 2 ? 16 : 8);
        // Layer kind by entry. Showing entry 2, for example, sets 16 by 16 icons on layer 3 and
        // then turns that layer on with kind 4.
        const int kinds[3] = {2, 0, 4};
        amMap_->setLayer(index + 1, shown, QString(), kinds[index]);
    } else if (!shown) {
        DeletePlaceLayer(index);
    } else {
        ShowPlaceLayer(index);
    }
    const char* keys[3] = {"tbMstPlace", "tbEventPlace", "tbAlertPlace"};
    Action(QLatin1String(keys[index]))->setChecked(shown);
}

void FrmDataMap::mnuViewChart_Click()
{
    GlobalConfig& config = TheConfig();
    // The configuration holds the state, not the tick, so the result is the same whether or not
    // the menu action has already toggled itself.
    const bool shown = !config.MapConfig.ViewChart;
    ui_->mnuViewChart->setChecked(shown);
    config.MapConfig.ViewChart = shown;
    SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("MAP"), QStringLiteral("ViewChart_Flg"),
                   shown ? QStringLiteral("1") : QStringLiteral("0"));
    ui_->chartArea->setVisible(shown);
    sbTimeScale_->setVisible(shown);
    ui_->mnuViewDataMenu->setEnabled(shown);
    ui_->mnuTimeScaleMenu->setEnabled(shown);
}

void FrmDataMap::tbMenu_ButtonClick(const QString& key)
{
    try {
        if (key == QLatin1String("tbScroll0") || key == QLatin1String("tbScroll1")) {
            // The button toggled itself; the menu entry holds the state.
            const int index = key.right(1).toInt();
            mnScroll_Click(index);
        } else if (key == QLatin1String("tbAll")) {
            // Dropped first, so that a fit still waiting for the map's size cannot later replace
            // the one made here.
            fitOnSize_->drop();
            repaint();
            FitMapToRoute(false);
        } else if (key == QLatin1String("tbRotate")) {
            Rotate();
        } else if (key == QLatin1String("tbMstPlace") || key == QLatin1String("tbEventPlace")
                   || key == QLatin1String("tbAlertPlace")) {
            const int index = key == QLatin1String("tbMstPlace") ? 0 : key == QLatin1String("tbEventPlace") ? 1 : 2;
            mnuViewPlace_Click(index);
        } else if (key == QLatin1String("tbAcdc") || key == QLatin1String("tbKairi") || key == QLatin1String("tbTeisi")) {
            // The search dialogs come with their own windows; one at a time.
            const QString forms[3] = {QStringLiteral("DialogFind"), QStringLiteral("DialogKairi"), QStringLiteral("DialogTeisi")};
            const int mine = key == QLatin1String("tbAcdc") ? 0 : key == QLatin1String("tbKairi") ? 1 : 2;
            // The button's own dialog is left out of the test, so pressing it again while that
            // dialog is open still goes on to show and raise it.
            for (int i = 0; i < 3; ++i)
                if (i != mine && WindowRegistry::Find(forms[i]))
                    return;
            if (QWidget* w = WindowRegistry::Load(forms[mine], this)) {
                // Makes the form a window of its own although it has a parent. Changing the flag
                // hides a widget, so show must come after it.
                w->setWindowFlag(Qt::Window, true);
                w->show();
                w->raise();
            }
        } else if (key == QLatin1String("tbLocus")) {
            ViewLocus();
        } else if (key == QLatin1String("tbTraceStart")) {
            StartTrace();
        } else if (key == QLatin1String("tbTraceStop")) {
            StopTrace();
        } else if (key == QLatin1String("tbDataOpen")) {
            OpenAnotherTrip();
        } else if (key == QLatin1String("tbReport")) {
            if (MainScreenInterface* main = TheMainScreen())
                main->cmdExec_Click(0);
        } else if (key == QLatin1String("dbPlace")) {
            ShowVisitRegistration();
        }
    } catch (...) {
    }
}

// The visit registration window lives in a later library: it is loaded by its form name. It
// may register places, so the registered places are read again and their layers redrawn.
void FrmDataMap::ShowVisitRegistration()
{
    repaint();
    const QString form = QStringLiteral("frmEditRept");
    QWidget* w = WindowRegistry::Load(form, this);
    // The cast gives null both when no form was loaded and when it is not a dialog; either way the
    // places stay as they are.
    auto* dialog = qobject_cast<QDialog*>(w);
    if (!dialog)
        return;
    dialog->exec();
    // Taken out of the registry before deletion is scheduled, so a later lookup by name cannot
    // reach the dying dialog.
    WindowRegistry::Unregister(form);
    dialog->deleteLater();
    raise();
    activateWindow();
    LoadPlaces(TheDb(), placeLayers_.MapPlaces);
    for (int i = 0; i < 3; ++i)
        if (Action(QStringLiteral("mnuViewPlace_%1").arg(i))->isChecked()) {
            // The first click removes the layer, the second draws it again from the places just
            // read; tick and stored setting end as they were.
            mnuViewPlace_Click(i);
            mnuViewPlace_Click(i);
        }
}

void FrmDataMap::tbMenu_ButtonMenuClick(const QString& key, int index)
{
    try {
        if (key == QLatin1String("tbLocusSpan")) {
            const int spans[4] = {60, 300, 600, 1800};
            // Menu entries count from 1: entry 2 gives 300. An index outside 1 to 4 sets the span
            // to 0 and leaves the button's text alone.
            LocusSpan = index >= 1 && index <= 4 ? spans[index - 1] : 0;
            if (index >= 1 && index <= 4)
                ui_->tbLocusSpan->setText(locusSpanMenu_->actions().at(index - 1)->text());
            // In view mode 1 ViewLocus runs at once with the new span; in other modes the span is
            // only kept for later.
            if (replay_.ViewMode == 1)
                ViewLocus();
        } else if (key == QLatin1String("tbTraceSpan")) {
            if (index >= 1 && index <= 6) {
                // The step doubles per entry: entries 1 to 6 give 1, 2, 4, 8, 16 and 32. Other
                // indexes change nothing.
                replay_.Trace.Step = 1 << (index - 1);
                ui_->tbTraceSpan->setText(traceSpanMenu_->actions().at(index - 1)->text());
            }
        }
    } catch (...) {
    }
    ui_->tbMenu->update();
}

void FrmDataMap::Rotate()
{
    // Runs 0, 6, 4, 2 and back to 0, so four presses come full circle.
    MapDirection = MapDirection == 0 ? 6 : MapDirection - 2;
    amMap_->setDir(MapDirection);
    // Jumps to the centre and scale the map already has, so only the direction changes.
    amMap_->jumpMap(amMap_->centerX(), amMap_->centerY(), amMap_->mapScale(), MapDirection);
    amMap_->refreshDraw();
}

void FrmDataMap::OpenAnotherTrip()
{
    MainScreenInterface* main = TheMainScreen();
    if (!main)
        return;
    main->SetLoadFromMapFlg(true);
    // Read before the trip is opened, since the scale is set anew afterwards. A negative answer
    // becomes 0.
    const int remembered = std::max(0, TickedTimeScale());
    main->OpenMenue_Click();
    // A flag still up when the menu command returns counts as no new trip: it is lowered and the
    // window stays as it was.
    if (main->LoadFromMapFlg()) {
        main->SetLoadFromMapFlg(false);
        return;
    }
    SetSpeedLegend();
    // Scale 0 is applied first for the new trip, then the remembered one on top if it was another.
    mnuTimeScale_Click(0);
    if (remembered != 0)
        mnuTimeScale_Click(remembered);
    raise();
    activateWindow();
}

void FrmDataMap::OpenWebMap()
{
    QFile file(QDir(ProgramFolder()).filePath(QStringLiteral("DebugGoogleMap.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only the first line counts, decoded as CP932. The file is read on each call, so a changed
    // address works without a restart.
    const QString base = FromCp932(file.readLine()).trimmed();
    const QString address = WebMapAddress(base, amMap_->centerX(), amMap_->centerY(), amMap_->mapScale());
    if (!address.isEmpty() && WebMapOpener())
        WebMapOpener()(address);
}

// ---- Keys ----------------------------------------------------------------------------------

void FrmDataMap::keyPressEvent(QKeyEvent* event)
{
    try {
        // Drops other modifiers such as the keypad one, which some arrow keys carry and which
        // would defeat the exact comparisons below.
        const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        const int key = event->key();
        if (mods == Qt::NoModifier && LegendKey(key))
            return;
        if (key == Qt::Key_P && (mods & Qt::ControlModifier)) {
            mnuPrint_Click();
            return;
        }
        if (key == Qt::Key_T) {
            if (TripLoaded() && replay_.ViewMode != 2) {
                TraceState& trace = replay_.Trace;
                // T continues the replay from the stored resume position; page, index and flag
                // must be set before StartTrace. In view mode 2, or without a trip, the key is
                // swallowed.
                trace.Page = trace.ResumePage;
                trace.Index = trace.ResumeIndex;
                trace.ResumeFlg = true;
                StartTrace();
            }
            return;
        }
        if (key == Qt::Key_G && (mods & Qt::ControlModifier) && TheConfig().WebMapLink)
            OpenWebMap();
        if (mods == Qt::ShiftModifier && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right)) {
            PanMap(key);
        } else if (mods == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            // Lets one press change the scale by one step: repeats of a held key find the guard
            // off until keyReleaseEvent restores it.
            if (KeyGuard == QLatin1String("ON")) {
                KeyGuard = QStringLiteral("OFF");
                const int scale = amMap_->mapScale();
                // Kept within 0 to ScaleCount - 1; with 12 scales, Up at 11 asks for 11 again.
                if (key == Qt::Key_Up)
                    mnuScale_Click(std::min(scale + 1, ScaleCount - 1));
                else
                    mnuScale_Click(std::max(scale - 1, 0));
            }
        }
        // Also reached after panning, zooming or opening the web map, so SectionKey sees those
        // keys too.
        SectionKey(key, mods);
    } catch (...) {
    }
}

void FrmDataMap::keyReleaseEvent(QKeyEvent* event)
{
    // A held key produces repeated release events as well; only the real release may lift the
    // guard.
    if (!event->isAutoRepeat())
        KeyGuard = QStringLiteral("ON");
    QMainWindow::keyReleaseEvent(event);
}

void FrmDataMap::PanMap(int key)
{
    // The step depends on the current scale. Any key other than Up, Down and Right moves west, so
    // callers must pass arrow keys only.
    const double d = PanDistance(amMap_->mapScale());
    double east = 0, north = 0;
    if (key == Qt::Key_Up)
        north = d;
    else if (key == Qt::Key_Down)
        north = -d;
    else if (key == Qt::Key_Right)
        east = d;
    else
        east = -d;
    double lon = 0, lat = 0;
    // Both new coordinates are worked out from the old centre before either is set; otherwise the
    // second would start from a half-moved map.
    OffsetMetres(amMap_->centerX(), amMap_->centerY(), east, north, &lon, &lat);
    amMap_->setCenterX(lon);
    amMap_->setCenterY(lat);
}

