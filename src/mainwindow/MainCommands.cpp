// The main window's menu and toolbar commands, one table over the window registry, with the
// route map command, the drive-recorder player and the support-sheet unpacking.
#include "mainwindow/MainCommands.h"

#include "ui_MainScreen.h"

#include "chart/GraphPlaneWidget.h"
#include "chartwindows/ChartPrinting.h"
#include "core/ArchiveWrappers.h"
#include "core/DialogService.h"
#include "core/DvrPlayer.h"
#include "core/GlobalConfig.h"
#include "coregui/RouteMapInterface.h"
#include "core/SettingsStore.h"
#include "core/ValueConverters.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/ChartTripView.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMetaObject>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <tuple>

namespace {

const QString kProgramTitle = QStringLiteral("ロダミナ");

// A static inside the function exists from the first call on, so a library may install its printer
// during start-up whatever the order of initialisation. It starts empty, which
// PrintDailyReportOf() tests.
DailyReportPrinter& dailyReportPrinter()
{
    static DailyReportPrinter printer;
    return printer;
}

} // namespace

// Name must equal the object name of an action or button, or ConnectCommandTable() finds nothing
// to connect. A form may appear in several rows that differ in Mode, as frmBatch does with 2 and
// 3. Rows that need a logon but no mode write the -1 out to reach the last field.
const std::vector<ModalFormCommand>& ModalFormCommands()
{
    static const std::vector<ModalFormCommand> table = {
        {"menInput_0", "frmFlashData"},
        {"menInput_1", "frmFNaviData"},
        {"mnuPointRanking", "frmBatchPointRank", 1},
        {"menHalcyra_1", "frmSupportBatch", 1},
        {"mnuAcDeCelerationMap", "frmBatchAcDeCelerationMap"},
        {"mnuIdlingiList", "frmBatchIdling"},
        {"mnuNenpiList", "frmBatchNenpi"},
        {"mnuJyomuList", "frmBatch", 2},
        {"mnuJyomuBList", "frmBatch", 3},
        {"mnuTemporarilyStopRank", "frmBatchTSRank"},
        {"mnuInportPlaceM", "frmInportPlaceM"},
        {"mnuRptRealAndIdealSpeed", "frmRptRealAndIdealSpeed", 1},
        {"mnuDBMente", "frmDBMaintenance", -1, 0},
        {"mnuDBexport", "frmDBBackup", -1, 2},
        {"menConsult_1", "frmIOData"},
        {"mnuCSVEvent", "frmCSV", 1},
        {"mnuTest_0", "frmInport"},
        {"menAbout", "frmAbout"},
    };
    return table;
}

// The second text is a name in the command table, not a form. RunCommand() looks it up, so a
// toolbar key passes the same model check as the menu entry. The key "menMAP" is missing here
// because Toolbar1_ButtonClick() handles it itself.
const std::vector<std::pair<QString, QString>>& ToolbarCommands()
{
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("Open"), QStringLiteral("OpenMenue")},
        {QStringLiteral("Close"), QStringLiteral("CloseMenue")},
        {QStringLiteral("menBatch"), QStringLiteral("mnuRanking")},
        {QStringLiteral("ReadData"), QStringLiteral("menInput_0")},
        {QStringLiteral("ReadNaviData"), QStringLiteral("menInput_1")},
        {QStringLiteral("menFind"), QStringLiteral("menFind")},
        {QStringLiteral("menOutput"), QStringLiteral("menConsult_1")},
        {QStringLiteral("menLockOff"), QStringLiteral("menConsult_2")},
    };
    return table;
}

QString MapOpenRefusal(int mapVersion, const QString& mapDir, const QString& adrDir)
{
    // The map widget draws from the coastline packages when no map data folder is set, and
    // there are no address data to ask for, so only a missing map control refuses.
    Q_UNUSED(mapDir);
    Q_UNUSED(adrDir);
    if (mapVersion == 0)
        return QStringLiteral("地図ソフトがインストールされていません。");
    return QString();
}

