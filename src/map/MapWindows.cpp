#include "map/MapWindows.h"

#include "core/RouteMapInterface.h"
#include "core/WindowRegistry.h"
#include "map/FrmDataMap.h"

void RegisterMapWindowForms()
{
    WindowRegistry::RegisterFactory(RouteMapFormName(), [](QWidget* parent) { return new FrmDataMap(parent); });
}
