#pragma once
// The trip summary "要約" window of recorder trips.
#include "chartwindows/TripSummaryWindow.h"

#include <memory>

namespace Ui {
class SummaryForm;
}

class SummaryForm : public TripSummaryWindow {
    Q_OBJECT
public:
    explicit SummaryForm(QWidget* parent = nullptr);
    ~SummaryForm() override;

private:
    std::unique_ptr<Ui::SummaryForm> ui;
};
