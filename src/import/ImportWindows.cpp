/*
 * Gives the window registry a factory for each of three form names, so the import windows can be
 * created by name, each with the parent handed to its factory.
 */
#include "import/ImportWindows.h"

#include "coregui/WindowRegistry.h"
#include "import/FrmFlashData.h"
#include "import/FrmFNaviData.h"
#include "import/FrmIOData.h"

void RegisterImportWindowForms()
{
    WindowRegistry::RegisterFactory(QStringLiteral("frmFlashData"), [](QWidget* parent) -> QWidget* { return new FrmFlashData(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmFNaviData"), [](QWidget* parent) -> QWidget* { return new FrmFNaviData(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmIOData"), [](QWidget* parent) -> QWidget* { return new FrmIOData(parent); });
}
