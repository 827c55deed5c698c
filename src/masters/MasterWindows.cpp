/*
 * Registers a factory that builds the master page, setting its object name and ConfigType before
 * FormLoad runs with them in place.
 */
#include "masters/MasterWindows.h"

#include "masters/FrmMaster.h"
#include "settings/AdminMenuNodes.h"

void RegisterMasterPages()
{
    RegisterSettingsPage(QStringLiteral("frmMaster"), [](QWidget* parent, int configType) -> QWidget* {
        auto* page = new FrmMaster(parent);
        page->setObjectName(QStringLiteral("frmMaster"));
        page->setConfigType(configType);
        page->FormLoad();
        return page;
    });
}
