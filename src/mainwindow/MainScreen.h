#pragma once
// The main window: the frame of the analysis program. Its load sequence (FormLoad) checks the
// schema, loads the configuration and fits menus, toolbar and panels to the database model,
// edition and installed files; its public members steer the chart for the companion windows;
// closing it saves the placement, closes every other window and ends the program.
// The chart itself is reached through a ChartView.
#include "core/ChartViewInterface.h"
#include "core/MainScreenInterface.h"
#include "mainwindow/MainScreenControls.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

namespace Ui {
class MainScreen;
}
class QAction;
class QProcess;

// The address-search control of the map software. Our map offers no address search: every
// look-up answers "not found".
struct AddressSearchControl {
    QString MapDir;
    QString SearchDataDir;
    bool GetPlaceNameByBearing(const QString& lonText, const QString& latText, QString& address) { return false; }
    bool JustifyPlaceName(const QString& address, QString& normalised) { return false; }
    bool GetPlaceBearing(const QString& address, QString& lonText, QString& latText) { return false; }
};

class QMenu;
class RoadCategoryEditor;
struct RoadCategoryKeyHooks;

class MainScreen : public QMainWindow, public MainScreenInterface {
    Q_OBJECT
public:
    explicit MainScreen(QWidget* parent = nullptr);
    ~MainScreen() override;

    // How the chart view is made; the default is the base view, which draws nothing. Tests install a recording one.
    using ChartViewFactory = std::function<std::unique_ptr<ChartView>(MainScreen&)>;
    static void SetChartViewFactory(ChartViewFactory factory);

    // The whole load sequence; the database connection is open. True when the window is to
    // be shown.
    bool FormLoad();

    // The program file's name without folder and extension (decides the test-build caption
    // and the exit program's parameter).
    void SetProgramName(const QString& name) { programName_ = name; }

    Ui::MainScreen& Form() { return *ui_; }
    ChartView& Chart() { return *chart_; }
    // Stands every scale label beside the grid line it names, at the chart picture's height.
    void PlaceScaleLabels();

    // ---- Form state shared with the chart share ------------------------------------------
    bool TripLoading = false;
    bool SuppressMapSync = false;
    bool CompactView = false;
    double ChartValueUnit = 2.0;   // picture pixels per chart value
    AddressSearchControl* AddressSearch() { return addressSearch_.get(); }

    // ---- Controls by name ----------------------------------------------------------------
    // Menu entries and buttons by object name; toolbar buttons as "Toolbar1/<key>".
    ControlState StateOf(const QString& name) const;
    void ApplyControlStates(const ControlStates& states);
    QAction* ToolbarButton(const QString& key) const;
    // The inputs of the control table as the configuration stands now.
    MainControlInputs CurrentControlInputs() const;

    // Places (visible) or dims (hidden) the cursor; x is limited to the visible range.
    void MoveChartCursor(double& x, bool visible);
    void mnuTimeScale_Click(int index);
    void Toolbar1_ButtonClick(const QString& key);

    // ---- MainScreenInterface -------------------------------------------------------------
    QWidget* Window() override { return this; }
    bool LoadFromMapFlg() const override { return loadFromMap_; }
    void SetLoadFromMapFlg(bool on) override { loadFromMap_ = on; }
    void ViewFftWindow(bool on) override;
    void SetTimeScale(int index) override;
    void SetCursol(const QDateTime& when) override;
    void PageMove(int index) override;
    void SelectTraceWindow(int mode) override;
    QString CursolTime() override;
    void NonSelectTraceWindow() override;
    void ChengeViewMode() override;
    bool GetAddress(qint32 latitude, qint32 longitude, QString& address) override;
    bool GetLocation(const QString& address, QString& latitude, QString& longitude) override;
    void Redraw() override;
    void Clear() override;
    void ClearTripIfGone() override;
    // Compared trips that are no longer in the database leave the open comparison: its other
    // trips are drawn again without them, in their own colours and legend entries.
    void DropGoneComparedTrips();
    void ApplyBaseConfig() override;
    void ApplyColorConfig() override;
    void ApplyPreference() override;
    void ApplyGavrel() override;
    void Quit() override;
    void OpenMenue_Click() override;
    void MultiVisible_Change(int index) override;
    void ExecPlayer(const QString& when) override;
    void menGPS_Click(int mode) override;
    void cmdExec_Click(int index) override;

