/*
 * Runs the main window: it loads the configuration, sets the controls up for the connected model,
 * leaves the drawing to chart_ and takes everything down on closing. After construction FormLoad
 * has to run; it calls InitMainWindow, restores the placement and only then lets resizing reach
 * the chart. Visibility and enabling travel as tables of control names, built from
 * CurrentControlInputs and carried out by ApplyControlStates. Trip, configuration and database are
 * shared objects behind TheTrip(), TheConfig() and TheDb(), so the methods alter those and then
 * ask chart_ to redraw. Closing goes through FormUnload, which does its work once.
 */
#include "mainwindow/MainScreen.h"

#include "ui_MainScreen.h"

#include "chart/ChartMapping.h"
#include "core/ConfigLoader.h"
#include "core/Coordinates.h"
#include "core/DatabaseServices.h"
#include "core/DbServerInfo.h"
#include "core/DialogService.h"
#include "core/GlobalConfig.h"
#include "core/SchemaCheck.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowHooks.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartViewBase.h"
#include "mainwindow/MainCommands.h"
#include "mainwindow/MainPlacement.h"
#include "mainwindow/MainScreenStartup.h"
#include "settingspages/FrmMaintenanceLogon.h"
#include "trip/TenkoQuestions.h"
#include "trip/TripData.h"
#include "trip/TripLoader.h"

#include <QApplication>
#include <QLabel>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The factory lives in a function-local static, built on first use, so it can be set from another
// file's static initialiser whatever the order of initialisation.
MainScreen::ChartViewFactory& chartFactory()
{
    static MainScreen::ChartViewFactory factory;
    return factory;
}

const QString kToolbarPrefix = QStringLiteral("Toolbar1/");

// Toolbar buttons in order: key, tooltip, caption.
struct ToolbarEntry {
    // Key ends up both as the action's "Key" property and, behind kToolbarPrefix, as its object
    // name; the control tables find the button by it.
    const char* Key;
    const char* Tooltip;
    const char* Caption;
};
const ToolbarEntry kToolbar[] = {
    {"Open", "開く", "開く"},
    {"Close", "閉じる", "閉じる"},
    {"menBatch", "バッチ処理", "バッチ処理"},
    {"menBatchSep", "", ""},
    {"ReadData", "QUORBAデータの取り込み", "QUORBA"},
    {"ReadNaviData", "MIRELKAデータの取り込み", "MIRELKA"},
    {"menFind", "探す", "探す"},
    {"menOutput", "データを出力する", "出力"},
    {"menLockOff", "サポートシート暗号解除", "暗号解除"},
    {"menMAP", "", "地図"},
};

// Red sits in the lowest byte, then green, then blue: 255 gives pure red and 0xFF0000 pure blue. A
// negative value stands for no colour of its own and takes the palette's text colour.
QColor StoredColor(qint32 stored)
{
    if (stored < 0)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

void SetForeColor(QWidget* w, const QColor& color)
{
    // Works on a copy of the widget's palette, so the other colour roles keep their values.
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

QString FileIn(const QString& folder, const QString& name)
{
    // Callers take an empty result to mean that the file is not there.
    return FindFileNoCase(folder, name);
}

} // namespace

MainScreen::MainScreen(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainScreen>())
{
    ui_->setupUi(this);
    // The name without its last suffix; it goes into the window title, and FormUnload puts ".exe"
    // back on when it passes the name on.
    programName_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    BuildToolbar();
    ApplyControlStates(DesignControlStates());
    // The base class steps in when no factory is set or the factory returns null. From here on
    // chart_ is never null, and the rest of the class uses it without a check.
    if (chartFactory())
        chart_ = chartFactory()(*this);
    if (!chart_)
        chart_ = std::make_unique<ChartViewBase>(*this);
    // Holds scroll bar changes back from the chart until FormLoad sets the tag to ON.
    ui_->HScroll1->setProperty("Tag", QStringLiteral("OFF"));
    ui_->GraphPlane->installEventFilter(this);
    // The cursor box holds a whole "yyyy/mm/dd" before its time; the heading row would otherwise
    // squeeze it. A shorter day stands against the TIME caption.
    ui_->lblPointDay->setMinimumWidth(ui_->lblPointDay->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 2);
    ui_->lblPointDay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ConnectCommands();
}

MainScreen::~MainScreen()
{
    // The filter sits on the application object, which outlives this window.
    if (keyFilter_)
        qApp->removeEventFilter(keyFilter_);
    // Covers a window destroyed without having been closed; after FormUnload the test fails and
    // nothing is done twice. Comparing with this leaves another window's registration alone. A
    // LayoutModel of -1 tells ModelFitsWindow that no window is laid out.
    if (TheMainScreen() == this) {
        SetTheMainScreen(nullptr);
        TheConfig().LayoutModel = -1;
    }
}

// Has to be called before a MainScreen is constructed: the constructor asks the factory once, and
// a window that already exists keeps its chart view.
void MainScreen::SetChartViewFactory(ChartViewFactory factory)
{
    chartFactory() = std::move(factory);
}

void MainScreen::BuildToolbar()
{
    QStyle* style = this->style();
    const QHash<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("Open"), QStyle::SP_DialogOpenButton},
        {QStringLiteral("Close"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("menBatch"), QStyle::SP_FileDialogListView},
        {QStringLiteral("ReadData"), QStyle::SP_DriveFDIcon},
        {QStringLiteral("ReadNaviData"), QStyle::SP_DriveHDIcon},
        {QStringLiteral("menFind"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("menOutput"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("menLockOff"), QStyle::SP_DialogOpenButton},
        {QStringLiteral("menMAP"), QStyle::SP_DirHomeIcon},
    };
    ui_->Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolbarEntry& e : kToolbar) {
        const QString key = QString::fromLatin1(e.Key);
        QAction* a = nullptr;
        if (key == QStringLiteral("menBatchSep")) {
            a = ui_->Toolbar1->addSeparator();
        } else {
            a = ui_->Toolbar1->addAction(style->standardIcon(icons.value(key)), QString::fromUtf8(e.Caption));
            a->setToolTip(QString::fromUtf8(e.Tooltip));
            // The key is captured by value because the local string ends with each turn of the
            // loop.
            connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        }
        // With the prefix, a search for a plain name such as menFind cannot hit the toolbar button
        // in place of a menu entry of that name.
        a->setObjectName(kToolbarPrefix + key);
        a->setProperty("Key", key);
    }
}

// Returns null for a key that is not on the toolbar, so callers test the result before using it.
QAction* MainScreen::ToolbarButton(const QString& key) const
{
    for (QAction* a : ui_->Toolbar1->actions())
        if (a->property("Key").toString() == key)
            return a;
    return nullptr;
}

void MainScreen::ConnectCommands()
{
    Ui::MainScreen& f = *ui_;
    connect(f.cmdRedraw, &QPushButton::clicked, this, [this] { Redraw(); });
    connect(f.cmdMovePage_0, &QPushButton::clicked, this, [this] { chart_->MovePage(0); });
    connect(f.cmdMovePage_1, &QPushButton::clicked, this, [this] { chart_->MovePage(1); });
    connect(f.cmdExec_0, &QPushButton::clicked, this, [this] { cmdExec_Click(0); });
    connect(f.cmdExec_1, &QPushButton::clicked, this, [this] { cmdExec_Click(1); });
    connect(f.cmdExec_2, &QPushButton::clicked, this, [this] { cmdExec_Click(2); });
    // The tag works as a switch: while it reads OFF, code can change the bar's range or value
    // without the chart reacting.
    connect(f.HScroll1, &QScrollBar::valueChanged, this, [this](int value) {
        if (ui_->HScroll1->property("Tag").toString() != QStringLiteral("OFF"))
            chart_->ScrollChanged(value);
    });
    // Menu entries, toolbar keys and the summary button: one table (MainCommands.cpp).
    ConnectCommandTable();
    ConnectPointer();
}

// ---- Controls by name ------------------------------------------------------------------------

ControlState MainScreen::StateOf(const QString& name) const
{
    // Searches in the order ApplyControlStates uses: toolbar key, menu, action, widget. Both must
    // keep the same order, or a name could be read from one control and written to another. An
    // unknown name reads as hidden and disabled.
    if (name.startsWith(kToolbarPrefix)) {
        if (QAction* a = ToolbarButton(name.mid(kToolbarPrefix.size())))
            return {a->isVisible(), a->isEnabled()};
        return {false, false};
    }
    // A QMenu is itself only the popup; its entry in the menu bar is the menuAction, so that is
    // what gets read and switched.
    if (auto* menu = findChild<QMenu*>(name))
        return {menu->menuAction()->isVisible(), menu->menuAction()->isEnabled()};
    if (auto* a = findChild<QAction*>(name))
        return {a->isVisible(), a->isEnabled()};
    // Asks isHidden, not isVisible: before the window is shown its children count as not visible,
    // though none of them was hidden on purpose.
    if (auto* w = findChild<QWidget*>(name))
        return {!w->isHidden(), w->isEnabled()};
    return {false, false};
}

void MainScreen::ApplyControlStates(const ControlStates& states)
{
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        const QString& name = it.key();
        QAction* action = nullptr;
        QWidget* widget = nullptr;
        // The last condition assigns as it tests: when no action has the name, action is left null
        // and the search goes on among the widgets. A name found nowhere is passed over in
        // silence.
        if (name.startsWith(kToolbarPrefix))
            action = ToolbarButton(name.mid(kToolbarPrefix.size()));
        else if (auto* menu = findChild<QMenu*>(name))
            action = menu->menuAction();
        else if (!(action = findChild<QAction*>(name)))
            widget = findChild<QWidget*>(name);
        if (action) {
            action->setVisible(it->Visible);
            action->setEnabled(it->Enabled);
        } else if (widget) {
            widget->setVisible(it->Visible);
            widget->setEnabled(it->Enabled);
        }
    }
}

