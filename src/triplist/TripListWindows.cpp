/*
 * Links form names to factories that build the trip forms, so callers can open a form by its name.
 * Registration must come before the first opening by name, and each name must match the string the
 * opener passes.
 */
#include "triplist/TripListWindows.h"

#include "coregui/WindowRegistry.h"
#include "settings/AdminMenuNodes.h"
#include "triplist/FrmAccFlow.h"
#include "triplist/FrmCallConfig.h"
#include "triplist/FrmCallList.h"
#include "triplist/FrmConsumpFuel.h"
#include "triplist/FrmDataRepair.h"
#include "triplist/FrmDeliveryResults.h"
#include "triplist/FrmHighwayDistance.h"
#include "triplist/FrmRollCall.h"

void RegisterTripListForms()
{
    using WindowRegistry::RegisterFactory;
    // The lambdas capture nothing and only run when the registry calls them: no form is built
    // during registration, and each call makes a new one under the parent it is given.
    RegisterFactory(QStringLiteral("frmDeliveryResults"), [](QWidget* parent) { return new FrmDeliveryResults(parent); });
    RegisterFactory(QStringLiteral("frmHighwayDistance"), [](QWidget* parent) { return new FrmHighwayDistance(parent); });
    RegisterFactory(QStringLiteral("frmConsumpFuel"), [](QWidget* parent) { return new FrmConsumpFuel(parent); });
    RegisterFactory(QStringLiteral("frmAccFlow"), [](QWidget* parent) { return new FrmAccFlow(parent); });
    RegisterFactory(QStringLiteral("frmDataRepair"), [](QWidget* parent) { return new FrmDataRepair(parent); });
    RegisterFactory(QStringLiteral("frmCallList"), [](QWidget* parent) { return new FrmCallList(parent); });
    RegisterFactory(QStringLiteral("frmRollCall"), [](QWidget* parent) { return new FrmRollCall(parent); });
    // The settings tree's node "点呼".
    RegisterSettingsPage(QStringLiteral("frmCallConfig"), [](QWidget* parent, int) -> QWidget* { return new FrmCallConfig(parent); });
}