std::optional<PlayerLaunch> PlayerLaunchFor(const QString& when, qint32 driverId, const QString& driver,
                                            const QString& program, const QString& folder)
{
    // Text that cannot be read as a date and an empty program path both end in nullopt, which
    // ExecPlayer() takes as nothing to start.
    const auto start = ParseDateTimeText(when.trimmed());
    if (!start || !start->isValid() || program.isEmpty())
        return std::nullopt;
    PlayerLaunch launch;
    launch.Program = program;
    launch.WorkingFolder = folder;
    // Driver and time go in through one two-argument arg() call, which replaces both places in a
    // single pass. With separate calls, a driver's name containing "%3" would itself be filled
    // with the time.
    launch.Arguments << QStringLiteral("%1,%2,%3").arg(driverId).arg(driver, start->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    return launch;
}

QString SupportSheetArchive(const QString& folder)
{
    // The order of the names decides when both files exist: the one without extension wins.
    // isFile() passes over a folder of the same name.
    const QDir dir(folder);
    for (const QString& name : {QStringLiteral("qevuconsult"), QStringLiteral("qevuconsult.dat")})
        if (QFileInfo(dir.filePath(name)).isFile())
            return dir.filePath(name);
    return QString();
}

void UnloadForm(const QString& formName)
{
    QWidget* w = WindowRegistry::Find(formName);
    if (!w)
        return;
    // Unregistered before it is closed, because a window may refuse to close while it is
    // registered: FrmZoom ignores such a close and switches the view instead.
    WindowRegistry::Unregister(formName);
    w->close();
    // Deferred, since the window may still be running the code that led here; a plain delete would
    // pull it away from under that code.
    w->deleteLater();
}

void CallFormMember(const QString& formName, const char* member)
{
    // The direct connection runs the member before this returns, and ShowSummaryForm() relies on
    // that to place the window after it is filled. The member must be a slot or marked Q_INVOKABLE
    // without parameters; otherwise the call fails and the result is ignored.
    if (QWidget* w = WindowRegistry::Find(formName))
        QMetaObject::invokeMethod(w, member, Qt::DirectConnection);
}

void SetDailyReportPrinter(DailyReportPrinter printer)
{
    // Replaces an earlier printer; an empty function switches the report off again.
    dailyReportPrinter() = std::move(printer);
}

void PrintDailyReportOf(QWidget* owner, const QString& tripIds)
{
    if (dailyReportPrinter())
        dailyReportPrinter()(owner, tripIds);
}

// ---- The main window's side ---------------------------------------------------------------------

void MainScreen::ConnectCommandTable()
{
    // Fills the table first and connects the menu entries and buttons in one pass at the end, so a
    // new command has to be added before that loop. Call this once per window: clear() empties the
    // table but leaves Qt's connections, and a second pass would make one click run a command
    // twice.
    auto& commands = commands_;
    commands.clear();
    Ui::MainScreen& f = *ui_;
    const auto add = [&commands](const QString& name, std::function<void()> run) { commands.insert(name, std::move(run)); };

    for (const ModalFormCommand& c : ModalFormCommands()) {
        const QString form = QString::fromLatin1(c.Form);
        const int mode = c.Mode;
        const int logon = c.Logon;
        // The lambda keeps its own copies of the row's values, since it runs long after the loop
        // has ended.
        add(QString::fromLatin1(c.Name), [this, form, mode, logon] {
            // 0 is a real logon mode, as for mnuDBMente, so only a negative value skips the logon.
            // A refused logon ends the command before the form is loaded.
            if (logon >= 0 && !ShowMaintenanceLogon(logon))
                return;
            QWidget* w = WindowRegistry::Load(form, this);
            if (!w)
                return;
            if (mode >= 0)
                w->setProperty("SetMode", mode);
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                // exec() returns when the dialog is closed, and the dialog is still read
                // afterwards. Forms in this table must therefore not delete themselves on closing.
                dialog->exec();
                // Windows that keep their state between openings are only hidden.
                if (!dialog->property("KeepLoaded").toBool())
                    UnloadForm(form);
                // The maintenance windows may have deleted the trip shown.
                ClearTripIfGone();
            } else {
                // A form that is not a dialog opens without blocking and stays loaded; nothing
                // here releases it.
                w->show();
            }
        });
    }
    add(QStringLiteral("mnuRanking"), [this] {
        // Not a row of the table, because the form is chosen when the command runs: a changed
        // HasHighwayDistance takes effect at the next click. Both forms get mode 1.
        const bool highway = TheConfig().FeatureFlags.HasHighwayDistance;
        const QString form = highway ? QStringLiteral("frmBatchQEZ") : QStringLiteral("frmBatch");
        if (QWidget* w = WindowRegistry::Load(form, this)) {
            w->setProperty("SetMode", 1);
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->exec();
            else
                w->show();
        }
    });
    add(QStringLiteral("OpenMenue"), [this] { OpenMenue_Click(); });
    add(QStringLiteral("CloseMenue"), [this] { Clear(); });
    add(QStringLiteral("menExit"), [this] { close(); });
    add(QStringLiteral("ClearD"), [this] {
        // The chart may be another kind of view without this plane; the cast then gives null and
        // just the FFT window is cleared.
        if (auto* view = dynamic_cast<ChartTripView*>(chart_.get()))
            view->Plane()->clearPicture();
        CallFormMember(QStringLiteral("FftForm"), "Clear");
    });
    // 3 and 6 are left out because they have commands of their own below. The listed entries must
    // exist in the form, since the pointer is used without a test.
    for (int i : {0, 1, 2, 4, 5}) {
        QAction* a = findChild<QAction*>(QStringLiteral("menViewData_%1").arg(i));
        add(a->objectName(), [this, a] {
            // This toggle is the one that counts. For a checkable entry that is off, the click
            // turns it on, the connection below turns it back off, and this line turns it on.
            // Calling RunCommand() without a click therefore gives the same result.
            a->setChecked(!a->isChecked());
            Redraw();
        });
    }
    // The display switches of the event strips, temperatures and G sensors.
    for (QAction* a : {f.menViewEventData, f.menViewTempData_0, f.menViewTempData_1, f.menViewTempData_2,
                       f.menViewTempData_3, f.menViewGsenData_0, f.menViewGsenData_1, f.menViewGsenData_2})
        add(a->objectName(), [this, a] {
            a->setChecked(!a->isChecked());
            Redraw();
        });
    add(QStringLiteral("menViewData_3"), [this] { ViewFftCommand(); });
    add(QStringLiteral("menViewData_6"), [this] {
        // "pickTime" is no time but a marker: ExecPlayer() replaces it with the time at the chart
        // cursor.
        ExecPlayer(QStringLiteral("pickTime"));
        Redraw();
    });
    add(QStringLiteral("menGps_0"), [this] { menGPS_Click(0); });
    add(QStringLiteral("menGps_1"), [this] { menGPS_Click(1); });
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("mnuTimeScale_%1").arg(i), [this, i] { mnuTimeScale_Click(i); });
    add(QStringLiteral("menCarPreference"), [this] {
        const GeneralData& g = TheTrip().General;
        if (g.ID <= 0)
            return;
        if (g.MileageFlg == 1)
            ShowModelessForm(QStringLiteral("frmDrvPref"));
        else
            Dialogs().message(DialogIcon::None, QStringLiteral("車載機プリファレンス"), QStringLiteral("プリファレンス情報がありません。"));
    });
    for (const auto& [name, title, form] :
         {std::tuple{"menCallList", "点呼結果一覧", "frmCallList"}, std::tuple{"menRollCall", "点呼結果", "frmRollCall"}}) {
        const QString t = QString::fromUtf8(title);
        const QString fm = QString::fromLatin1(form);
        add(QString::fromLatin1(name), [this, t, fm] {
            const TripRecords& trip = TheTrip();
            if (trip.General.ID <= 0)
                return;
            // The records count from 1, so an upper bound below 1 means that there are none.
            if (Ubound(trip.TenkoRecords) < 1) {
                Dialogs().message(DialogIcon::None, t, QStringLiteral("点呼履歴情報はありません。"));
                return;
            }
            // A newly loaded roll-call window starts at the first record; one that is already open
            // keeps the record it shows. The property is set before ShowModelessForm() shows the
            // window.
            if (fm == QLatin1String("frmRollCall") && !WindowRegistry::Find(fm))
                if (QWidget* w = WindowRegistry::Load(fm, this))
                    w->setProperty("SetDataIndex", 1);
            ShowModelessForm(fm);
        });
    }
    // Printing and preview of the chart sheets, over the range the chart shows now.
    const auto shown = [this] { return ChartShownRange{TheConfig().VisibleSpan, chart_->ScaleLeft()}; };
    // shown is called when the command runs, not while the table is built, so scrolling or
    // rescaling the chart changes the next printout.
    for (int i : {0, 1})
        add(QStringLiteral("menPrintPreview_%1").arg(i), [this, i, shown] { menPrintPreview_Click(this, i, shown()); });
    for (int i : {0, 1})
        add(QStringLiteral("menPrintChart_%1").arg(i), [this, i, shown] { menPrintChart_Click(this, i, shown()); });
    for (int i : {0, 1})
        add(QStringLiteral("menPrintTemp_%1").arg(i), [this, i, shown] { menPrintTemp_Click(this, i, shown()); });
    add(QStringLiteral("menPrintEvent"), [this, shown] { menPrintEvent_Click(this, shown()); });
    add(QStringLiteral("menSummary"), [this] { ShowSummaryForm(); });
    add(QStringLiteral("cmdSummary"), [this] { ShowSummaryForm(); });
    add(QStringLiteral("menFind"), [this] {
        const QString form = QStringLiteral("DialogFind");
        // An open search window is brought back to the top right corner and raised, which also
        // recovers it when it was moved away.
        if (QWidget* w = WindowRegistry::Find(form)) {
            PlaceTopRight(w);
            w->raise();
            return;
        }
        ShowModelessForm(form);
    });
    add(QStringLiteral("mnuConfig"), [this] { OpenSettingsWindow(); });
    add(QStringLiteral("menConsult_2"), [this] { UnpackSupportSheet(); });
    add(QStringLiteral("menColorSample"), [this] {
        // A new legend goes beside the chart whose strips it explains, clear of the menus.
        const QString form = QStringLiteral("frmColorSample");
        // Placed on first loading only, so a legend the user has moved stays where it is.
        if (!WindowRegistry::Find(form))
            PlaceBeside(WindowRegistry::Load(form, this), ui_->Frame5);
        ShowModelessForm(form);
    });
    // The compact view is the chart view's.
    add(QStringLiteral("menMin2"), [this] { chart_->ToggleCompactView(); });

    // Menu entries: a checkable entry's mark belongs to its handler, so the click's own toggle
    // is taken back first.
    for (auto it = commands.cbegin(); it != commands.cend(); ++it) {
        const QString name = it.key();
        // Actions are looked for before buttons. A name that matches neither stays in the table
        // and can still be run through RunCommand().
        if (auto* a = findChild<QAction*>(name)) {
            connect(a, &QAction::triggered, this, [this, a, name](bool) {
                if (a->isCheckable())
                    a->setChecked(!a->isChecked());
                RunCommand(name);
            });
        } else if (auto* b = findChild<QPushButton*>(name)) {
            connect(b, &QPushButton::clicked, this, [this, name] { RunCommand(name); });
        }
    }
}

