/*
 * Puts place markers and the last clicked work-list row on layer 1 of a MapView and keeps the view
 * in step with a scroll bar. Init has to run before ShowPlaceMarker, since it adds the layer the
 * units go on. Moving the bar sets the map's scale, and the map's own scale signal leads to
 * ResizeMapIcons. The methods share map_; when it is null, without map software or after TakeDown,
 * they return early.
 */
#include "reports/visits/VisitMap.h"

#include "core/Coordinates.h"
#include "platformgui/MapView.h"
#include "reports/visits/VisitData.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace visits {

namespace {
// Colours as the map control took them (0x00BBGGRR): 255 red, 16711680 blue.
QColor FromBgr(int bgr)
{
    // The lowest byte is red: 16711680 is 0xFF0000, so red and green come out 0 and blue 255.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
constexpr int kPlaceColour = 255;
constexpr int kPendingColour = 16711680;
constexpr int kPlaceIcon = -1;
constexpr int kPendingIcon = 4;
} // namespace

VisitMap::VisitMap(QWidget* holder, QScrollBar* scale, int mapVersion, QObject* parent)
    : QObject(parent), scale_(scale), version_(mapVersion)
{
    if (version_ == 0 || !holder)
        return;
    map_ = new MapView(holder);
    map_->setObjectName(QStringLiteral("amMap"));
    auto* layout = holder->layout();
    if (!layout) {
        layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(map_);
    map_->setHomeVisible(false);
    map_->setScaleVisible(true);
    map_->setVisible(true);
    connect(map_.data(), &MapView::changeScaleComplete, this, [this] { ResizeMapIcons(); });
}

VisitMap::~VisitMap() = default;

void VisitMap::Init(const QString& mapDir)
{
    if (version_ == 0 || !map_) {
        if (scale_) {
            scale_->setEnabled(false);
            scale_->setVisible(false);
        }
        return;
    }
    map_->setMapDir(mapDir);
    if (version_ != 1)
        map_->setDetailedRoadMap(1);
    map_->setPinActionEnabled(true);
    map_->addLayer(1, true, QString(), 2);
    if (scale_) {
        scale_->setRange(0, 16);
        scale_->setSingleStep(1);
        scale_->setPageStep(3);
        // Connected after setRange, so a value clamped into 0..16 there does not reach the map by
        // itself.
        connect(scale_, &QScrollBar::valueChanged, this, &VisitMap::vsScale_Change);
        // The bar starts at 10; the map takes the value even when the bar already held it.
        if (scale_->value() == 10)
            vsScale_Change(10);
        else
            scale_->setValue(10);
    }
}

void VisitMap::ShowPlaceMarker(int unit, const QString& latitudeText, const QString& longitudeText,
                               const QString& comment)
{
    if (!map_)
        return;
    double lon = 0, lat = 0;
    // Texts that do not convert leave an existing unit where it was. Longitude comes first here,
    // the reverse of this method's parameters.
    if (!ExBearingToFlBearing(longitudeText, latitudeText, &lon, &lat))
        return;
    const bool pending = unit == kPendingUnit;
    const QColor colour = FromBgr(pending ? kPendingColour : kPlaceColour);
    const int icon = pending ? kPendingIcon : kPlaceIcon;
    if (GetMapUnit(map_, 1, unit))
        map_->setUnit(1, unit, lon, lat, colour, comment, icon);
    else if (map_->addUnit(1, unit, lon, lat, colour, comment, icon))
        map_->showUnitComment(1, unit, true);
    if (pending)
        map_->jumpMap(lon, lat, map_->mapScale(), 0);
}

void VisitMap::DeletePendingMarker()
{
    if (map_)
        map_->deleteUnit(1, kPendingUnit);
}

void VisitMap::ResizeMapIcons()
{
    if (!map_)
        return;
    const int scale = map_->mapScale();
    const int size = scale >= 0 && scale <= 1 ? 4 : scale >= 2 && scale <= 3 ? 5 : 8;
    // The scale signal is connected in the constructor, before Init adds layer 1, so the layer may
    // not exist yet.
    if (GetMapLayer(map_, 1, nullptr, nullptr, nullptr))
        map_->setLayerIconSize(1, size, size);
}

void VisitMap::vsScale_Change(int value)
{
    if (!map_)
        return;
    map_->setVisible(false);
    map_->setMapScale(value);
    map_->setVisible(true);
}

void VisitMap::TakeDown()
{
    if (version_ == 0 || !map_)
        return;
    map_->setVisible(false);
    DeleteMapLayer(map_, 1);
    // deleteLater keeps the object alive until the event loop runs, so map_ is cleared by hand; a
    // later call then finds no map at once.
    map_->deleteLater();
    map_ = nullptr;
}

} // namespace visits
