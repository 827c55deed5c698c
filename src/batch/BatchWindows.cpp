#include "batch/BatchWindows.h"

#include "batch/FrmBatch.h"
#include "core/WindowRegistry.h"

void RegisterBatchForms()
{
    using WindowRegistry::RegisterFactory;
    RegisterFactory(QStringLiteral("frmBatch"), [](QWidget* parent) { return new FrmBatch(parent); });
}
