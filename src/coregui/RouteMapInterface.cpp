/*
 * Finds the route map window by its form name, casts it to RouteMapInterface, and supplies the
 * toolbar's key list.
 */
#include "coregui/RouteMapInterface.h"

#include "coregui/WindowRegistry.h"

QString RouteMapFormName()
{
    return QStringLiteral("frmDataMap");
}

QWidget* RouteMapWindow()
{
    return WindowRegistry::Find(RouteMapFormName());
}

RouteMapInterface* AsRouteMap(QWidget* window)
{
    // Gives null for a null window and for one that does not implement the interface, so
    // LoadedRouteMap passes its lookup straight in.
    return dynamic_cast<RouteMapInterface*>(window);
}

RouteMapInterface* LoadedRouteMap()
{
    return AsRouteMap(RouteMapWindow());
}

const QStringList& RouteMapToolbarKeys()
{
    // Built on the first call and kept until the program exits, so returning a reference is valid.
    static const QStringList keys = {
        QStringLiteral("tbScroll0"),    QStringLiteral("tbScroll1"),     QStringLiteral("tbAll"),
        QStringLiteral("tbRotate"),     QStringLiteral("tbLocus"),       QStringLiteral("tbLocusSpan"),
        QStringLiteral("tbMstPlace"),   QStringLiteral("tbEventPlace"),  QStringLiteral("tbAlertPlace"),
        QStringLiteral("tbAcdc"),       QStringLiteral("tbKairi"),       QStringLiteral("tbTeisi"),
        QStringLiteral("tbTraceStart"), QStringLiteral("tbTraceStop"),   QStringLiteral("tbTraceSpan"),
        QStringLiteral("tbDataOpen"),   QStringLiteral("tbReport"),      QStringLiteral("dbPlace")};
    return keys;
}
