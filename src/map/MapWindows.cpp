#include "map/MapWindows.h"

#include "core/RouteMapInterface.h"
#include "core/WindowRegistry.h"
#include "map/FrmDataMap.h"
#include "map/FrmSelectMap.h"

void RegisterMapWindowForms()
{
    WindowRegistry::RegisterFactory(RouteMapFormName(), [](QWidget* parent) { return new FrmDataMap(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmSelectMap"), [](QWidget* parent) { return new FrmSelectMap(parent); });
}
