/*
 * Gives the window registry one factory for each map form; each call builds a new form under the
 * parent passed in.
 */
#include "map/MapWindows.h"

#include "coregui/RouteMapInterface.h"
#include "coregui/WindowRegistry.h"
#include "map/FrmDataMap.h"
#include "map/FrmSelectMap.h"

void RegisterMapWindowForms()
{
    WindowRegistry::RegisterFactory(RouteMapFormName(), [](QWidget* parent) { return new FrmDataMap(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmSelectMap"), [](QWidget* parent) { return new FrmSelectMap(parent); });
}
