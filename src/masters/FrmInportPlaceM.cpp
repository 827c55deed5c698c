/*
 * Runs the place import from a CSV file inside the click handler and shows its progress texts in a
 * label. The form is made by name through the WindowRegistry factory.
 */
#include "masters/FrmInportPlaceM.h"

#include "coregui/WindowRegistry.h"
#include "masters/PlaceCsvImport.h"
#include "ui_FrmInportPlaceM.h"

#include <QCoreApplication>

FrmInportPlaceM::FrmInportPlaceM(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::FrmInportPlaceM>())
{
    ui->setupUi(this);
    // A fixed dialog over its owner, not in the taskbar.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->cmdExec, &QPushButton::clicked, this, [this] { cmdExec_Click(); });
    connect(ui->cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
}

FrmInportPlaceM::~FrmInportPlaceM() = default;

void FrmInportPlaceM::cmdExec_Click()
{
    // The progress callback pumps the event loop, so the dialog is disabled first; a second click
    // on the button could otherwise start a nested import.
    setEnabled(false);
    RunPlaceCsvImport([this](const QString& text) {
        ui->lblMsg->setText(text);
        QCoreApplication::processEvents();
    });
    ui->lblMsg->clear();
    setEnabled(true);
}

void FrmInportPlaceM::cmdClose_Click()
{
    close();
}

void RegisterPlaceImportForm()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmInportPlaceM"), [](QWidget* parent) { return new FrmInportPlaceM(parent); });
}
