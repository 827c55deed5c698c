#pragma once
// What the main window asks of the route map window "frmDataMap": the trip or the compared
// trips drawn, its chart strip kept in step with the main chart, and its two layouts (one trip
// with its point readouts, or up to fifteen trips with a colour legend). The map window
// registers under that name and implements this interface beside QWidget; the main window
// finds it through the window registry and never includes it.
#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

// One entry of the multi-trip legend: a colour swatch, the trip's number and its identifier.
struct MapLegendSlot {
    bool Visible = false;
    qint32 Color = 0;      // 0x00BBGGRR
    int Left = 0;          // swatch left in twips (slot x 1020)
    QString Number;        // "1" .. "15"
    QString IdText;        // the trip identifier
    QString ToolTip;       // the trip's label
};

class RouteMapInterface {
public:
    virtual ~RouteMapInterface() = default;

    // Centres on the loaded trip and draws its route and places; during a multi-trip build the
    // route of trip MultiTripIndex in its colour.
    virtual void SetMapData() = 0;
    // Centres the map window's chart strip on "yyyy/mm/dd hh:mm:ss" (empty: no trip).
    virtual void SetChartTime(const QString& text) = 0;
    // Address display 0 (without) or 1 (with); clears the address panel.
    virtual void SetViewAddress(int mode) = 0;
    // Centre time for the next SetTimeScale, "yyyy/mm/dd hh:mm:ss".
    virtual void SetMainCenterDate(const QString& text) = 0;
    // Time scale 0 (24 hours) .. 9 (1 minute) of the chart strip, centred on MainCenterDate.
    virtual void SetTimeScale(int index) = 0;
    // The trace marker to that moment of the loaded trip.
    virtual void SetTracePosition(const QDateTime& when) = 0;
    // The chart strip's tag: empty while no trip is traced there.
    virtual QString ChartTag() const = 0;
    virtual void SetChartTag(const QString& tag) = 0;
    // Empties the window's trip display.
    virtual void Clear(bool keepLayout) = 0;

    // Closing without the fade-out.
    virtual void SetNonFadeFlg(bool on) = 0;
    // Rotation of the map (0: north up) and the map control's "dir" alike.
    virtual void SetMapDirection(int direction) = 0;
    // The map control's place layer: number 1..3, shown, a text and a kind value.
    virtual void SetLayer(int layer, bool shown, const QString& text, int kind) = 0;
    virtual void InitChartEx() = 0;
    virtual void Form_ResizeEx() = 0;
    // Fits the map, once it is shown, to the compared trips' box as the whole-route command
    // does: the multi-trip selection's box, which the caller passes (D.MMSSss numbers). The
    // corners come back unchanged; keepScale is not used.
    virtual void ChangeMapScaleMax(double& minLongitude, double& minLatitude, double& maxLongitude,
                                   double& maxLatitude, bool keepScale) = 0;

    // ---- Layouts -------------------------------------------------------------------------
    // Single-trip layout: the speed-band footnote and the point readouts; otherwise the legend.
    virtual void SetSingleTripLayout(bool single) = 0;
    virtual void SetToolbarButtonVisible(const QString& key, bool visible) = 0;
    // The legend strip's place, the toolbar folded, the place menu hidden.
    virtual void ArrangeMultiTripLegend() = 0;
    // Legend slot 0..14.
    virtual void SetLegendSlot(int slot, const MapLegendSlot& entry) = 0;

    // ---- Ideal-speed deviation display, driven by the deviation search dialog -------------
    // Not pure, so that the map window takes them up when it draws the deviation marks.
    // Width of the deviation marks in km/h (0 removes them) and their speed threshold.
    virtual void SetKairi_Haba(qint16 width) { (void)width; }
    virtual void SetKairi_Davidoru(qint16 threshold) { (void)threshold; }
    // Clears the route figures; then draws the route with its deviation marks on top.
    virtual void ClearAmRoot() {}
    virtual void ViewRootObjectKairiTop() {}
    // Redraws the speed strip, with the ideal-speed curve while that strip item is ticked.
    virtual void DrawChartKairi() {}
    // Check state of the strip's ideal-speed item ("理想速度", item 1 of mnuViewData).
    virtual bool IdealSpeedItemChecked() const { return false; }
    virtual void SetIdealSpeedItemChecked(bool checked) { (void)checked; }
};

// The form name the map window registers under.
QString RouteMapFormName();
// The loaded map window and its interface, or nullptr.
QWidget* RouteMapWindow();
RouteMapInterface* LoadedRouteMap();
RouteMapInterface* AsRouteMap(QWidget* window);

// The map window's toolbar keys in order.
const QStringList& RouteMapToolbarKeys();
