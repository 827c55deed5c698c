/*
 * Sets up the GPS-logger panel first, then runs the inherited FormLoad on the finished widgets.
 */
#include "chartwindows/GpsSummaryForm.h"

#include "ui_GpsSummaryForm.h"

GpsSummaryForm::GpsSummaryForm(QWidget* parent)
    : TripSummaryWindow(SummaryKind::GpsLogger, parent), ui(std::make_unique<Ui::GpsSummaryForm>())
{
    ui->setupUi(this);
    FormLoad();
}

GpsSummaryForm::~GpsSummaryForm() = default;