// The result tells whether the name is known, not whether the command did its work: it is also
// true when the model check holds the command back or when the command throws. The name must match
// exactly.
bool MainScreen::RunCommand(const QString& name)
{
    const auto& commands = commands_;
    const auto it = commands.constFind(name);
    if (it == commands.cend())
        return false;
    // Until the restart after a switch to the other model, only what needs no data of it:
    // the settings (to switch back), closing the trip, the version and the end.
    static const QStringList kModelFree = {QStringLiteral("mnuConfig"), QStringLiteral("CloseMenue"),
                                           QStringLiteral("menAbout"), QStringLiteral("menExit")};
    if (!kModelFree.contains(name) && !ModelFitsWindow())
        return true;
    // Commands run from Qt signals, and an exception must not pass through Qt's event handling.
    // One that gets this far ends the command without a message.
    try {
        (*it)();
    } catch (...) {
    }
    return true;
}

void MainScreen::Toolbar1_ButtonClick(const QString& key)
{
    for (const auto& [k, entry] : ToolbarCommands())
        if (k == key) {
            RunCommand(entry);
            return;
        }
    // menGPS_Click() closes the map when the entry is checked, so the key goes there only while no
    // map window exists and never closes one. DispAddress chooses the entry and must be 0 or 1;
    // other values do nothing.
    if (key == QLatin1String("menMAP") && !RouteMapWindow()) {
        // Redraws the main window before the map is loaded within this same call.
        repaint();
        menGPS_Click(TheConfig().DispAddress);
    }
}