MainControlInputs MainScreen::CurrentControlInputs() const
{
    // Takes a fresh snapshot on each call, from the configuration and from the files on disk, so
    // that states worked out after a settings change follow the new values.
    const GlobalConfig& c = TheConfig();
    MainControlInputs in;
    in.SystemModel = c.LoginInfo.SystemModel;
    in.BBMode = c.BBMode;
    in.MapVersion = c.MapConfig.MapVersion;
    in.NaviFlg = c.PreferenceConfig.NaviFlg;
    in.HasCriterionHistory = c.FeatureFlags.HasCriterionHistory;
    in.HasCompany = c.FeatureFlags.HasCompany;
    in.HasSupplyFuel = c.FeatureFlags.HasSupplyFuel;
    in.UseTemporarilyStop = c.UseTemporarilyStop;
    in.EditRept = EditReptSwitch();
    in.ProgramFiles = PresentProgramTemplates(ProgramFolder());
    // Without a public documents folder no marker file counts as present, and the folder search is
    // not even tried.
    for (const QString& name : PublicMarkerFiles())
        if (!c.FeatureFlags.PublicDocumentsDir.isEmpty() && !FileIn(c.FeatureFlags.PublicDocumentsDir, name).isEmpty())
            in.PublicFiles.insert(name);
    return in;
}

// ---- Load ------------------------------------------------------------------------------------

