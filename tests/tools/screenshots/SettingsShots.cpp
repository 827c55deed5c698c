// The settings and masters' family: the settings window and its pages on their own (at the size
// the window gives them), the masters, the template editor and assignment pages, and the
// database windows.
#include "ShotSupport.h"
#include "Shots.h"

#include "batch/FrmBatchQEZ.h"
#include "core/DbConnection.h"
#include "core/GlobalConfig.h"
#include "core/ValueConverters.h"
#include "coregui/WindowRegistry.h"
#include "evaluation/FrmRankSetting.h"
#include "masters/CurveCanvas.h"
#include "masters/FrmInportPlaceM.h"
#include "masters/FrmMaster.h"
#include "masters/FrmSaveCriterionHistory.h"
#include "masters/FrmSaveTemplateTrucks.h"
#include "masters/FrmSelectTemplate.h"
#include "masters/FrmTemplate.h"
#include "masters/FrmTemporarilyStopDetails.h"
#include "reports/FrmCSV.h"
#include "reports/FrmReportSet.h"
#include "settingspages/FrmAdminBaseConfig.h"
#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmBusinessBikeSet.h"
#include "settingspages/FrmCtrl.h"
#include "settingspages/FrmDBBackup.h"
#include "settingspages/FrmDBMaintenance.h"
#include "settingspages/FrmDatabaseConfig.h"
#include "settingspages/FrmGpsPreferenceConfig.h"
#include "settingspages/FrmOpCorrectSet.h"
#include "settingspages/FrmPreference.h"
#include "settingspages/FrmSettingMDI.h"
#include "settingspages/FrmTemporarilyStopSet.h"
#include "settingspages/FrmUserSet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace shots {

// The settings window on its settings-file import page, closed after its picture.
void shootSettingsWindow(Shooter& shooter, QWidget* owner)
{
    QWidget* settingsWindow = shooter.shoot(QStringLiteral("FrmSettingMDI"), [owner]() -> QWidget* {
        auto* mdi = qobject_cast<FrmSettingMDI*>(WindowRegistry::Load(QStringLiteral("frmSettingMDI"), owner));
        if (!mdi)
            return nullptr;
        // The settings-file import page.
        if (QTreeWidgetItem* node = mdi->adminMenu() ? mdi->adminMenu()->node(QStringLiteral("91Menu")) : nullptr) {
            mdi->adminMenu()->tvMenu()->setCurrentItem(node);
            mdi->adminMenu()->NodeClick(node);
        }
        return mdi;
    });
    if (settingsWindow)
        settingsWindow->close();
}

// The rank settings window over the thresholds the program loaded, with its hidden share
// frames shown as the administrator's gesture shows them.
void shootRankSetting(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmRankSetting"), []() -> QWidget* {
        auto* w = new FrmRankSetting;
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (auto* frame = w->findChild<QWidget*>(QStringLiteral("frOption"))) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), frame->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                              Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::sendEvent(frame, &press);
        }
        return w;
    }));
}

// The report settings page on its own, at the size the settings window gives its pages.
void shootReportSet(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmReportSet"), []() -> QWidget* {
        auto* w = new FrmReportSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(512, 542);
        return w;
    }));
}

// The general and stop-sign pages on their own, at the size the settings window gives its pages.
void shootInstallationPages(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmAdminBaseConfig"), []() -> QWidget* {
        auto* w = new FrmAdminBaseConfig;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmTemporarilyStopSet"), []() -> QWidget* {
        auto* w = new FrmTemporarilyStopSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(512, 542);
        return w;
    }));
}

// The approach details dialog of a place with three directions; the fourth row is unused.
void shootStopDetails(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmTemporarilyStopDetails"), []() -> QWidget* {
        auto* w = new FrmTemporarilyStopDetails;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->param = QStringLiteral("090020003020270051003025045091005035") + QString(12, QLatin1Char(' '));
        w->LoadForm(TheConfig().TemporarilyStopConfig);
        return w;
    }));
}