void MainScreen::ShowModelessForm(const QString& formName)
{
    QWidget* w = WindowRegistry::Load(formName, this);
    if (!w)
        return;
    // The registry is given this window as parent, and the flag makes the form a window of its own
    // that still belongs to it. Changing the flag hides a visible widget, so show() has to come
    // after it.
    w->setWindowFlag(Qt::Window, true);
    w->show();
    w->raise();
}

void MainScreen::ShowSummaryForm()
{
    const GeneralData& g = TheTrip().General;
    if (g.ID <= 0)
        return;
    // The limit belongs to the GPS form: 99 opens SummaryForm, 100 GpsSummaryForm.
    const QString form = g.flgOrvane >= 100 ? QStringLiteral("GpsSummaryForm") : QStringLiteral("SummaryForm");
    QWidget* w = WindowRegistry::Find(form);
    // A summary that is already open is just raised; it is neither filled again nor moved.
    if (!w) {
        w = WindowRegistry::Load(form, this);
        if (!w)
            return;
        w->setWindowFlag(Qt::Window, true);
        w->show();
        CallFormMember(form, "DispData");
        // Placed once filled, with the size its contents gave it.
        PlaceTopRight(w);
    }
    w->raise();
}

void MainScreen::ViewFftCommand()
{
    const QString form = QStringLiteral("FftForm");
    // The mark is read as it stood before the click, because the connection has taken the click's
    // toggle back: unchecked opens the window, checked closes it. The mark itself is not changed
    // here.
    if (!ui_->menViewData_3->isChecked()) {
        QWidget* w = WindowRegistry::Load(form, this);
        if (!w)
            return;
        w->setWindowFlag(Qt::Window, true);
        w->show();
        // Lets the new window handle its pending show and layout events before the chart is drawn
        // into it. The next call looks the window up by name again, so it does no harm if it was
        // closed meanwhile.
        QCoreApplication::processEvents();
        CallFormMember(form, "DrawChart");
    } else if (WindowRegistry::Find(form)) {
        UnloadForm(form);
    }
}

