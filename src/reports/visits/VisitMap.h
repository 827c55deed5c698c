#pragma once
// The map of the visit registration window: every registered place as a red unit of layer 1
// labelled with its name, the work-list row last clicked as the blue pending unit (centred),
// the scale bar as the map's scale and the icon size following the scale. Without map software
// (MapVersion 0) there is no map: every call does nothing and the scale bar is hidden.
#include <QObject>
#include <QPointer>
#include <QString>
#include "platformgui/MapView.h"

class QScrollBar;
class QWidget;

namespace visits {

class VisitMap : public QObject {
    Q_OBJECT
public:
    // CreateMapControl: a map in `holder` when mapVersion is not 0.
    VisitMap(QWidget* holder, QScrollBar* scale, int mapVersion, QObject* parent = nullptr);
    ~VisitMap() override;

    // The map settings, layer 1 and the scale bar (0..16, starting at 10).
    void Init(const QString& mapDir);
    // Draws the unit or moves it; the pending unit also centres the map at the current scale.
    void ShowPlaceMarker(int unit, const QString& latitudeText, const QString& longitudeText, const QString& comment);
    void DeletePendingMarker();
    // Icon size by the scale: 4 up to scale 1, 5 up to 3, else 8.
    void ResizeMapIcons();
    // Layer 1 removed, the map hidden and released.
    void TakeDown();

    MapView* map() const { return map_; }

private:
    void vsScale_Change(int value);

    QPointer<MapView> map_;
    QScrollBar* scale_ = nullptr;
    int version_ = 0;
};

} // namespace visits
