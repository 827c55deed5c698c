/*
 * Lists the temporary stops among the trip's events, filtered by the option button chosen.
 * RunSearch reads the buttons and ShowResult shows the time of a hit with one of two verdict
 * labels.
 */
#include "chartwindows/DialogTeisi.h"

#include "ui_DialogTeisi.h"

#include "chartwindows/SearchHits.h"

#include <QGroupBox>

DialogTeisi::DialogTeisi(QWidget* parent)
    : SearchDialogFrame(QStringLiteral("DialogTeisi"), QStringLiteral("一時停止検索"), 2, false, parent),
      ui(std::make_unique<Ui::DialogTeisi>())
{
    // Only a temporary parent for setupUi; the panels must leave it before it is destroyed at the
    // end of the constructor.
    QWidget holder;
    ui->setupUi(&holder);
    InstallPanels(ui->Frame3Panel, ui->Frame2Panel);
    FormLoad();
}

DialogTeisi::~DialogTeisi() = default;

void DialogTeisi::LoadCriteria()
{
    ui->OptMode_2->setChecked(true);
}

bool DialogTeisi::RunSearch(EventDataArray& hits)
{
    // Both is the fallback, so OptMode_2 needs no test of its own.
    const TemporaryStopKind kind = ui->OptMode_0->isChecked()   ? TemporaryStopKind::OkOnly
                                   : ui->OptMode_1->isChecked() ? TemporaryStopKind::NgOnly
                                                                : TemporaryStopKind::Both;
    const TripRecords& trip = TheTrip();
    return FindTemporaryStops(trip.General, trip.TripEvents, hits, kind, StartSecond());
}

void DialogTeisi::ShowResult(const EventData& hit)
{
    ui->lblTime_0->setText(hit.Date.toString(QStringLiteral("HH:mm:ss")));
    // Exactly one label is visible per hit: event 107 shows the first, any other number the
    // second.
    ui->lblTeisi_0->setVisible(hit.EventNo == 107);
    ui->lblTeisi_1->setVisible(hit.EventNo != 107);
    ResultFrame()->setTitle(QStringLiteral("検索結果 %1/%2").arg(HitIndex()).arg(HitList().size() - 1));
}

void DialogTeisi::ClearPanel()
{
    ui->lblTime_0->clear();
    // Both labels are hidden, since with no hit neither verdict applies.
    ui->lblTeisi_0->hide();
    ui->lblTeisi_1->hide();
    ResultFrame()->setTitle(QStringLiteral("検索結果"));
}
