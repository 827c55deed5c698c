/*
 * Lets the user pick a position or an approach bearing on a map and returns the result through the
 * dialog's texts and the shared PlacePickState. The first show builds the map and its layers; from
 * then on the toolbar, scale bar, address box, map signals and filtered key presses drive the
 * handlers. Pointer moves store and draw a bearing, arrow keys shift the place and redraw its
 * circle, and an accepted click closes the dialog. The map and layer pointers are null until that
 * first load, so the drawing code tests them before use.
 */
#include "map/FrmSelectMap.h"

#include "ui_FrmSelectMap.h"

#include "core/Coordinates.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/ValueConverters.h"
#include "map/PlacePicker.h"
#include "platformgui/MapView.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QTimer>
#include <cmath>

namespace {
// The place pin's colour (&H8080FF).
const QColor kPinColour(0xFF, 0x80, 0x80);
}

FrmSelectMap::FrmSelectMap(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmSelectMap>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("frmSelectMap"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The group makes the three map tools exclusive. tbCancel shares their click handler but is no
    // tool, so it stays outside.
    auto* group = new QActionGroup(this);
    for (QAction* a : {ui_->tbOK, ui_->tbSmooth, ui_->tbClick})
        group->addAction(a);
    for (QAction* a : {ui_->tbOK, ui_->tbSmooth, ui_->tbClick, ui_->tbCancel}) {
        const QString key = a->objectName();
        connect(a, &QAction::triggered, this, [this, key] { tbMenu_ButtonClick(key); });
    }
    connect(ui_->vsScale, &QScrollBar::valueChanged, this, &FrmSelectMap::vsScale_Change);
    connect(ui_->txtAddress, &QLineEdit::editingFinished, this, &FrmSelectMap::txtAddress_Validate);
    ui_->txtAddress->installEventFilter(this);
    // The window sees the arrow keys before its controls.
    installEventFilter(this);
}

FrmSelectMap::~FrmSelectMap()
{
    // Covers a dialog destroyed without being closed; after a close, unloaded_ makes this a no-op.
    // The map still exists here, because Qt deletes child widgets later, in the base destructor.
    Form_Unload();
}

bool FrmSelectMap::ApproachMode() const
{
    // Read afresh on each call, so the answer follows PlaceKind when AcceptMapClick sets it to 0.
    return IsApproachMode(TheConfig().PlacePickState.PlaceKind);
}

void FrmSelectMap::showEvent(QShowEvent* event)
{
    if (!loaded_)
        Form_Load();
    QDialog::showEvent(event);
    // The tag is empty only until the first show has moved the focus to the map. In approach mode
    // this overrides the focus Form_Load gave the address box; the arrow keys work from either.
    if (layoutTag_.isEmpty() && map_) {
        map_->setFocus();
        layoutTag_ = QStringLiteral("1");
    }
}

void FrmSelectMap::Form_Load()
{
    if (loaded_)
        return;
    // Set before the work starts, so a load that throws halfway is not repeated by a later show.
    loaded_ = true;
    layoutTag_.clear();
    PlacePickState& pick = TheConfig().PlacePickState;
    pick.PlaceMoved = 0;
    try {
        map_ = new MapView(ui_->mapHolder);
        map_->setObjectName(QStringLiteral("amMapSelectMap"));
        ui_->mapHolder->layout()->addWidget(map_);
        map_->setHomeVisible(false);
        map_->setScaleVisible(true);
        map_->setVisible(true);
        // Circle and arrow get separate layers, so clearing the arrow after a move or redrawing
        // the circle leaves the other alone.
        range_ = new MapFigureLayer(this);
        range_->setObjectName(QStringLiteral("rangeSelectMap"));
        fig_ = new MapFigureLayer(this);
        fig_->setObjectName(QStringLiteral("amFigSelectMap"));
        map_->addLinkLayer(range_);
        map_->addLinkLayer(fig_);
        map_->setMapDir(TheConfig().MapConfig.MapDir);
        if (TheConfig().MapConfig.MapVersion != 1)
            map_->setDetailedRoadMap(1);
        map_->setMapActionEnabled(true);
        map_->setPinActionEnabled(true);
        map_->setMapScroll(1);
        // Key presses go first to the focused widget, so the map needs the filter too for arrow
        // keys to reach Form_KeyDown ahead of its own handling.
        map_->installEventFilter(this);
        connect(map_, &MapView::mapClick, this, [this](double lon, double lat) {
            AcceptMapClick(PickerLonText(lon), PickerLatText(lat));
        });
        connect(map_, &MapView::mouseMoved, this, [this](double, double, int x, int y) { amMap_MouseMove(x, y); });

        // Signals are held back so that setting the range and value cannot zoom the map through
        // intermediate values; the direct call below then applies 10 once.
        ui_->vsScale->blockSignals(true);
        ui_->vsScale->setRange(0, 16);
        ui_->vsScale->setSingleStep(1);
        ui_->vsScale->setPageStep(3);
        ui_->vsScale->setValue(10);
        ui_->vsScale->blockSignals(false);
        vsScale_Change(10);
        // setChecked does not emit triggered, so the handler has to be called by hand to put the
        // tool into effect.
        ui_->tbSmooth->setChecked(true);
        tbMenu_ButtonClick(QStringLiteral("tbSmooth"));

        if (!Latitude_.isEmpty() && !Longitude_.isEmpty()) {
            double lon = 0, lat = 0;
            if (ExBearingToFlBearing(Longitude_, Latitude_, &lon, &lat))
                map_->jumpMap(lon, lat, map_->mapScale(), 0);
        }
        ShowPlacePin();
        if (ApproachMode()) {
            setWindowTitle(QStringLiteral("進入方向決定 (クリック点から中心(＋)に向かう方向が設定されます)"));
            DrawRange(true, Longitude_, Latitude_, pick.RangeValues[0]);
            // Signals are live again, so this also runs vsScale_Change and zooms the map to the
            // end of the bar's range.
            ui_->vsScale->setValue(16);
            // amMap_MouseMove measures bearings from the middle of the view, so the place has to
            // stay there: scrolling is off and both scroll tools are disabled.
            map_->setMapScroll(0);
            ui_->tbSmooth->setEnabled(false);
            ui_->tbClick->setEnabled(false);
            ui_->tbOK->setChecked(true);
            tbMenu_ButtonClick(QStringLiteral("tbOK"));
            ui_->txtAddress->setFocus();
        }
    } catch (...) {
    }
}

void FrmSelectMap::ShowPlacePin()
{
    try {
        if (ID_ < 1 || !map_)
            return;
        // The pin uses the position stored in the database, which can differ from the Latitude_
        // and Longitude_ the caller passed in.
        const std::optional<PlacePinRow> row = ReadPlacePin(TheDb(), ID_);
        if (!row)
            return;
        double lon = 0, lat = 0;
        if (!ExBearingToFlBearing(row->Longitude, row->Latitude, &lon, &lat))
            return;
        map_->addLayer(1, true, QString(), 2);
        map_->setLayerIconSize(1, 8, 8);
        if (map_->addUnit(1, ID_, lon, lat, kPinColour, row->Name, -1))
            map_->showUnitComment(1, ID_, true);
    } catch (...) {
    }
}

void FrmSelectMap::DrawRange(bool show, const QString& lon, const QString& lat, int radius)
{
    if (!range_)
        return;
    // Clearing comes first, so a call with show false or with texts that do not convert leaves the
    // layer empty, and a redraw never stacks circles.
    range_->clearFigure();
    double x = 0, y = 0;
    if (!show || !ExBearingToFlBearing(lon, lat, &x, &y))
        return;
    auto circle = std::make_shared<MapFigure>(MapFigureType::Circle);
    circle->setPosition(x, y);
    circle->setRadius(radius);
    circle->setPenColor(QColor(0, 0, 255));
    circle->setPenWidth(2);
    range_->addFigure(circle);
    // The place's own centre mark.
    auto centre = std::make_shared<MapFigure>(MapFigureType::Text);
    centre->setPosition(x, y);
    centre->setDetail(QStringLiteral("＋"));
    centre->setPenColor(QColor(0, 0, 255));
    centre->setFontSize(12);
    range_->addFigure(centre);
}

void FrmSelectMap::vsScale_Change(int value)
{
    if (!map_)
        return;
    map_->setMapScale(value);
    // The text comes from the scale the map reports back, not from the scroll bar's value.
    ui_->stBar->showMessage(GetScaleText(map_->mapScale()));
}

void FrmSelectMap::tbMenu_ButtonClick(const QString& key)
{
    if (!map_)
        return;
    if (key == QLatin1String("tbOK")) {
        map_->setMapScroll(0);
        map_->setCursor(Qt::CrossCursor);
    } else if (key == QLatin1String("tbSmooth")) {
        map_->setMapScroll(1);
    } else if (key == QLatin1String("tbClick")) {
        map_->setMapScroll(2);
        map_->setCursor(Qt::ArrowCursor);
    } else if (key == QLatin1String("tbCancel")) {
        // Both texts must be empty before close(), since that is how the caller recognises a
        // cancelled pick.
        Latitude_.clear();
        Longitude_.clear();
        close();
    }
}

void FrmSelectMap::txtAddress_Validate()
{
    try {
        const QString text = TrimNull(ui_->txtAddress->text());
        MainScreenInterface* main = TheMainScreen();
        if (text.isEmpty() || !main || !map_)
            return;
        QString lat, lon;
        if (!main->GetLocation(text, lat, lon))
            return;
        double x = 0, y = 0;
        if (!ExBearingToFlBearing(lon, lat, &x, &y))
            return;
        QString cx, cy;
        // The centre is turned into the same kind of text GetLocation returns, so an address
        // already at the centre causes no jump. That matters because Return can run this twice:
        // once from eventFilter, then through editingFinished as the focus leaves.
        ExFlBearingToBearing(map_->centerX(), map_->centerY(), &cx, &cy);
        if (lon != cx || lat != cy)
            map_->jumpMap(x, y, map_->mapScale(), 0);
    } catch (...) {
    }
}

void FrmSelectMap::AcceptMapClick(const QString& lonText, const QString& latText)
{
    PlacePickState& pick = TheConfig().PlacePickState;
    if (ApproachMode()) {
        // Only a bearing pointed at during this pick is confirmed.
        if (!bearingSeen_)
            return;
        // The bearing itself was already stored by DrawApproachArrow; zero only tells the caller
        // it was confirmed. Latitude_ and Longitude_ stay untouched in this mode.
        pick.PlaceKind = 0;
    } else {
        Latitude_ = latText;
        Longitude_ = lonText;
    }
    close();
}

void FrmSelectMap::amMap_MouseMove(int x, int y)
{
    if (!ApproachMode() || !map_)
        return;
    // With the default rounding mode, halves go to the even number: a width of 401 gives 200, and
    // 403 gives 202.
    const int cx = int(std::nearbyint(map_->width() / 2.0));
    const int cy = int(std::nearbyint(map_->height() / 2.0));
    const std::optional<int> theta = CalcPointerBearing(x, y, cx, cy);
    if (!theta)
        return;
    DrawApproachArrow(*theta);
}

void FrmSelectMap::DrawApproachArrow(int theta)
{
    PlacePickState& pick = TheConfig().PlacePickState;
    ApproachArrow a;
    if (!fig_ || !CalcApproachArrow(Longitude_, Latitude_, theta, pick.RangeValues[0], pick.RangeValues[1], &a))
        return;
    // Stored on each pointer move, so a click confirms the bearing last drawn.
    pick.Bearing = a.Bearing;
    bearingSeen_ = true;
    auto degrees = [&](int i, double* lon, double* lat) {
        return ExBearingToFlBearing(a.Lon[size_t(i)], a.Lat[size_t(i)], lon, lat);
    };
    if (!arrowDrawn_) {
        auto arrow = std::make_shared<MapFigure>(MapFigureType::Arrow);
        arrow->setTag(QStringLiteral("1"));
        arrow->setArrowType(3);
        arrow->setArrowAngle(20);
        arrow->setArrowDir(2);
        arrow->setArrowLength(5);
        arrow->setArrowUnitType(1);
        arrow->setPenColor(QColor(255, 0, 0));
        arrow->setBrushColor(QColor(128, 0, 0));
        arrow->setPenWidth(2);
        for (int i = 0; i < 2; ++i) {
            double lon = 0, lat = 0;
            degrees(i, &lon, &lat);
            arrow->addPoint(lon, lat);
        }
        arrow->setDetail(a.Detail());
        fig_->addFigure(arrow);
        for (int k = 1; k <= 2; ++k) {
            auto line = std::make_shared<MapFigure>(MapFigureType::Polyline);
            line->setTag(QString::number(k + 1));
            line->setPenColor(QColor(0, 255, 255));
            line->setPenWidth(2);
            line->setPenStyle(3);
            for (int i = 2 * k; i <= 2 * k + 1; ++i) {
                double lon = 0, lat = 0;
                degrees(i, &lon, &lat);
                line->addPoint(lon, lat);
            }
            fig_->addFigure(line);
        }
        arrowDrawn_ = true;
        return;
    }
    for (int i = 0; i < fig_->getFigureCount(); ++i) {
        const std::shared_ptr<MapFigure> f = fig_->figList(i);
        const QString tag = f ? f->tag() : QString();
        if (tag < QLatin1String("1") || tag > QLatin1String("3"))
            continue;
        // Turns a tag into its first point index: tag 3 gives (3 - 1) * 2 = 4, so that line takes
        // points 4 and 5.
        const int j = (tag.toInt() - 1) * 2;
        for (int p = 0; p < 2; ++p) {
            double lon = 0, lat = 0;
            degrees(j + p, &lon, &lat);
            f->setPoint(p, lon, lat);
        }
        if (tag == QLatin1String("1"))
            f->setDetail(a.Detail());
    }
}

void FrmSelectMap::ClearApproachArrow()
{
    if (arrowDrawn_ && fig_) {
        fig_->clearFigure();
        // Must be reset together with the figures; otherwise DrawApproachArrow would look for
        // figures to move, find none and draw nothing.
        arrowDrawn_ = false;
    }
}

bool FrmSelectMap::Form_KeyDown(int key)
{
    int east = 0, north = 0;
    if (!ApproachMode() || !ArrowKeyOffset(key, &east, &north))
        return false;
    try {
        PlacePickState& pick = TheConfig().PlacePickState;
        pick.PlaceMoved = 1;
        QString lon, lat;
        if (!PickerOffsetMeter(Longitude_, Latitude_, east, north, &lon, &lat))
            return true;
        Longitude_ = lon;
        Latitude_ = lat;
        // The arrow was worked out from the old position, so it goes; the next pointer move draws
        // it anew.
        ClearApproachArrow();
        double x = 0, y = 0;
        if (map_ && ExBearingToFlBearing(Longitude_, Latitude_, &x, &y)) {
            // Recentring keeps the place in the middle of the view, where amMap_MouseMove expects
            // it.
            map_->setCenterX(x);
            map_->setCenterY(y);
        }
        DrawRange(true, Longitude_, Latitude_, pick.RangeValues[0]);
        ui_->txtAddress->setFocus();
    } catch (...) {
    }
    return true;
}

bool FrmSelectMap::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Returning true ends the event here, so a press taken at a child does not travel up to
        // the dialog and move the place a second time.
        if (Form_KeyDown(ke->key()))
            return true;
        if (watched == ui_->txtAddress && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            txtAddress_Validate();
            focusNextChild();
            return true;
        }
    } else if (watched == ui_->txtAddress && event->type() == QEvent::FocusIn) {
        ui_->txtAddress->setStyleSheet(QStringLiteral("QLineEdit { background-color: #FFFF80; }"));
        // Deferred until the current event is done, because a mouse click that gives the focus
        // would otherwise drop the selection again.
        QTimer::singleShot(0, ui_->txtAddress, &QLineEdit::selectAll);
    } else if (watched == ui_->txtAddress && event->type() == QEvent::FocusOut) {
        ui_->txtAddress->setStyleSheet(QString());
    }
    return QDialog::eventFilter(watched, event);
}

void FrmSelectMap::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

void FrmSelectMap::Form_Unload()
{
    if (unloaded_ || !map_)
        return;
    // Closing and destruction both come here, but the teardown runs once. An instance serves a
    // single pick: loaded_ stays set, so a later show would not rebuild the hidden map.
    unloaded_ = true;
    try {
        map_->hide();
        if (fig_)
            fig_->clearFigure();
        map_->removeLinkLayer(fig_);
        map_->removeLinkLayer(range_);
        // Layer 1 is the one ShowPlacePin adds for the pin.
        DeleteMapLayer(map_, 1);
    } catch (...) {
    }
}
