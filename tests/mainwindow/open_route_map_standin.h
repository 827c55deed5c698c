/*
 * Stands in for the route map so that a test can check what the main window asked of it. Most
 * calls are appended as text to one list in the order they arrive, while legend slots, toolbar
 * buttons, layout, chart tag and map box are kept as plain values to be read back. Nothing is
 * drawn. The factory has to be registered before the main window asks for the map, and it hands
 * the test a plain pointer to the window it creates.
 */
#pragma once
// A route map window that writes down every call the main window makes of it, registered as
// "frmDataMap" until the real map window comes. Closing it unchecks the map menu, as the map
// window's unload does.
#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "coregui/RouteMapInterface.h"
#include "coregui/WindowRegistry.h"
#include "trip/TripData.h"

#include <QCloseEvent>
#include <QWidget>
#include <array>
#include <map>

class RecordingRouteMap : public QWidget, public RouteMapInterface {
public:
    // The window flag keeps the map a top-level window even when the factory passes a parent.
    explicit RecordingRouteMap(QWidget* parent = nullptr) : QWidget(parent) { setWindowFlag(Qt::Window, true); }

    // The order of entries is the order of the calls. Setting the tag, a toolbar button or a
    // legend slot adds no entry here.
    QStringList Calls;
    std::array<MapLegendSlot, 15> Legend;
    std::map<QString, bool> Toolbar;
    // Starts true, so a test that finds false knows the several-trip layout was really requested.
    bool Single = true;
    QString Tag = QStringLiteral("trace");
    // ID and MultiTripIndex at each SetMapData.
    std::vector<std::pair<qint32, int>> Drawn;
    std::array<double, 4> Box{};   // min lon, min lat, max lon, max lat

    void SetMapData() override
    {
        Calls << QStringLiteral("SetMapData");
        // Both values are copied at the moment of the call, because the global trip and index
        // change as the next trip is drawn.
        Drawn.emplace_back(TheTrip().General.ID, TheConfig().MultiTripIndex);
    }
    void SetChartTime(const QString& text) override { Calls << QStringLiteral("SetChartTime(%1)").arg(text); }
    void SetViewAddress(int mode) override { Calls << QStringLiteral("SetViewAddress(%1)").arg(mode); }
    void SetMainCenterDate(const QString& text) override { Calls << QStringLiteral("SetMainCenterDate(%1)").arg(text); }
    void SetTimeScale(int index) override { Calls << QStringLiteral("SetTimeScale(%1)").arg(index); }
    void SetTracePosition(const QDateTime& when) override
    {
        Calls << QStringLiteral("SetTracePosition(%1)").arg(when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    }
    QString ChartTag() const override { return Tag; }
    void SetChartTag(const QString& tag) override { Tag = tag; }
    void Clear(bool) override { Calls << QStringLiteral("Clear"); }
    // A bool is written as a number, so true gives "SetNonFadeFlg(1)" and false
    // "SetNonFadeFlg(0)".
    void SetNonFadeFlg(bool on) override { Calls << QStringLiteral("SetNonFadeFlg(%1)").arg(on); }
    void SetMapDirection(int d) override { Calls << QStringLiteral("SetMapDirection(%1)").arg(d); }
    // The text argument is left out of the entry; showing layer 1 with kind 2 is recorded as
    // "SetLayer(1,1,2)".
    void SetLayer(int layer, bool shown, const QString&, int kind) override
    {
        Calls << QStringLiteral("SetLayer(%1,%2,%3)").arg(layer).arg(shown).arg(kind);
    }
    void InitChartEx() override { Calls << QStringLiteral("InitChartEx"); }
    void Form_ResizeEx() override { Calls << QStringLiteral("Form_ResizeEx"); }
    // The corners come by reference but are left unchanged. A later call replaces the box of an
    // earlier one.
    void ChangeMapScaleMax(double& minLon, double& minLat, double& maxLon, double& maxLat, bool) override
    {
        Box = {minLon, minLat, maxLon, maxLat};
        Calls << QStringLiteral("ChangeMapScaleMax");
    }
    void SetSingleTripLayout(bool single) override
    {
        Single = single;
        Calls << QStringLiteral("SetSingleTripLayout(%1)").arg(single);
    }
    // Only buttons that were set have an entry, so reading any other key with at() throws.
    void SetToolbarButtonVisible(const QString& key, bool visible) override { Toolbar[key] = visible; }
    void ArrangeMultiTripLegend() override { Calls << QStringLiteral("ArrangeMultiTripLegend"); }
    // Slots count from 0, so `slot` must lie in 0 to 14 and the third trip is found in Legend[2].
    void SetLegendSlot(int slot, const MapLegendSlot& entry) override { Legend[size_t(slot)] = entry; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // There may be no main screen when the window closes, hence the check.
        if (MainScreenInterface* main = TheMainScreen())
            main->NonSelectTraceWindow();
        QWidget::closeEvent(event);
    }
};

// Registers the stand-in's factory; the last one made is kept in *made.
inline void RegisterRecordingRouteMap(RecordingRouteMap** made)
{
    // `made` is kept inside the factory, so the variable it points to must live as long as the
    // factory can still be called. Null is allowed when the caller doesn't need the window.
    WindowRegistry::RegisterFactory(RouteMapFormName(), [made](QWidget* parent) {
        auto* map = new RecordingRouteMap(parent);
        if (made)
            *made = map;
        return map;
    });
}
