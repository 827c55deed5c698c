/*
 * Searches for seconds where the speed strays from the ideal speed and keeps the route map in step
 * with the search. LoadCriteria switches the map's ideal-speed item on, RunSearch passes the
 * criteria to the map, AfterSearch redraws its marks and Unloading undoes this. Each of these
 * steps looks the map up again and does without it when none is loaded.
 */
#include "chartwindows/DialogKairi.h"

#include "ui_DialogKairi.h"

#include "chartwindows/SearchHits.h"
#include "core/GlobalConfig.h"
#include "coregui/RouteMapInterface.h"
#include "core/SettingsStore.h"

#include <QGroupBox>

namespace {

const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("FindSettings");
const QString kKey = QStringLiteral("KairiHaba");

} // namespace

DialogKairi::DialogKairi(QWidget* parent)
    : SearchDialogFrame(QStringLiteral("DialogKairi"), QStringLiteral("理想速度と走行速度の乖離検索"), 2, true, parent),
      ui(std::make_unique<Ui::DialogKairi>())
{
    QWidget holder;
    ui->setupUi(&holder);
    InstallPanels(ui->Frame3Panel, ui->Frame2Panel);
    SetNumericBoxes({{ui->txtEdit_0, 140}, {ui->txtEdit_1, 140}});
    // Comes after the panels and numeric boxes are set up, since LoadCriteria writes into those
    // boxes.
    FormLoad();
}

DialogKairi::~DialogKairi() = default;

void DialogKairi::LoadCriteria()
{
    ui->txtEdit_0->setMaxLength(3);
    ui->txtEdit_1->setMaxLength(3);
    ui->txtEdit_0->setText(QString::number(TheConfig().PreferenceConfig.DeadZone));
    // The width has its own settings key, with 10 as the default; the speed threshold comes from
    // the preferences.
    ui->txtEdit_1->setText(GetIniSetting(kApp, kSection, kKey, QStringLiteral("10")));
    if (RouteMapInterface* map = LoadedRouteMap()) {
        // Must be read before the item is forced on, or Unloading would restore the forced state.
        idealMenuState_ = map->IdealSpeedItemChecked();
        map->SetIdealSpeedItemChecked(true);
        map->DrawChartKairi();
    }
}

bool DialogKairi::RunSearch(EventDataArray& hits)
{
    PreferenceConfig criteria = TheConfig().PreferenceConfig;
    criteria.DeadZone = qint16(BoxNumber(ui->txtEdit_0));
    // SpeedLimit carries the deviation width here, in a local copy, so the preference of that name
    // is untouched.
    criteria.SpeedLimit = qint16(BoxNumber(ui->txtEdit_1));
    // The map's marks follow the criteria of the last search, whatever it finds.
    if (RouteMapInterface* map = LoadedRouteMap()) {
        map->SetKairi_Haba(criteria.SpeedLimit);
        map->SetKairi_Davidoru(criteria.DeadZone);
    }
    const TripRecords& trip = TheTrip();
    return FindDeviations(trip.General, trip.OpDataPages, hits, criteria, StartSecond());
}

void DialogKairi::AfterSearch(bool found)
{
    if (RouteMapInterface* map = LoadedRouteMap()) {
        // The old marks are cleared before the new ones are drawn, also after a search without
        // hits.
        map->ClearAmRoot();
        map->ViewRootObjectKairiTop();
    }
    // Only a width that found something is remembered for the next opening.
    if (found)
        SaveIniSetting(kApp, kSection, kKey, QString::number(BoxNumber(ui->txtEdit_1)));
}

void DialogKairi::ShowResult(const EventData& hit)
{
    ui->lblTime_0->setText(hit.Date.toString(QStringLiteral("HH:mm:ss")));
    ui->lblResultSpeed_0->setText(QString::number(hit.CurrentDist));
    ui->lblResultSpeed_1->setText(QString::number(hit.OperationID));
    // The total leaves out one entry of the list: a list of 6 entries shows "1/5" at index 1.
    ResultFrame()->setTitle(QStringLiteral("検索結果 %1/%2").arg(HitIndex()).arg(HitList().size() - 1));
}

void DialogKairi::ClearPanel()
{
    ui->lblTime_0->clear();
    ui->lblResultSpeed_0->clear();
    ui->lblResultSpeed_1->clear();
    ResultFrame()->setTitle(QStringLiteral("検索結果"));
}

void DialogKairi::Unloading()
{
    if (RouteMapInterface* map = LoadedRouteMap()) {
        // The width goes to zero before the redraw, so that the marks are drawn without the last
        // search's width.
        map->SetKairi_Haba(0);
        map->ClearAmRoot();
        map->ViewRootObjectKairiTop();
        map->SetIdealSpeedItemChecked(idealMenuState_);
        map->DrawChartKairi();
    }
}
