#include "import/ImportWindows.h"

#include "core/WindowRegistry.h"
#include "import/FrmFlashData.h"

void RegisterImportWindowForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmFlashData"), [](QWidget* parent) -> QWidget* { return new FrmFlashData(parent); });
}