bool MainScreen::FormLoad()
{
    GlobalConfig& config = TheConfig();
    SetTheMainScreen(this);
    WindowRegistry::Register(QStringLiteral("MainScreen"), this);

    // The title is built in steps and each step appends to the one before: the suffixes here, the
    // model's suffix in InitMainWindow, and the five-level mark at the end. The base therefore has
    // to be set before InitMainWindow runs.
    QString caption = windowTitle();
    if (config.HostedServerMode)
        caption += CaptionSuffix(true, QStringLiteral("ZIZODAZUDA"), 0, 0, false);
    caption += CaptionSuffix(false, programName_, 0, 0, false);
    setWindowTitle(caption);

    // The banner is optional; when the registry returns null, start-up runs the same way without
    // it.
    QWidget* splash = WindowRegistry::Load(QStringLiteral("frmSplash"));
    if (splash) {
        PlaceCentred(splash);
        splash->show();
    }

    InitMainWindow();

    if (config.FeatureFlags.HasLevelFive)
        setWindowTitle(windowTitle() + QStringLiteral(" [5階層]"));
    ui_->HScroll1->setProperty("Tag", QStringLiteral("ON"));
    // The handle kept here is the address of this object, not a native window id.
    config.MainWindowHandle = qintptr(this);
    SetMainWindowForGuard(this);

    if (splash) {
        // Taken out of the registry before it is closed, so that no lookup returns a window that
        // is waiting to be deleted.
        WindowRegistry::Unregister(QStringLiteral("frmSplash"));
        splash->close();
        splash->deleteLater();
    }
    // Lets the closed banner leave the screen before a message box may open.
    QCoreApplication::processEvents();
    // The exchange empties schemaNotice_ while reading it, so the notice is shown once.
    if (const QString notice = std::exchange(schemaNotice_, QString()); !notice.isEmpty())
        Dialogs().message(DialogIcon::Warning, SchemaNoticeTitle(), notice);

    if (config.LoginInfo.SystemModel == 1)
        chart_->LayoutSpeedScale();

    // The design size becomes the smallest size the user can drag to. It is measured after
    // InitMainWindow because ArrangeGpsLoggerPanels rebuilds two panels and so changes what the
    // layouts need.
    const QSize design = size().expandedTo(minimumSizeHint());
    MinSizeGuard& guard = TheMinSizeGuard();
    guard.MinWidth = design.width();
    guard.MinHeight = design.height();
    HookDeviceWindow(this, QStringLiteral("MainScreen"));

    if (!config.MainResize) {
        // A fixed window: no sizing frame, no maximise box, the status bar switched off.
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        ui_->StatusBar1->setEnabled(false);
        Redraw();
        // Caps the panel at 95 % of its preferred width: 200 pixels become at most 190. The qMax
        // keeps the cap at 1 or more.
        ui_->frSectionData->setMaximumWidth(qMax(1, int(ui_->frSectionData->sizeHint().width() * 0.95)));
        resize(design);
        // Fixes the size the window really has now, since resize() is held within the widget's
        // minimum and maximum.
        setFixedSize(size());
        PlaceCentred(this);
        return true;
    }

    // Until this is set ApplyLayout returns at once, so resize events during start-up cause no
    // redraw. A fixed window leaves above and does not get here.
    layoutCaptured_ = true;
    if (config.MainFull) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        // ReadPlacement takes both as defaults and overwrites them: a key that is not stored
        // leaves the current position or the design size.
        QPoint position = pos();
        QSize stored = design;
        ReadPlacement(position, stored);
        // A stored size below the design is raised to it in each direction: 400 x 900 against a
        // design of 800 x 600 opens as 800 x 900.
        resize(stored.expandedTo(design));
        PlaceWindow(this, position);
    }
    // The guard is switched on once its limits are filled in and the window has been placed.
    guard.Enabled = true;
    ApplyMinSizeGuard();
    return true;
}

void MainScreen::InitMainWindow()
{
    GlobalConfig& config = TheConfig();
    try {
        // A failure here is reported, and start-up then goes on with the next step.
        QString error;
        if (!EnsureRelatedIni(&error))
            Dialogs().message(DialogIcon::None, QString(), error);
        LoadDbServerInfo(TheDb(), config.DbServerInfo);
        // Told once the banner has gone, which would stand over the box.
        CheckDatabase(TheDb(), config.LoginInfo, config.FeatureFlags, DefaultSchemaCheckPaths(), &schemaNotice_);
        // SystemModel 1 is the GPS-logger model; the steps that depend on gps are left out for the
        // classic one.
        const bool gps = config.LoginInfo.SystemModel == 1;
        if (gps) {
            setWindowTitle(windowTitle() + CaptionSuffix(false, QStringLiteral("ZIZODAZUDA"), 1, config.BBMode, false));
            config.BusinessBikeMode = config.BBMode == 1;
            WriteBikeWaveDefaults(config.BBMode);
            LoadWaveConfig(config);
            chart_->EnsureBbTemplate();
        }
        // The result is kept and told further down, after the controls have been set up.
        const bool converted = ChangeLebelFive(TheDb(), config.FeatureFlags, ProgramFolder());
        ApplyReportTemplateDefaults(ProgramFolder(), config.LoginInfo.SystemModel, config.BBMode);
        ForceStartupSettings();
        NormaliseEventSwitches(config);
        LoadConfig();
        CreateAddressSearchControl();
        // Twips to pixels by integer division, which drops the fraction: 17400 / 15 is 1160 and
        // 1900 / 15 is 126.
        ui_->picPrintChart->setFixedSize(17400 / kTwipsPerPixel, 1900 / kTwipsPerPixel);
        chart_->ApplyChartColors();
        if (QAction* read = ToolbarButton(QStringLiteral("ReadData")))
            read->setProperty("ImageIndex", config.PreferenceConfig.IconType == 1 ? 2 : 6);
        ui_->menCallList->setVisible(config.FeatureFlags.HasTenko);
        ui_->menRollCall->setVisible(config.FeatureFlags.HasTenko);
        chart_->LoadTenkoQuestions();

        // Taken after the configuration has been loaded, since the rows depend on it. The same
        // snapshot serves the model rows here and the file rows below.
        const MainControlInputs inputs = CurrentControlInputs();
        ControlStates model;
        ApplyModelRows(inputs, model);
        // Applied before ArrangeGpsLoggerPanels, so that widgets hidden there are not shown again
        // by a model row.
        ApplyControlStates(model);
        if (gps)
            ArrangeGpsLoggerPanels();
        // Comes after the model rows and so overrides whatever they gave mnuTool.
        ApplyControlStates({{QStringLiteral("mnuTool"), ControlState{false, false}}});

        CompactView = false;
        // The view starts with the whole day, 86400 seconds, and only the first entry of the zoom
        // menu is ticked to match.
        config.VisibleSpan = 86400;
        for (QAction* a : ui_->mnuTimeZoom->actions())
            a->setChecked(a == ui_->mnuTimeScale_0);
        // One step for each 1440th of the span, with 1 as the lowest: a whole day gives 60
        // seconds, and a span under 1440 seconds would divide to 0.
        config.SampleStep = config.VisibleSpan / 1440 < 1 ? 1 : config.VisibleSpan / 1440;
        // A limit of 0 or less counts as 1, so the bars do not get a maximum of 0.
        const int limit = qMax<int>(1, config.PreferenceConfig.SpeedLimit);
        ui_->ProgBarAcc->setMaximum(limit);
        ui_->ProgBarDec->setMaximum(limit);
        TripLoading = false;

        if (converted)
            Dialogs().message(DialogIcon::None, QString(),
                              QStringLiteral("今回、５階層対応を行いました。\r\r設定画面を開き、コンサルティング設定の会社コード欄に\r"
                                             "弊社から連絡した新しい会社コードを設定してください。\r"));
        // The rows that depend on files come after the model rows and win where both name the same
        // control.
        ControlStates files;
        ApplyFileRows(inputs, files);
        ApplyControlStates(files);
        // The file's presence alone is the switch; its contents are not read here. The same goes
        // for the file tested below, which can only turn its option on and leaves it as it was
        // otherwise.
        config.DriversTimeColumns = !config.FeatureFlags.PublicDocumentsDir.isEmpty()
            && !FileIn(config.FeatureFlags.PublicDocumentsDir, QStringLiteral("r-tanvel.txt")).isEmpty();
        if (!FileIn(ProgramFolder(), QStringLiteral("Hartwelk.txt")).isEmpty())
            config.KeepCurrentInRepairList = true;
    } catch (...) {
    }
    // Runs even when a step above threw. It records the model and feature flags this window
    // started with; ModelFitsWindow later compares that model with the one of the connected
    // database.
    config.LayoutModel = config.LoginInfo.SystemModel;
    config.LayoutFlags = config.FeatureFlags;
    chart_->ClearTripView();
}

