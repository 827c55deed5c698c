#pragma once
// "frmDataMap", the route map window: the opened trip's route by speed band on our map widget,
// the vehicle arrow and readouts following the main window's chart cursor, a speed strip with
// its own time scale and section marking, the locus and the replay. What it computes lives in
// the plain classes beside it (MapTables, RouteDrawing, StripDrawing, TruckMarker,
// TraceReplay), the strip is a SpeedStripView and the replay and cursor-follow timers are a
// ReplayController; the window shows, forwards and asks.
#include "coregui/RouteMapInterface.h"
#include "map/MapTables.h"
#include "map/PlaceLayers.h"
#include "map/ReplayController.h"
#include "map/RouteDrawing.h"
#include "map/SpeedStripView.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>
#include <memory>

namespace Ui {
class FrmDataMap;
}
class MapView;
class MapFigureLayer;
class MapFitOnSize;
class QAction;
class QLabel;
class QMenu;
struct MapPrintPage;

class FrmDataMap : public QMainWindow, public RouteMapInterface, private ReplayWindow {
    Q_OBJECT
public:
    explicit FrmDataMap(QWidget* parent = nullptr);
    ~FrmDataMap() override;

    Ui::FrmDataMap& Form() { return *ui_; }
    MapView* amMap() const { return amMap_; }
    MapFigureLayer* amRoot() const { return amRoot_; }
    MapFigureLayer* amTruck() const { return amTruck_; }
    MapFigureLayer* amSectionRoot() const { return amSectionRoot_; }
    QLabel* StatusPanel(const QString& key) const;
    SpeedStripView& Strip() const;
    ReplayController& Replay() { return replay_; }

    // ---- RouteMapInterface -----------------------------------------------------------------
    void SetMapData() override;
    void SetChartTime(const QString& text) override;
    void SetViewAddress(int mode) override;
    void SetMainCenterDate(const QString& text) override { MainCenterDate = text; }
    void SetTimeScale(int index) override;
    void SetTracePosition(const QDateTime& when) override;
    QString ChartTag() const override { return ChartStartTime; }
    void SetChartTag(const QString& tag) override { ChartStartTime = tag; }
    void Clear(bool keepLayout) override;
    void SetNonFadeFlg(bool on) override { nonFadeFlg = on; }
    void SetMapDirection(int direction) override;
    void SetLayer(int layer, bool shown, const QString& text, int kind) override;
    void InitChartEx() override { RedrawChartStrip(); }
    void Form_ResizeEx() override {}
    void ChangeMapScaleMax(double& minLongitude, double& minLatitude, double& maxLongitude, double& maxLatitude,
                           bool keepScale) override;
    void SetSingleTripLayout(bool single) override;
    void SetToolbarButtonVisible(const QString& key, bool visible) override;
    void ArrangeMultiTripLegend() override {}
    void SetLegendSlot(int slot, const MapLegendSlot& entry) override;

