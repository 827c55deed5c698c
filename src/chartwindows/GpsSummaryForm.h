#pragma once
// The trip summary "要約" window of GPS-logger trips (data kind above 99).
#include "chartwindows/TripSummaryWindow.h"

#include <memory>

namespace Ui {
class GpsSummaryForm;
}

class GpsSummaryForm : public TripSummaryWindow {
    Q_OBJECT
public:
    explicit GpsSummaryForm(QWidget* parent = nullptr);
    ~GpsSummaryForm() override;

private:
    std::unique_ptr<Ui::GpsSummaryForm> ui;
};
