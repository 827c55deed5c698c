/*
 * Ties the form name of each batch dialog to a function that creates it, so that code opening
 * windows by name needs no knowledge of the dialog classes. Registering builds no window; each
 * call of a factory makes a new dialog under the parent it is given.
 */
#include "batch/BatchWindows.h"

#include "batch/FrmBatch.h"
#include "batch/FrmBatchIdling.h"
#include "batch/FrmBatchNenpi.h"
#include "batch/FrmBatchAcDeCelerationMap.h"
#include "batch/FrmBatchQEZ.h"
#include "batch/FrmBatchTSRank.h"
#include "batch/FrmRptRealAndIdealSpeed.h"
#include "batch/FrmSupportBatch.h"
#include "coregui/WindowRegistry.h"

// Has to run before one of these names is asked for. The names are plain strings, so a misspelt
// one passes the compiler and shows only at run time.
void RegisterBatchForms()
{
    using WindowRegistry::RegisterFactory;
    RegisterFactory(QStringLiteral("frmBatch"), [](QWidget* parent) { return new FrmBatch(parent); });
    RegisterFactory(QStringLiteral("frmBatchQEZ"), [](QWidget* parent) { return new FrmBatchQEZ(parent); });
    RegisterFactory(QStringLiteral("frmBatchTSRank"), [](QWidget* parent) { return new FrmBatchTSRank(parent); });
    RegisterFactory(QStringLiteral("frmBatchNenpi"), [](QWidget* parent) { return new FrmBatchNenpi(parent); });
    RegisterFactory(QStringLiteral("frmBatchIdling"), [](QWidget* parent) { return new FrmBatchIdling(parent); });
    RegisterFactory(QStringLiteral("frmBatchAcDeCelerationMap"),
                    [](QWidget* parent) { return new FrmBatchAcDeCelerationMap(parent); });
    RegisterFactory(QStringLiteral("frmSupportBatch"), [](QWidget* parent) { return new FrmSupportBatch(parent); });
    RegisterFactory(QStringLiteral("frmRptRealAndIdealSpeed"),
                    [](QWidget* parent) { return new FrmRptRealAndIdealSpeed(parent); });
}
