/*
 * Runs a trip summary tool window: it finds the button and table the form has made, fills labels
 * by object name and folds the event list in and out. FormLoad has to run before the list or its
 * button is used, because the constructor leaves both control pointers null. DispData takes the
 * loaded trip through the TripSummary functions into label texts and table rows, and a
 * double-click reads the time back out of a row to move the main window's cursor. The kind given
 * to the constructor selects the texts, rows and column widths.
 */
#include "chartwindows/TripSummaryWindow.h"

#include "core/GlobalConfig.h"
#include "core/MainScreenInterface.h"
#include "core/TollGates.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

TripSummaryWindow::TripSummaryWindow(SummaryKind kind, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), kind_(kind)
{
    // Closing the window deletes it, so it has to be created with new, and a pointer kept
    // elsewhere is stale afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TripSummaryWindow::FormLoad()
{
    cmdEvent_ = findChild<QPushButton*>(QStringLiteral("cmdEvent"));
    flxEvent_ = findChild<QTableWidget*>(QStringLiteral("flxEvent"));
    const bool gps = kind_ == SummaryKind::GpsLogger;
    // Twips to pixels at the usual 15 twips a pixel.
    // The time column holds a whole "yy/MM/dd hh:mm:ss" on one line whatever the font.
    const int timeWidth = flxEvent_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00 00:00:00")) + 16;
    // 1600 / 15 gives 106 pixels and 1500 / 15 gives 100; the measured width wins when the font
    // needs more.
    flxEvent_->setColumnWidth(0, qMax((gps ? 1600 : 1500) / 15, timeWidth));
    flxEvent_->setWordWrap(false);
    flxEvent_->verticalHeader()->setDefaultSectionSize(flxEvent_->fontMetrics().height() + 6);
    flxEvent_->setColumnWidth(1, (gps ? 6050 : 5300) / 15);
    flxEvent_->horizontalHeader()->setStretchLastSection(true);
    connect(cmdEvent_, &QPushButton::clicked, this, [this] { cmdEvent_Click(); });
    connect(flxEvent_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { flxEvent_DblClick(row); });
    if (gps && TheConfig().BikeBands) {
        // Only labels found on the form go in. The loop that sets the texts dereferences findChild
        // directly, so BikeBandCaptions may return only names it was given here.
        QHash<QString, QString> captions;
        for (const char* n : {"lblTDist0", "lblTWave20", "lblTWave40", "lblTWave60", "lblTWave80"})
            if (auto* l = findChild<QLabel*>(QLatin1String(n)))
                captions.insert(l->objectName(), l->text());
        const auto changed = BikeBandCaptions(captions, TheConfig().SpeedBandLimits);
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            findChild<QLabel*>(it.key())->setText(it.value());
    }
    Collapse();
    Clear();
}

void TripSummaryWindow::Collapse()
{
    flxEvent_->hide();
    cmdEvent_->setText(QStringLiteral("▼イベント表示"));
    cmdEvent_->setProperty("Tag", QStringLiteral("Off"));
    adjustSize();
}

bool TripSummaryWindow::EventListShown() const
{
    // The Tag property holds the fold state. The table's isVisible would not do, since it is false
    // whenever the window itself is hidden.
    return cmdEvent_->property("Tag").toString() == QLatin1String("On");
}

void TripSummaryWindow::cmdEvent_Click()
{
    if (!EventListShown()) {
        flxEvent_->show();
        cmdEvent_->setText(QStringLiteral("▲イベント表示"));
        cmdEvent_->setProperty("Tag", QStringLiteral("On"));
        adjustSize();
    } else {
        Collapse();
    }
}

void TripSummaryWindow::ApplyTexts(const SummaryTexts& texts)
{
    // Keys are label object names, except "caption" for the title. A key without a label is
    // skipped, and a label without a key keeps its old text.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (it.key() == QLatin1String("caption"))
            setWindowTitle(it.value());
        else if (auto* l = findChild<QLabel*>(it.key()))
            l->setText(it.value());
    }
}

void TripSummaryWindow::Clear()
{
    try {
        ApplyTexts(SummaryClearTexts(kind_));
        flxEvent_->setRowCount(0);
    } catch (...) {
    }
}

void TripSummaryWindow::DispData()
{
    try {
        const TripRecords& trip = TheTrip();
        ApplyTexts(SummaryFigureTexts(trip.General, kind_));
        // The list is rebuilt rather than appended to, so that a refill never doubles it.
        flxEvent_->setRowCount(0);
        const auto rows = SummaryEventRows(trip.General, trip.TripEvents, kind_, TheConfig().UseTemporarilyStop,
                                           TollGates());
        // The rows must exist before setItem, which does not place an item outside the table. The
        // table owns the items once they are set.
        flxEvent_->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            auto* time = new QTableWidgetItem(rows[r].Time);
            auto* text = new QTableWidgetItem(rows[r].Text);
            if (kind_ == SummaryKind::GpsLogger) {
                time->setTextAlignment(Qt::AlignCenter);
                text->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            text->setForeground(Qt::black);
            flxEvent_->setItem(r, 0, time);
            flxEvent_->setItem(r, 1, text);
        }
    } catch (...) {
    }
}

void TripSummaryWindow::flxEvent_DblClick(int row)
{
    try {
        if (row < 0 || row >= flxEvent_->rowCount() || !flxEvent_->item(row, 0))
            return;
        // The displayed text is the only record of the event's time, so the format written by
        // SummaryEventRows and the one read by EventRowTime must stay in step.
        const QDateTime when = EventRowTime(flxEvent_->item(row, 0)->text());
        if (!when.isValid())
            return;
        if (MainScreenInterface* main = TheMainScreen())
            main->SetCursol(when);
    } catch (...) {
    }
}

void TripSummaryWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TripSummaryWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
}