void MainScreen::CreateAddressSearchControl()
{
    // With MapVersion 0 addressSearch_ stays null, which is why its users test the pointer before
    // they call it.
    const MapConfig& map = TheConfig().MapConfig;
    if (map.MapVersion == 0)
        return;
    addressSearch_ = std::make_unique<AddressSearchControl>();
    addressSearch_->MapDir = map.MapDir;
    addressSearch_->SearchDataDir = map.AdrDir;
}

void MainScreen::ArrangeGpsLoggerPanels()
{
    // Gives existing widgets a new meaning instead of creating others: lblTempVal_0 and
    // lblTempVal_1 become latitude and longitude, the flow group the section distance in Km, the
    // revolution group the average speed in Km/h and the mileage group the section's wave figure.
    // Code that writes to these controls has to know which model is active.
    Ui::MainScreen& f = *ui_;
    // Readouts: distance and wave, the position in place of the temperatures, the section
    // figures from the right edge leftwards.
    f.lblTTemp_0->setText(QStringLiteral("位置情報"));
    f.lblTTemp_1->setText(QStringLiteral("緯度："));
    f.lblTTemp_2->setText(QStringLiteral("経度："));
    // The casts give the list one element type, whatever class each control has.
    for (QWidget* w : {static_cast<QWidget*>(f.lblTTemp_3), static_cast<QWidget*>(f.lblTTemp_4),
                       static_cast<QWidget*>(f.lblTempVal_2), static_cast<QWidget*>(f.lblTempVal_3)})
        w->setVisible(false);
    for (QLabel* l : {f.lblTempVal_0, f.lblTempVal_1}) {
        // 1250 / 15 gives 83 pixels.
        l->setMinimumWidth(1250 / kTwipsPerPixel);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    f.lblTMil->setText(QStringLiteral("区間波状"));
    f.MileageDsp->setMinimumWidth(f.txtOverDist->minimumWidth());
    f.lblMilUnit->setVisible(false);
    f.lblTFlow->setText(QStringLiteral("区間距離"));
    f.lblFlowUnit->setText(QStringLiteral("Km"));
    f.lblTRev->setText(QStringLiteral("平均速度"));
    f.lblRevUnit->setText(QStringLiteral("Km/h"));
    f.RevDisp->setMinimumWidth(f.SpeedDisp->minimumWidth());
    for (QWidget* w : {static_cast<QWidget*>(f.lblTGsensor_0), static_cast<QWidget*>(f.lblTGsensor_1),
                       static_cast<QWidget*>(f.lblTGsensor_2), static_cast<QWidget*>(f.lblGX),
                       static_cast<QWidget*>(f.lblGY), static_cast<QWidget*>(f.lblGZ)})
        w->setVisible(false);

    // A widget holds only one layout, so the old one has to go before the new row can take its
    // place. Deleting a layout does not delete its widgets; they stay children of the panel and
    // are added again below.
    delete f.frPointData->layout();
    // Puts the title above and the box with its unit side by side underneath. A null unit is left
    // out, as for the wave. The returned layout has no owner until addLayout takes it.
    const auto group = [](QLabel* title, QWidget* box, QLabel* unit) {
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        v->addWidget(title);
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(box);
        if (unit)
            h->addWidget(unit);
        v->addLayout(h);
        return v;
    };
    auto* row = new QHBoxLayout(f.frPointData);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(10);
    row->addLayout(group(f.lblTSpeed, f.spSpeed, f.lblSpeedUnit));
    row->addLayout(group(f.lblTDist, f.spDist, f.lblDistUnit));
    row->addLayout(group(f.lblTWave, f.spWave, nullptr));
    auto* position = new QGridLayout;
    position->setSpacing(2);
    position->addWidget(f.lblTTemp_0, 0, 0, 1, 2);
    position->addWidget(f.lblTTemp_1, 1, 0);
    position->addWidget(f.lblTempVal_0, 1, 1);
    position->addWidget(f.lblTTemp_2, 2, 0);
    position->addWidget(f.lblTempVal_1, 2, 1);
    row->addSpacing(200 / kTwipsPerPixel);
    row->addLayout(position);
    row->addWidget(f.frAcde);
    // The stretch takes up the spare width and so pushes the three section groups against the
    // right edge.
    row->addStretch(1);
    row->addLayout(group(f.lblTRev, f.spRev, f.lblRevUnit));
    row->addLayout(group(f.lblTFlow, f.spFlow, f.lblFlowUnit));
    row->addLayout(group(f.lblTMil, f.spMil, f.lblMilUnit));
    // The G readouts stay children of the panel, hidden.
    for (QWidget* w : {static_cast<QWidget*>(f.lblTTemp_3), static_cast<QWidget*>(f.lblTTemp_4),
                       static_cast<QWidget*>(f.lblTempVal_2), static_cast<QWidget*>(f.lblTempVal_3),
                       static_cast<QWidget*>(f.lblTGsensor_0), static_cast<QWidget*>(f.lblTGsensor_1),
                       static_cast<QWidget*>(f.lblTGsensor_2), static_cast<QWidget*>(f.lblGX),
                       static_cast<QWidget*>(f.lblGY), static_cast<QWidget*>(f.lblGZ)})
        w->setVisible(false);

    // Chart scales of the channels a logger does not record.
    for (QLabel* l : f.Frame5->findChildren<QLabel*>()) {
        // The prefixes catch whole numbered series, such as lblRevScale_1 to lblRevScale_7; the
        // single captions are matched by their full names.
        const QString n = l->objectName();
        if (n.startsWith(QStringLiteral("lblTempScale")) || n.startsWith(QStringLiteral("lblRevScale"))
            || n.startsWith(QStringLiteral("lblFlowScale")) || n.startsWith(QStringLiteral("lblMilScale"))
            || n.startsWith(QStringLiteral("lblGsenScale"))
            || n == QStringLiteral("lblGTempUnit") || n == QStringLiteral("lblGRevUnit")
            || n == QStringLiteral("lblGFlowUnit") || n == QStringLiteral("lblGMilUnit")
            || n == QStringLiteral("lblGGsenUnit") || n == QStringLiteral("Label16_5"))
            l->setVisible(false);
    }

    // Section panel: one column under a framed yellow heading.
    QLabel* heading = f.lblTSelRev;
    heading->setText(QStringLiteral("指定区間"));
    heading->setFrameShape(QFrame::Box);
    heading->setAlignment(Qt::AlignCenter);
    heading->setAutoFillBackground(true);   // opaque, so the frame's colour does not show through
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
    pal.setColor(QPalette::Window, QColor(0, 0, 0));
    heading->setPalette(pal);
    for (QWidget* w : {static_cast<QWidget*>(f.lblSectRev), static_cast<QWidget*>(f.lblTSelMil),
                       static_cast<QWidget*>(f.txtSectMileage), static_cast<QWidget*>(f.lblTSelFlow),
                       static_cast<QWidget*>(f.txtSectFlow)})
        w->setVisible(false);
    // Removed for the same reason as the layout of frPointData: the new column could not be
    // installed beside it.
    delete f.frSectionData->layout();
    auto* col = new QVBoxLayout(f.frSectionData);
    col->setContentsMargins(50 / kTwipsPerPixel, 0, 50 / kTwipsPerPixel, 4);
    col->setSpacing(0);
    col->addWidget(heading);
    col->addSpacing(100 / kTwipsPerPixel);
    for (QWidget* w : {static_cast<QWidget*>(f.lblTSelTime), static_cast<QWidget*>(f.txtSecTimeStart),
                       static_cast<QWidget*>(f.lblTimeSep), static_cast<QWidget*>(f.txtSecTimeEnd)})
        col->addWidget(w);
    // Each caption stands directly above its value, with 200 / 15 = 13 pixels of space before
    // every pair.
    for (auto pair : {std::pair<QWidget*, QWidget*>{f.lblTSelSpeed, f.txtSectAvgSpeed},
                      std::pair<QWidget*, QWidget*>{f.lblTSelDist, f.txtSectDist},
                      std::pair<QWidget*, QWidget*>{f.lblTSelWave, f.txtEneLoss}}) {
        col->addSpacing(200 / kTwipsPerPixel);
        col->addWidget(pair.first);
        col->addWidget(pair.second);
    }
    col->addStretch(1);
}

// ---- Layout and resize -----------------------------------------------------------------------

bool MainScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The picture's height covers 140.5 units of the scale, so this is pixels per unit: a height
    // of 281 gives 2.
    if (watched == ui_->GraphPlane && event->type() == QEvent::Resize)
        ChartValueUnit = ui_->GraphPlane->height() / 140.5;
    if (watched == ui_->GraphPlane && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        QTimer::singleShot(0, this, &MainScreen::PlaceScaleLabels);   // after the columns are laid out
    // Returning true ends the event here; whatever PointerEvent does not take goes on to the base
    // class.
    if (PointerEvent(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainScreen::PlaceScaleLabels()
{
    // Places the scale labels by hand on the chart's grid lines. Each column is passed twice:
    // first its labels leave the layout and are measured, then they get their geometry. On later
    // calls the labels are already out, so they are only moved.
    Ui::MainScreen& f = *ui_;
    const QWidget* plane = f.GraphPlane;
    QWidget* host = plane->parentWidget();
    if (!host || plane->height() <= 0)
        return;
    // The grid's lines in pixels: the same layout the frame draws, value 0 at 140 of 140.5 units.
    const double zeroY = 140.0 * plane->height() / kChartScaleHeight;
    // Only the speed column follows BikeBands; the other columns use the plain scale even when the
    // bands are on. On a plane 281 pixels high with a scale height of 140.5, zeroY is 280.
    const SpeedScaleLayout speed = LayoutSpeedScale(TheConfig().BikeBands, zeroY);
    const SpeedScaleLayout fixed = LayoutSpeedScale(false, zeroY);
    struct Column {
        QLayout* layout;
        const char* prefix;
        int count;
        // Held by reference, so speed and fixed have to outlive the columns array; all three are
        // locals of this method.
        const SpeedScaleLayout& scale;
    };
    // Label i of every column names value 20 x i of the 140 scale (the speed scale's own steps).
    const Column columns[] = {{f.laySpeedScale, "lblSpeedScale", 7, speed}, {f.layRevScale, "lblRevScale", 7, fixed},
                              {f.layMilScale, "lblMilScale", 7, fixed},     {f.layFlowScale, "lblFlowScale", 7, fixed},
                              {f.layTempScale, "lblTempScale", 3, fixed},   {f.layGsenScale, "lblGsenScale", 5, fixed}};
    for (const Column& c : columns) {
        // The labels leave the column's layout once; the captions above them stay and keep the
        // column as wide as its widest label.
        int widest = 0;
        for (int i = 1; i <= c.count; ++i) {
            QLabel* l = host->findChild<QLabel*>(QStringLiteral("%1_%2").arg(QLatin1String(c.prefix)).arg(i));
            if (!l)
                continue;
            widest = std::max({widest, l->sizeHint().width(), l->minimumWidth()});
            if (c.layout->indexOf(l) >= 0) {
                // removeWidget only ends the layout's control over the label. It remains a child
                // of its parent widget, so the search by name still finds it next time.
                c.layout->removeWidget(l);
                // Once labels have been taken out, the first remaining item keeps the column's
                // width; its minimum is raised as wider labels turn up and is never lowered.
                if (QWidget* caption = c.layout->itemAt(0) ? c.layout->itemAt(0)->widget() : nullptr)
                    caption->setMinimumWidth(std::max(caption->minimumWidth(), widest));
            }
        }
        // Nothing may cover the captions at the column's top.
        int captionBottom = plane->y();
        // QRect::bottom() is the last row inside the rectangle, so the free space starts one pixel
        // below it.
        for (int k = 0; k < c.layout->count(); ++k)
            if (const QWidget* w = c.layout->itemAt(k)->widget(); w && !w->isHidden())
                captionBottom = std::max(captionBottom, w->geometry().bottom() + 1);
        const QRect column = c.layout->geometry();
        for (int i = 1; i <= c.count; ++i) {
            QLabel* l = host->findChild<QLabel*>(QStringLiteral("%1_%2").arg(QLatin1String(c.prefix)).arg(i));
            if (!l)
                continue;
            const int h = l->sizeHint().height();
            const int w = std::max(column.width(), l->sizeHint().width());
            // Centres the label on its grid line but not above the captions. With the plane at y
            // 20, captions ending at 30 and a label 16 high, a line at 100 gives 20 + 100 - 8 =
            // 112, while a line at 5 would give 17 and is moved down to 30.
            const int top = std::max(captionBottom, plane->y() + int(std::lround(c.scale.LabelY[size_t(i - 1)])) - h / 2);
            // The right edge is lined up with the column's, so a label wider than the column
            // reaches out to the left and not into what follows.
            l->setGeometry(column.right() + 1 - w, top, w, h);
        }
    }
}

void MainScreen::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A minimised window has no useful size to lay out for, and a fixed one was arranged in
    // FormLoad.
    if (!isMinimized() && TheConfig().MainResize)
        ApplyLayout();
}

void MainScreen::ApplyLayout()
{
    if (!layoutCaptured_)
        return;
    GlobalConfig& config = TheConfig();
    // With no trip loaded the view falls back to the whole day in steps of 60 seconds, the same
    // values InitMainWindow starts with.
    if (TheTrip().General.ID <= 0) {
        config.VisibleSpan = 86400;
        config.SampleStep = 60;
    }
    // Qt's layouts place and size the controls; the chart follows its picture's new height.
    ChartValueUnit = ui_->GraphPlane->height() / 140.5;
    chart_->LayoutSpeedScale();
    Redraw();
}

void MainScreen::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only compact view has satellites to handle. A change to the maximised state takes neither
    // branch below and leaves them as they are.
    if (event->type() != QEvent::WindowStateChange || !CompactView)
        return;
    // The satellites go with a minimised window and come back on restore.
    if (isMinimized())
        chart_->ShowCompactWindows(false);
    else if (!isMaximized())
        chart_->ShowCompactWindows(true);
}

// ---- Public members ---------------------------------------------------------------------------

void MainScreen::ViewFftWindow(bool on)
{
    // Only the tick in the menu changes; setChecked emits toggled but not triggered.
    ui_->menViewData_3->setChecked(on);
}

void MainScreen::mnuTimeScale_Click(int index)
{
    chart_->TimeScaleClick(index);
    SyncMapTimeScale(index);
}

void MainScreen::SetTimeScale(int index)
{
    // The cursor's time is read before the scale changes, so that it can be put back afterwards.
    // "01:02:03" gives 3723 seconds; text that is not a time leaves 0.
    int cursorSecond = 0;
    const QTime t = QTime::fromString(ui_->CurTime->text(), QStringLiteral("hh:mm:ss"));
    if (t.isValid())
        cursorSecond = t.hour() * 3600 + t.minute() * 60 + t.second();
    // Stays set through both the scale change and the cursor move; it is cleared at the end, and
    // there is no return in between.
    SuppressMapSync = true;
    mnuTimeScale_Click(index);
    // As a pointer move: the map follows, and a search dialog's hold is honoured. An empty
    // chart (the route map resets its scale when its trip goes) has no cursor to keep.
    if (Ubound(TheTrip().OpDataPages) >= 1)
        GraphPlane_MouseMove(cursorSecond);
    SuppressMapSync = false;
}

void MainScreen::SetCursol(const QDateTime& when)
{
    TripRecords& trip = TheTrip();
    // Pages count from 1, so a bound below 1 means there is no day to go to.
    const qsizetype pages = Ubound(trip.OpDataPages);
    if (pages < 1 || !when.isValid())
        return;
    int page = 0;
    // Page p covers the start date plus p - 1 days: for a trip that starts on a Monday, a time on
    // Wednesday is found on page 3. A date outside the trip leaves page at 0, and the view is not
    // touched.
    for (int p = 1; p <= pages; ++p) {
        if (trip.General.StartTime.date().addDays(p - 1) == when.date()) {
            page = p;
            break;
        }
    }
    if (page == 0)
        return;
    bool changed = false;
    if (page != trip.General.CurrentPage) {
        trip.General.CurrentPage = page;
        chart_->LoadDayPage(false, false);
        changed = true;
    }
    const int minuteOfDay = when.time().hour() * 60 + when.time().minute();
    const qint32 span = TheConfig().VisibleSpan;
    QScrollBar* bar = ui_->HScroll1;
    // The scroll bar counts minutes of the day, and the wanted time goes to the middle of the
    // view. For 10:30 and a span of 7200 seconds that is 630 - 60 = 570, held between 0 and the
    // bar's maximum. A whole-day view has nothing to scroll.
    if (span != 86400) {
        const int value = qBound(0, minuteOfDay - (span / 60) / 2, bar->maximum());
        // A new value reaches the chart through valueChanged. An unchanged value sends no signal,
        // so a newly loaded page then needs its own Redraw.
        if (bar->value() != value)
            bar->setValue(value);
        else if (changed)
            Redraw();
    } else if (changed) {
        Redraw();
    }
    // Comes last, when page and scroll position are already right, and takes the second of the
    // day.
    GraphPlane_MouseMove(minuteOfDay * 60 + when.time().second());
}

void MainScreen::PageMove(int index)
{
    chart_->MovePage(index);
}

void MainScreen::SelectTraceWindow(int mode)
{
    // Any other mode leaves both ticks as they were; NonSelectTraceWindow is the way to clear
    // them.
    if (mode < 0 || mode > 1)
        return;
    ui_->menGps_0->setChecked(mode == 0);
    ui_->menGps_1->setChecked(mode == 1);
}

QString MainScreen::CursolTime()
{
    const TripRecords& trip = TheTrip();
    if (trip.General.ID <= 0)
        return QString();
    const qint32 page = trip.General.CurrentPage;
    // Page 0 or a page beyond the loaded ones gives an empty string, as having no trip does.
    // Otherwise the date comes from the page and the time from the text on display.
    if (page < 1 || page > Ubound(trip.OpDataPages))
        return QString();
    return trip.OpDataPages[size_t(page)].PageStart.toString(QStringLiteral("yyyy/MM/dd ")) + ui_->CurTime->text();
}

void MainScreen::NonSelectTraceWindow()
{
    ui_->menGps_0->setChecked(false);
    ui_->menGps_1->setChecked(false);
}

void MainScreen::ChengeViewMode()
{
    chart_->ToggleCompactView();
}

// address is filled on every route. When the result is false it holds a text to show the user, not
// a place name.
bool MainScreen::GetAddress(qint32 latitude, qint32 longitude, QString& address)
{
    if (TheConfig().MapConfig.MapVersion == 0) {
        address = QStringLiteral("地図ソフト未インストール");
        return false;
    }
    if (addressSearch_) {
        const QString latText = QStringLiteral("N") + FormatDmsText(latitude);
        const QString lonText = QStringLiteral("E") + FormatDmsText(longitude);
        QString found;
        // Longitude comes before latitude in this call, the reverse of this method's own
        // parameters; GetPlaceBearing in GetLocation has the same order.
        if (addressSearch_->GetPlaceNameByBearing(lonText, latText, found)) {
            address = found;
            return true;
        }
    }
    address = QStringLiteral("未捕捉");
    return false;
}

bool MainScreen::GetLocation(const QString& address, QString& latitude, QString& longitude)
{
    latitude.clear();
    longitude.clear();
    if (TheConfig().MapConfig.MapVersion == 0 || address.isEmpty() || !addressSearch_)
        return false;
    QString normalised;
    if (!addressSearch_->JustifyPlaceName(address, normalised))
        return false;
    // Cleared again on failure because the call may have filled one of the two; callers then get
    // both or neither.
    if (!addressSearch_->GetPlaceBearing(normalised, longitude, latitude)) {
        latitude.clear();
        longitude.clear();
        return false;
    }
    return true;
}

void MainScreen::Redraw()
{
    chart_->RedrawChart();
}

void MainScreen::Clear()
{
    chart_->ClearTripView();
    ClearRoadCategoryPoints();
}

bool MainScreen::ModelFitsWindow()
{
    // The controls are arranged for one model at start-up and not rearranged later. If the window
    // started with model 1 and the connected database now has another, the user is told to restart
    // and the caller gets false. A negative LayoutModel means there is no layout to conflict with.
    const GlobalConfig& config = TheConfig();
    if (config.LayoutModel < 0 || config.LoginInfo.SystemModel == config.LayoutModel)
        return true;
    Dialogs().message(DialogIcon::Information, QStringLiteral("確認"),
                      QStringLiteral("接続先のデータベースの種類が変わったため、プログラムを再起動するまで、この操作はできません。\n"
                                     "プログラムを再起動してください。"));
    return false;
}

void MainScreen::ClearTripIfGone()
{
    const qint32 id = TheTrip().General.ID;
    if (!TheDb().isOpen())
        return;
    if (id > 0) {
        bool ok = false;
        // The trip is dropped only when the query succeeded and counted no row. A failed query
        // proves nothing, so the trip stays on screen.
        const QVariant count = TheDb().scalar(QStringLiteral("SELECT COUNT(*) FROM General WHERE ID=?"), {id}, &ok);
        if (ok && NzNumber(count) == 0)
            Clear();
    }
    // The route map may show a comparison of trips instead, with no trip in the main window.
    DropGoneComparedTrips();
}

// x is in seconds and is passed by reference, so the caller gets the limited value back. With the
// left edge at 36000 and a span of 7200, 50000 becomes 43200. Only the right side is limited here.
void MainScreen::MoveChartCursor(double& x, bool visible)
{
    const double right = chart_->ScaleLeft() + TheConfig().VisibleSpan;
    if (x > right)
        x = right;
    chart_->SetCursorLine(x, visible);
    ui_->BoxActive->setLineWidth(visible ? 2 : 1);
    const auto& colors = TheConfig().ColorConfig.ChartColors;
    // Entry 7 of the chart colours serves a visible cursor and entry 8 a hidden one; the date, the
    // time, their caption and the frame all take the same colour.
    const QColor color = StoredColor(colors[visible ? 7 : 8]);
    for (QWidget* w : {static_cast<QWidget*>(ui_->lblPointDay), static_cast<QWidget*>(ui_->CurTime),
                       static_cast<QWidget*>(ui_->Label25), static_cast<QWidget*>(ui_->BoxActive)})
        SetForeColor(w, color);
}

// ---- Appliers ---------------------------------------------------------------------------------

void MainScreen::ApplyBaseConfig()
{
    const MapConfig& map = TheConfig().MapConfig;
    if (map.MapVersion != 0) {
        if (!addressSearch_)
            return;
        if (addressSearch_->MapDir != map.MapDir)
            addressSearch_->MapDir = map.MapDir;
        if (addressSearch_->SearchDataDir != map.AdrDir)
            addressSearch_->SearchDataDir = map.AdrDir;
    }
    ApplyControlStates(BaseConfigStates(CurrentControlInputs()));
}

void MainScreen::ApplyColorConfig()
{
    // The chart and the compact windows take the new colours first, so that the redraw already
    // uses them.
    chart_->ApplyChartColors();
    chart_->RecolorCompactWindows();
    Redraw();
}

void MainScreen::ApplyPreference()
{
    // The same lower limit of 1 as at start-up.
    const int limit = qMax<int>(1, TheConfig().PreferenceConfig.SpeedLimit);
    ui_->ProgBarAcc->setMaximum(limit);
    ui_->ProgBarDec->setMaximum(limit);
}

void MainScreen::ApplyGavrel()
{
    ApplyControlStates(GavrelStates(CurrentControlInputs()));
}

void MainScreen::Quit()
{
    // Goes through closeEvent, so leaving by command runs the same FormUnload as closing the
    // window.
    close();
}

// ---- Commands of the frame -----------------------------------------------------------------

void MainScreen::cmdExec_Click(int index)
{
    // All three buttons work on the loaded trip and do nothing without one.
    if (TheTrip().General.ID < 1)
        return;
    if (index == 0) {
        // The same daily report as the trip list's 日報, its progress in the status bar.
        PrintDailyReportOf(this, QString::number(TheTrip().General.ID));
        return;
    }
    if (index == 1) {
        // The names dialog edits the row the trip loader reads: the first driver's in the
        // GPS-logger model, the vehicle's in the classic model.
        GeneralData& g = TheTrip().General;
        const int model = TheConfig().LoginInfo.SystemModel;
        const qint32 owner = OptionNameOwnerId(g, model);
        const QString form = QStringLiteral("frmOptionName");
        // The form is found by name and talks through properties: DriverID and DriverName go in,
        // Value comes out. This code therefore needs no knowledge of the dialog's class, but the
        // property names must match.
        QWidget* w = WindowRegistry::Load(form, this);
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog)
            return;
        dialog->setProperty("DriverID", owner);
        dialog->setProperty("DriverName", g.Drivers[0].DriverName);
        dialog->exec();
        // Read before the dialog is given up for deletion. A value above 0 makes the trip read its
        // option names again, for the same owner the dialog was given.
        const int value = dialog->property("Value").toInt();
        WindowRegistry::Unregister(form);
        dialog->deleteLater();
        if (value > 0)
            ReadOptionNames(TheDb(), owner, g.OptionNames, model);
        return;
    }
    if (index == 2) {
        ShowModalForm(QStringLiteral("frmEditRept"));
        // Brings the main window back to the front once the form has closed.
        raise();
        activateWindow();
    }
}

void MainScreen::ShowModalForm(const QString& formName)
{
    // A dialog blocks here until it is closed and is then unregistered and deleted. Any other
    // window is only shown; it stays registered, and FormUnload closes it if it is still there at
    // the end.
    QWidget* w = WindowRegistry::Load(formName, this);
    if (!w)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->exec();
    else
        w->show();
    if (qobject_cast<QDialog*>(w)) {
        WindowRegistry::Unregister(formName);
        w->deleteLater();
    }
}

bool MainScreen::ShowMaintenanceLogon(int mode)
{
    // The leading :: picks the free function. Without it the name would find this member, which
    // takes no parent argument.
    return ::ShowMaintenanceLogon(mode, this);
}

void MainScreen::OpenSettingsWindow()
{
    if (!ShowMaintenanceLogon(1))
        return;
    // The main window takes no input while the settings are open. If the form cannot be loaded it
    // is enabled again at once, or the user would be locked out.
    setEnabled(false);
    QWidget* settings = WindowRegistry::Load(QStringLiteral("frmSettingMDI"), this);
    if (!settings) {
        setEnabled(true);
        return;
    }
    settings->show();
    settings->raise();
    // A window of its own can be enabled while its parent stays disabled, so the settings accept
    // input.
    settings->setEnabled(true);
}

// ---- Shutdown ---------------------------------------------------------------------------------

QStringList MainScreen::UnloadOrder()
{
    // FormUnload closes the windows in this order and skips names that are not loaded; the
    // settings window comes last.
    return {QStringLiteral("frmColorSample"), QStringLiteral("frmDrvPref"),     QStringLiteral("FftForm"),
            QStringLiteral("DialogFind"),     QStringLiteral("DialogKairi"),    QStringLiteral("SummaryForm"),
            QStringLiteral("GpsSummaryForm"), QStringLiteral("frmDataMap"),     QStringLiteral("frmCallList"),
            QStringLiteral("frmRollCall"),    QStringLiteral("frmZoom"),        QStringLiteral("frmSepDisp"),
            QStringLiteral("frmSepSectDisp"), QStringLiteral("frmImage"),       QStringLiteral("frmSettingMDI")};
}

void MainScreen::closeEvent(QCloseEvent* event)
{
    // A trip load disables the window while it runs; closing must always be possible.
    setEnabled(true);
    FormUnload();
    event->accept();
}

void MainScreen::FormUnload()
{
    // A window can receive more than one close event, and the steps below must run only once.
    if (unloaded_)
        return;
    unloaded_ = true;
    GlobalConfig& config = TheConfig();

    // Done first, while the window still has the geometry the user left. When PlacementToSave
    // returns nothing, the stored placement stays as it was.
    if (const auto placement = PlacementToSave(config.MainResize, isMinimized(), isMaximized(), pos(), size()))
        SavePlacement(*placement);

    const QString exitProgram = QDir(ProgramFolder()).filePath(QStringLiteral("ZovedoduzeDid.exe"));
    QFile probe(exitProgram);
    // Opening the file for reading shows that the program is there; if it is not, the step is left
    // out without a message.
    if (probe.open(QIODevice::ReadOnly)) {
        probe.close();
        // Started detached so that it keeps running after this process has ended; it gets this
        // program's file name as its argument.
        QProcess::startDetached(exitProgram, {programName_ + QStringLiteral(".exe")}, ProgramFolder());
    }

    // Closed before the other windows, so whatever they do while closing finds the database
    // already shut.
    if (TheDb().isOpen())
        TheDb().close();

    const auto unload = [](const QString& name) {
        QWidget* w = WindowRegistry::Find(name);
        if (!w)
            return;
        // Unregistered before it is closed, so the later pass over the loaded names does not meet
        // it again. deleteLater leaves the deletion to the event loop, as the window may still be
        // handling an event.
        WindowRegistry::Unregister(name);
        w->close();
        w->deleteLater();
    };
    unload(QStringLiteral("frmSplash"));
    for (const QString& name : UnloadOrder())
        unload(name);
    // Picks up windows that UnloadOrder does not name. The main window is left out: closing it
    // from here would lead back into closeEvent.
    for (const QString& name : WindowRegistry::LoadedNames())
        if (name != QStringLiteral("MainScreen"))
            unload(name);

    // The trip is emptied after the windows have closed, so they still find it during their own
    // closing.
    TheTrip() = TripRecords{};
    TenkoQuestions() = EmptyArray<TenkoQuestion>();
    addressSearch_.reset();
    UnhookWindow(this);
    WindowRegistry::Unregister(QStringLiteral("MainScreen"));
    // Done here because the object may live on for a while after closing; the destructor makes the
    // same test and then finds nothing left to do.
    if (TheMainScreen() == this) {
        SetTheMainScreen(nullptr);
        TheConfig().LayoutModel = -1;
    }
}