// The vehicle master with a row loaded, and the place master with its intersection frame and a
// place of two approach directions loaded, at the size the settings window gives its pages.
void shootMasterPages(Shooter& shooter)
{
    DbConnection& db = TheDb();
    // A few demo masters when the demo database has none of them.
    const auto add = [&db](const QString& table, const QString& columns, const QString& marks, const QVariantList& values) {
        if (NzNumber(db.scalar(QStringLiteral("SELECT COUNT(ID) FROM ") + table + QStringLiteral(" WHERE ID=?"), {values.front()})) == 0)
            db.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns + QStringLiteral(") VALUES (")
                           + marks + QStringLiteral(")"),
                       values);
    };
    add(QStringLiteral("Class"), QStringLiteral("ID,Name"), QStringLiteral("?,?"), {1, QStringLiteral("大型")});
    add(QStringLiteral("Belongs"), QStringLiteral("ID,Name"), QStringLiteral("?,?"), {1, QStringLiteral("本社営業所")});
    add(QStringLiteral("Drivers"), QStringLiteral("ID,Name,BelongID"), QStringLiteral("?,?,?"), {1, QStringLiteral("山田 太郎"), 1});
    add(QStringLiteral("Trucks"), QStringLiteral("ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,Type"),
        QStringLiteral("?,?,?,?,?,?,?,?"), {1, 101, QStringLiteral("品川 100 あ 12-34"), 1, 1, 1, QStringLiteral("MODEL_GPS"), 0});
    add(QStringLiteral("Trucks"), QStringLiteral("ID,TruckNo,RegNumber,ClassID,BelongID,DriverID,H_RES_01,Type"),
        QStringLiteral("?,?,?,?,?,?,?,?"), {2, 102, QStringLiteral("品川 100 い 56-78"), 1, 1, 0, QStringLiteral("MODEL_GPS"), 0});
    add(QStringLiteral("Places"), QStringLiteral("ID,Name,Kana,H_ADDR,Latitude,Longitude,H_USR_01"),
        QStringLiteral("?,?,?,?,?,?,?"),
        {901, QStringLiteral("本町交差点"), QStringLiteral("ﾎﾝﾏﾁｺｳｻﾃﾝ"), QStringLiteral("東京都千代田区本町一丁目"),
         QStringLiteral("N35.404800"), QStringLiteral("E139.454000"), QStringLiteral("045020003020225020003020")});
    add(QStringLiteral("Places"), QStringLiteral("ID,Name,Kana,H_ADDR,Latitude,Longitude"), QStringLiteral("?,?,?,?,?,?"),
        {902, QStringLiteral("中央倉庫"), QStringLiteral("ﾁｭｳｵｳｿｳｺ"), QStringLiteral("東京都江東区新木場二丁目"),
         QStringLiteral("N35.381200"), QStringLiteral("E139.500500")});
    const bool stop = TheConfig().UseTemporarilyStop;
    TheConfig().UseTemporarilyStop = true;
    for (const int type : {86, 88}) {
        putAway(shooter.shoot(type == 86 ? QStringLiteral("FrmMaster-vehicles") : QStringLiteral("FrmMaster-places"),
                              [type]() -> QWidget* {
                                  auto* w = new FrmMaster;
                                  w->setAttribute(Qt::WA_DeleteOnClose);
                                  w->setConfigType(type);
                                  w->FormLoad();
                                  w->resize(516, 600);
                                  if (!w->GridRows().empty())
                                      w->ShowGridRow(0);
                                  return w;
                              }));
    }
    TheConfig().UseTemporarilyStop = stop;
}