void MainScreen::menGPS_Click(int mode)
{
    if (mode < 0 || mode > 1)
        return;
    QAction* entry = mode == 0 ? ui_->menGps_0 : ui_->menGps_1;
    try {
        // A checked entry means the map is open in this mode, and choosing it again closes the
        // map. With the map opened through menGps_0, a click on menGps_1 finds its entry
        // unchecked, raises the existing window and switches it to mode 1.
        if (entry->isChecked()) {
            UnloadForm(RouteMapFormName());
            entry->setChecked(false);
            return;
        }
        const MapConfig& map = TheConfig().MapConfig;
        const QString refusal = MapOpenRefusal(map.MapVersion, map.MapDir, map.AdrDir);
        if (!refusal.isEmpty()) {
            Dialogs().message(DialogIcon::Warning, kProgramTitle, refusal);
            return;
        }
        QWidget* window = RouteMapWindow();
        if (window) {
            window->raise();
        } else {
            window = WindowRegistry::Load(RouteMapFormName(), this);
            if (!window)
                return;
            window->setWindowFlag(Qt::Window, true);
            window->show();
        }
        RouteMapInterface* routeMap = AsRouteMap(window);
        // A window without the route map interface stays open but gets neither a mode nor a time.
        if (!routeMap)
            return;
        routeMap->SetViewAddress(mode);
        const TripRecords& trip = TheTrip();
        const qint32 page = trip.General.CurrentPage;
        QString chartTime;
        // Pages count from 1, and the test keeps the index within the list. The text joins the
        // date of the page's start with the time shown in TimeLeft; without a trip or a valid page
        // it stays empty and is handed over like that.
        if (trip.General.ID > 0 && page >= 1 && page <= Ubound(trip.OpDataPages))
            chartTime = trip.OpDataPages[size_t(page)].PageStart.toString(QStringLiteral("yyyy/MM/dd ")) + ui_->TimeLeft->text();
        routeMap->SetChartTime(chartTime);
        // The map opens at the chart cursor's time, as a pointer move would hand it, when the
        // chart's cursor stands within the trip; otherwise it keeps the trip's first point.
        if (trip.General.ID > 0)
            if (const auto cursor = ParseDateTimeText(CursolTime()))
                if (*cursor >= trip.General.StartTime && *cursor <= trip.General.EndTime)
                    routeMap->SetTracePosition(*cursor);
        SelectTraceWindow(mode);
    } catch (...) {
    }
}