    // ---- Members other windows and the tests call ------------------------------------------
    void SetCursol(const QDateTime& when);
    void mnuScale_Click(int index);
    void mnuTimeScale_Click(int index);
    void mnScroll_Click(int index);
    void mnuViewPlace_Click(int index);
    void mnuViewChart_Click();
    void tbMenu_ButtonClick(const QString& key);
    void ShowVisitRegistration();
    void tbMenu_ButtonMenuClick(const QString& key, int index);
    void FitMapToRoute(bool keepVisible);
    // The batch acceleration points (AccDecMapEvents) and the click on one of them.
    void ViewAccDecPoint();
    bool AccDecPointClick(int figureIndex, double lon, double lat);
    // "印刷" (also Ctrl+P) and "選択印刷".
    void mnuPrint_Click();
    void mnuSelectPrint_Click();
    void ViewTruckPosition(qsizetype sample, qsizetype page);
    void ViewPointData(qsizetype page, qsizetype sample);
    void ResizeTruckArrows();
    void ViewLocus();
    void StartTrace();
    void StopTrace();
    void RedrawChartStrip();
    void ShowSectionData();
    void ClearSectionRange();
    // A click on a route polyline (figure index and the clicked position in degrees).
    void amRoot_FigClick(int figureIndex, double lon, double lat);
    // The strip's mouse, in strip user units (0..90400 across, 0..scale height down).
    void picChart_MouseMove(double x, double y);
    void picChart_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& at);
    void scChartScroll_Change(int value);

    // ---- Place layers, overlays, deviation marks, compared trips (FrmDataMapLayers.cpp) ----
    void ShowPlaceLayer(int kind);
    void DeletePlaceLayer(int kind);
    PlaceLayers& Places() { return placeLayers_; }
    PlaceList NonEvalPlaces;
    PlaceList StopPlaces;
    // The deviation search's dead zone and width in km/h; width 0: no marks.
    int Kairi_Davidoru() const { return kairiDavidoru_; }
    void SetKairi_Davidoru(qint16 kmh) override { kairiDavidoru_ = kmh; }
    int Kairi_Haba() const { return kairiHaba_; }
    void SetKairi_Haba(qint16 kmh) override { kairiHaba_ = kmh; }
    void DrawChartKairi() override;
    void ClearAmRoot() override;
    void ViewRootObjectKairiTop() override;
    bool IdealSpeedItemChecked() const override;
    void SetIdealSpeedItemChecked(bool checked) override;
    // Brings trip n's routes to the top (digit keys, legend clicks).
    void RootTop(int n);
    // A click on legend label index 0..14 (the number and the identifier label alike).
    void lblMulti_Click(int index);
    // A press on the legend box at a point of the box.
    void picFootnote2_MouseDown(const QPoint& at);
    // A legend label dropped on label `index`; the source is named as the labels are.
    void lblMulti_DragDrop(int index, const QString& sourceName, int sourceIndex);
    // The key D switches the legend labels between click (false) and drag (true).
    bool LegendDragMode = false;

    // Where the web map opens (its base address is the first line of the program folder's
    // "DebugGoogleMap.txt"); tests replace it.
    static void SetWebMapOpener(std::function<void(const QString&)> opener);

    // ---- State (the names of the window's own variables) -----------------------------------
    QString MainCenterDate;
    int MapDirection = 0;
    bool nonFadeFlg = false;
    bool InitEndFlg = false;
    int LocusSpan = 1800;
    bool TimeScaleBusyFlg = false;
    bool TimeScaleFromMainFlg = false;
    int ScaleCount = 12;
    QString ChartStartTime;     // the strip's left edge, "yyyy/mm/dd hh:nn:ss"
    QString KeyGuard = QStringLiteral("ON");
    QString SectionMarker = QStringLiteral("Off");

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void SetViewColors();
    void SetSpeedLegend();
    void ViewCursorLine(double x, bool visible);
    void DrawTripRoute();
    void DrawTruckMarker(qsizetype page, qsizetype position, int figure, bool locus);
    void Rotate();
    void OpenAnotherTrip();
    void OpenWebMap();
    void PanMap(int key);
    void SectionKey(int key, Qt::KeyboardModifiers modifiers);
    void UpdateChartScrollBar();
    bool TripLoaded() const;
    std::optional<QDateTime> StripLeft() const;
    std::optional<QDateTime> CursorTime() const;
    int TickedTimeScale() const;
    QAction* Action(const QString& name) const;
    QString ColorTablePath() const;
    SpeedStripView::Look StripLook() const;
    // ---- ReplayWindow ----
    bool ReplayTripLoaded() const override;
    void ShowReplaySecond(qsizetype page, qsizetype position, qsizetype second) override;
    void ShowFollowedSecond(qsizetype second, const QDateTime& at) override;
    void SetReplayButton(const QString& caption, const QString& tip) override;
    void EnableMapMenu(bool enabled) override;
    void EndLocus() override;
    void LoadPlaceLists();
    void DrawPlaceOverlays();
    void DrawKairiMarks();
    // The marked section of the route, over the drawn route.
    void DrawSection(const TripRoute& route);
    bool LegendKey(int key);
    bool LegendEvent(QObject* watched, QEvent* event);
    void InstallLegendFilters();
    MapPrintPage PrintPageContents() const;

    std::unique_ptr<Ui::FrmDataMap> ui_;
    MapView* amMap_ = nullptr;
    MapFigureLayer* amSectionRoot_ = nullptr;
    MapFigureLayer* amRoot_ = nullptr;
    MapFigureLayer* amTruck_ = nullptr;
    QLabel* sbMapScale_ = nullptr;
    QLabel* sbTimeScale_ = nullptr;
    QLabel* sbAddress_ = nullptr;
    QMenu* locusSpanMenu_ = nullptr;
    QMenu* traceSpanMenu_ = nullptr;
    QString scrollGuard_ = QStringLiteral("ON");
    QString scaleGuard_ = QStringLiteral("ON");
    // The route as drawn, figure by figure of amRoot, so that a click finds the position
    // drawn at the clicked vertex.
    std::vector<RoutePolyline> drawnRoute_;
    bool singleTrip_ = true;
    PlaceLayers placeLayers_{nullptr};
    // The multi-trip fit and the acceleration points' scale wait for the map's size.
    MapFitOnSize* fitOnSize_ = nullptr;
    int kairiDavidoru_ = 0;
    int kairiHaba_ = 0;
    ReplayController replay_{*this};
};

// The web-map address for a map centre (Tokyo-datum degrees) at a scale index, in double
// quotes; empty when the base address is empty.
QString WebMapAddress(const QString& base, double lon, double lat, int scaleIndex);