    // Companion windows closed by shutdown, in this order, before every other loaded one.
    static QStringList UnloadOrder();

    // ---- Opening trips -------------------------------------------------------------------
    // Two to fifteen trips of MultiTripSelection drawn together on the route map.
    void ShowMultiTripMap();
    // One trip of the comparison: loaded (recalculated first when asked) and drawn on the map.
    void LoadTripForMap(qint32 id, bool recalc);
    // The route map's trace marker to `second` of day page `page` (while the map traces).
    void SyncMapTrace(qint32 page, qint32 second);

    // ---- Commands ------------------------------------------------------------------------
    // A menu entry or button by its object name, as the operator's click runs it; false for
    // a name the command table does not know.
    bool RunCommand(const QString& name);
    // The support-sheet unpacking.
    void UnpackSupportSheet();
    // The drive-recorder player started last (nullptr when none ran yet).
    QProcess* PlayerProcess() const { return player_; }

    // ---- Chart pointer and keyboard --------------------------------------------------------
    void GraphPlane_MouseMove(qint32 second);
    void GraphPlane_MouseDown(Qt::MouseButton button);
    void Frame5_MouseMove();
    // The G readout captions 0..2; entry 1 holds the hidden baseline switch.
    void lblTGsensor_MouseDown(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The chart's keys; true when the key acted (it then goes no further).
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The last popup menu the chart asked for (for tests; the menu itself is modal).
    using PopupHook = std::function<void(QMenu*)>;
    static void SetPopupHook(PopupHook hook);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolbar();
    void ConnectCommands();
    void InitMainWindow();
    void CreateAddressSearchControl();
    void ArrangeGpsLoggerPanels();
    void ApplyLayout();
    void FormUnload();
    void ShowModalForm(const QString& formName);
    bool ShowMaintenanceLogon(int mode);
    void OpenSettingsWindow();
    void ConnectCommandTable();
    void ConnectPointer();
    bool PointerEvent(QObject* watched, QEvent* event);
    RoadCategoryKeyHooks EditorRoadHooks();
    void ClearRoadCategoryPoints();
    // Loads the trip's rows with the status texts and, in the GPS-logger model, its wave
    // settings; false when the loader failed (it has shown why).
    bool FetchTrip(qint32 id);
    void LoadChosenTrip(qint32 id, bool recalc, bool runReport);
    // The banner over the window while a trip or the trips of the route map load; closed
    // before anything of the load's result (a report, the map) is shown.
    void ShowSplash();
    void CloseSplash();
    void ShowSummaryForm();
    void ShowModelessForm(const QString& formName);
    // True when the program's database is still of the model this window was laid out for.
    // After a switch to the other model without the restart it says that the restart is
    // needed and answers false: nothing of the new model opens in the old layout.
    bool ModelFitsWindow();
    void ViewFftCommand();
    void SyncMapTimeScale(int index);

    std::unique_ptr<Ui::MainScreen> ui_;
    std::unique_ptr<ChartView> chart_;
    std::unique_ptr<AddressSearchControl> addressSearch_;
    QString programName_;
    QPointer<QWidget> splash_;
    QString schemaNotice_;   // the database check's warning, shown after the start-up banner
    bool loadFromMap_ = false;
    bool layoutCaptured_ = false;
    bool unloaded_ = false;
    QProcess* player_ = nullptr;
    QHash<QString, std::function<void()>> commands_;
    QObject* keyFilter_ = nullptr;
    std::shared_ptr<RoadCategoryEditor> roadEditor_;   // the marked road-category points
};