void MainScreen::ExecPlayer(const QString& when)
{
    try {
        if (player_) {
            // One player at a time: the earlier one is ended first.
            player_->kill();
            // Gives the killed process up to three seconds to end. This blocks the window for that
            // time at worst.
            player_->waitForFinished(3000);
            player_->deleteLater();
            // Cleared at once, because the function may return below without a new player, and the
            // next call must not touch a process already handed to deleteLater().
            player_ = nullptr;
        }
        const QString time = when == QLatin1String("pickTime") ? CursolTime() : when;
        const TripRecords& trip = TheTrip();
        const QString driver = ui_->lstDriver->currentText();
        const auto launch = PlayerLaunchFor(time, trip.General.Drivers[0].DriverID, driver, DvrPlayerProgram(), DvrPlayerFolder());
        // An unreadable time or a missing player ends here without a message; an earlier player
        // has been stopped by then.
        if (!launch)
            return;
        player_ = new QProcess(this);
        player_->setWorkingDirectory(launch->WorkingFolder);
        // The player's output goes to this program's own output, so nobody has to read it from the
        // process.
        player_->setProcessChannelMode(QProcess::ForwardedChannels);
        // Does not wait for the player to come up, and a failed start is not reported here.
        player_->start(launch->Program, launch->Arguments);
    } catch (...) {
    }
}

void MainScreen::UnpackSupportSheet()
{
    try {
        // A reference into the live configuration, so the folder set below is the one later calls
        // see as well.
        ConsultingConfig& consulting = TheConfig().ConsultingConfig;
        const QString folder = Dialogs().chooseFolder(QStringLiteral("コンサルティングデータのあるフォルダを選択してください。"), consulting.Input);
        // An empty text means the choice was cancelled, and the remembered folder is kept.
        if (folder.isEmpty())
            return;
        consulting.Input = folder;
        // Saved before the archive is looked for, so the next dialog starts in this folder even
        // when it holds no sheet.
        SaveIniSetting(QStringLiteral("Vantelo"), QStringLiteral("Consulting"), QStringLiteral("Input"), folder);
        const QString archive = SupportSheetArchive(folder);
        if (archive.isEmpty()) {
            Dialogs().message(DialogIcon::Warning, QStringLiteral("No Data"),
                              QStringLiteral("「") + QStringLiteral("qevuconsult") + QStringLiteral("」が存在しません。"));
            return;
        }
        // 0 is success; any other result leads to the error message below. The files go to
        // consulting.Dir, not to the folder just chosen.
        if (Extract7zArchive(this, archive, consulting.Dir) == 0) {
            if (Dialogs().askYesNo(kProgramTitle, QStringLiteral("解凍が終了しました。サポートシート解凍先を開きますか？")))
                Dialogs().openWithDesktopOrTell(consulting.Dir);
        } else {
            Dialogs().message(DialogIcon::Critical, QStringLiteral("暗号化解除エラー"), QStringLiteral("サポートシートの暗号化解除に失敗しました。"));
        }
    } catch (...) {
    }
}
