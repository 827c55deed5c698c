// The chart's companion windows on the opened demo trip: the summaries, the speed spectrum, the
// colour and option-name pages, the event legend and the search dialogs.
#include "ShotSupport.h"
#include "Shots.h"

#include "chartwindows/FftForm.h"
#include "chartwindows/FrmColorSet.h"
#include "chartwindows/FrmOptionName.h"
#include "chartwindows/GpsSummaryForm.h"
#include "chartwindows/SummaryForm.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/MainScreen.h"
#include "trip/TripData.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace shots {

// The chart's companion windows on the opened demo trip (opened here when no earlier shot did):
// both summaries with their event lists, the speed spectrum of one hour, the colour page and
// the option-button names of the trip's first driver.
void shootCompanionWindows(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QStringList names = {QStringLiteral("SummaryForm"), QStringLiteral("GpsSummaryForm"), QStringLiteral("FftForm"),
                               QStringLiteral("FrmColorSet"), QStringLiteral("FrmOptionName")};
    if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return shooter.wanted(n); }))
        return;
    ListDemoWeek(day);
    screen.show();
    if (TheTrip().General.ID <= 0 && openFirstTrip(screen) <= 0) {
        err() << "companion windows: no trip could be opened, skipped\n";
        ++shooter.failed;
        return;
    }
    screen.Chart().PointerMove(middleOfDriving());
    screen.mnuTimeScale_Click(5);
    for (const QString& form : {names[0], names[1]})
        putAway(shooter.shoot(form, [&screen, form]() -> QWidget* {
            auto* w = qobject_cast<TripSummaryWindow*>(WindowRegistry::Load(form, &screen));
            if (!w)
                return nullptr;
            w->DispData();
            w->cmdEvent_Click();
            return w;
        }));
    putAway(shooter.shoot(names[2], [&screen]() -> QWidget* {
        auto* w = qobject_cast<FftForm*>(WindowRegistry::Load(QStringLiteral("FftForm"), &screen));
        if (w) {
            w->show();
            w->DrawChart();
        }
        return w;
    }));
    putAway(shooter.shoot(names[3], [] {
        auto* w = new FrmColorSet;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }));
    putAway(shooter.shoot(names[4], [&screen] {
        auto* w = new FrmOptionName(&screen);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->SetDriverID(TheTrip().General.Drivers[0].DriverID);
        w->SetDriverName(TheTrip().General.Drivers[0].DriverName);
        return w;
    }));
}
// The event legend, opened as the view menu's 凡例 opens it.
void shootColorSample(Shooter& shooter, MainScreen& screen)
{
    putAway(shooter.shoot(QStringLiteral("FrmColorSample"), [&screen]() -> QWidget* {
        if (auto* legend = screen.findChild<QAction*>(QStringLiteral("menColorSample")))
            legend->trigger();
        return WindowRegistry::Find(QStringLiteral("frmColorSample"));
    }));
}
// The three search dialogs on the opened demo trip, each showing its first hit, closed after
// their picture. The demo cards record no temporary stops: two are added to the opened trip for
// the picture and taken away again.
void shootSearchDialogs(Shooter& shooter, MainScreen& screen, const QDate& day)
{
    const QStringList names = {QStringLiteral("DialogFind"), QStringLiteral("DialogKairi"), QStringLiteral("DialogTeisi")};
    if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return shooter.wanted(n); }))
        return;
    ListDemoWeek(day);
    screen.show();
    TripRecords& trip = TheTrip();
    if (trip.General.ID <= 0)
        openFirstTrip(screen);
    if (trip.General.ID <= 0 || Ubound(trip.OpDataPages) < 1) {
        err() << "search dialogs: no trip opened, skipped\n";
        ++shooter.failed;
        return;
    }
    const size_t eventCount = trip.TripEvents.size();
    const bool hasStops = std::any_of(trip.TripEvents.begin(), trip.TripEvents.end(),
                                      [](const EventData& e) { return e.EventNo == 107 || e.EventNo == 108; });
    if (!hasStops) {
        const QDateTime mid(trip.OpDataPages[1].PageStart.date(), QTime(0, 0).addSecs(middleOfDriving()));
        for (const auto& [offset, code] : {std::pair{0, 107}, std::pair{300, 108}}) {
            EventData e;
            e.Date = mid.addSecs(offset);
            e.EventNo = code;
            trip.TripEvents.push_back(e);
        }
    }
    for (const QString& form : names) {
        QWidget* w = shooter.shoot(form, [&screen, form]() -> QWidget* {
            QWidget* dialog = WindowRegistry::Load(form, &screen);
            if (!dialog)
                return nullptr;
            dialog->setWindowFlag(Qt::Window, true);
            dialog->show();
            // Criteria the demo drives meet: from 20 km/h, 5 km/h within 5 seconds, or 5 km/h off
            // the ideal speed.
            const QStringList criteria = {QStringLiteral("20"), QStringLiteral("5"), QStringLiteral("5")};
            for (int i = 0; i < (form == QLatin1String("DialogFind") ? 3 : form == QLatin1String("DialogKairi") ? 2 : 0); ++i)
                if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(i)))
                    box->setText(criteria[i]);
            if (auto* search = dialog->findChild<QPushButton*>(QStringLiteral("cmdSearch_0")))
                search->click();
            return dialog;
        });
        if (w)
            w->close();
        settle(100);
    }
    trip.TripEvents.resize(eventCount);
}

} // namespace shots
