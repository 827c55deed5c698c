/*
 * Sets up the recorder kind of the trip summary window, with its form built before FormLoad.
 */
#include "chartwindows/SummaryForm.h"

#include "ui_SummaryForm.h"

SummaryForm::SummaryForm(QWidget* parent)
    : TripSummaryWindow(SummaryKind::Recorder, parent), ui(std::make_unique<Ui::SummaryForm>())
{
    ui->setupUi(this);
    FormLoad();
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
SummaryForm::~SummaryForm() = default;
