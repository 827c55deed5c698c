#pragma once
// What the two summary windows share: the figures and the event list of the opened trip, the
// event list folded away under its button, Esc to close, and a double-click on an event row to
// move the chart cursor there. The figures come from TripSummary; the forms only lay them out.
#include "chartwindows/TripSummary.h"

#include <QWidget>

class QPushButton;
class QTableWidget;

class TripSummaryWindow : public QWidget {
    Q_OBJECT
public:
    // Resets every figure to its dashes and empties the event list.
    Q_INVOKABLE void Clear();
    // The figures and the event list of the opened trip.
    Q_INVOKABLE void DispData();

    // The event row's double-click: the chart to that event's second.
    void flxEvent_DblClick(int row);
    void cmdEvent_Click();
    bool EventListShown() const;

protected:
    TripSummaryWindow(SummaryKind kind, QWidget* parent);
    // Called by the form once its controls exist.
    void FormLoad();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Collapse();
    void ApplyTexts(const SummaryTexts& texts);

    SummaryKind kind_;
    QPushButton* cmdEvent_ = nullptr;
    QTableWidget* flxEvent_ = nullptr;
};