// The correction, business-bike, GPS preference and daily-report pages on their own, at the
// size the settings window gives its pages.
void shootCorrectionPages(Shooter& shooter)
{
    putAway(shooter.shoot(QStringLiteral("FrmOpCorrectSet"), []() -> QWidget* {
        auto* w = new FrmOpCorrectSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmBusinessBikeSet"), []() -> QWidget* {
        auto* w = new FrmBusinessBikeSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmGpsPreferenceConfig"), []() -> QWidget* {
        auto* w = new FrmGpsPreferenceConfig;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(520, 542);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmCtrl"), []() -> QWidget* {
        auto* w = new FrmCtrl;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(516, 620);
        return w;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmPreference"), []() -> QWidget* {
        auto* w = new FrmPreference;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
}

// The template editor on the default template: its thresholds, then its low-speed curve with a
// point held (its percentage and the distribution's statistics shown).
void shootTemplateEditor(Shooter& shooter)
{
    auto open = [](int tab) {
        auto* w = new FrmTemplate;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(560, 640);
        auto* list = w->findChild<QComboBox*>(QStringLiteral("cmbTemplate"));
        const int at = list ? list->findText(QStringLiteral("MODEL_GPS")) : -1;
        // Picked with the keyboard, as the operator would.
        for (int step = 0; at > 0 && list->currentIndex() < at && step < list->count(); ++step)
            QTest::keyClick(list, Qt::Key_Down);
        if (auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabTemplate")))
            tabs->setCurrentIndex(tab);
        return w;
    };
    putAway(shooter.shoot(QStringLiteral("FrmTemplate"), [&]() -> QWidget* { return open(0); }));
    putAway(shooter.shoot(QStringLiteral("FrmTemplateCurve"), [&]() -> QWidget* {
        FrmTemplate* w = open(1);
        w->show();
        settle(200);
        if (CurveCanvas* c = w->canvas(0)) {
            const QPoint at = c->pointCentrePixels(3);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), c->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c, &press);
        }
        return w;
    }));
}

// The template assignment pages and the default-template dialog, the place-master import, the
// organisation ranking dialog and the event-button CSV window, each as its menu or tree opens it.
void shootAssignmentAndBatchWindows(Shooter& shooter, const QDate& day)
{
    const auto plain = [&shooter](const QString& name, const std::function<QWidget*()>& make) {
        putAway(shooter.shoot(name, [&make]() -> QWidget* {
            QWidget* w = make();
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        }));
    };
    plain(QStringLiteral("FrmSelectTemplate"), [] {
        auto* w = new FrmSelectTemplate;
        w->SetDefaultCriterionID(QStringLiteral("MODEL_GPS"));
        return w;
    });
    plain(QStringLiteral("FrmSaveTemplateTrucks"), [] {
        auto* w = new FrmSaveTemplateTrucks;
        w->resize(560, 600);
        return w;
    });
    plain(QStringLiteral("FrmSaveCriterionHistory"), [] {
        auto* w = new FrmSaveCriterionHistory;
        w->resize(560, 600);
        return w;
    });
    plain(QStringLiteral("FrmInportPlaceM"), [] { return new FrmInportPlaceM; });
    BatchDialogFrame::SetTodayFunction([day] { return day; });
    plain(QStringLiteral("FrmBatchQEZ"), [] {
        auto* w = new FrmBatchQEZ;
        w->SetMode(1);
        return w;
    });
    BatchDialogFrame::SetTodayFunction(nullptr);
    plain(QStringLiteral("FrmCSV"), [] {
        auto* w = new FrmCSV;
        w->SetMode(1);
        return w;
    });
}

// The export/import window, the maintenance window and the database and administrator pages,
// each as it opens (the pages at the size the settings window gives them).
void shootDatabaseWindows(Shooter& shooter, QWidget* owner)
{
    putAway(shooter.shoot(QStringLiteral("FrmDBBackup"), [owner] { return new FrmDBBackup(owner); }));
    putAway(shooter.shoot(QStringLiteral("FrmDBMaintenance"), [owner] { return new FrmDBMaintenance(owner); }));
    putAway(shooter.shoot(QStringLiteral("FrmDatabaseConfig"), [] {
        auto* page = new FrmDatabaseConfig;
        page->resize(516, 542);
        return page;
    }));
    putAway(shooter.shoot(QStringLiteral("FrmUserSet"), [] {
        auto* page = new FrmUserSet;
        page->resize(512, 542);
        return page;
    }));
}

} // namespace shots
