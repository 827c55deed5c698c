#pragma once
// The date box of every window: a click into it selects the whole section under the pointer
// (year, month or day), as the date picker the offices know does, so that the digits typed
// next replace it. A plain QDateEdit only places the cursor there, and "2023" typed into the
// middle of "2025" makes no year and is dropped, leaving the old date.
#include <QDateEdit>

class DateBox : public QDateEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
