/*
 * Keeps one process-wide table of windows and form factories under lower-cased names, with a
 * separate list for the order of registration. Register, Unregister and the handler for a
 * destroyed window remove entries through the same helper, so the map and the order list change
 * together. Load first looks for a live window and turns to a factory only when there is none.
 */
#include "WindowRegistry.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace {

struct Registry {
    QStringList order;
    QHash<QString, QPointer<QWidget>> windows;
    QHash<QString, WindowRegistry::Factory> factories;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Form names are compared without case, as the system's form names are.
QString keyOf(const QString& name)
{
    return name.toLower();
}

void drop(const QString& key)
{
    Registry& r = registry();
    r.windows.remove(key);
    r.order.removeAll(key);
}

} // namespace

namespace WindowRegistry {

void Register(const QString& formName, QWidget* window)
{
    if (!window)
        return;
    const QString key = keyOf(formName);
    // Dropping first moves a name registered again to the end of the order and keeps it from
    // standing there twice.
    drop(key);
    Registry& r = registry();
    r.windows.insert(key, window);
    r.order.append(key);
    QObject::connect(window, &QObject::destroyed, [key, guard = QPointer<QWidget>(window)](QObject*) {
        // Only forget the entry if it still belongs to this window.
        auto it = registry().windows.find(key);
        // A QPointer to the dying window already reads null here, so a null entry is its own. A
        // live entry under the same key belongs to a later window and stays.
        if (it != registry().windows.end() && (it->isNull() || it->data() == guard.data()))
            drop(key);
    });
}

void Unregister(const QString& formName)
{
    drop(keyOf(formName));
}

QWidget* Find(const QString& formName)
{
    auto it = registry().windows.constFind(keyOf(formName));
    if (it == registry().windows.constEnd())
        return nullptr;
    return it->data();
}

QStringList LoadedNames()
{
    QStringList names;
    for (const QString& key : registry().order) {
        if (QWidget* w = Find(key))
            names << (w->objectName().isEmpty() ? key : w->objectName());
    }
    return names;
}

void RegisterFactory(const QString& formName, Factory factory)
{
    registry().factories.insert(keyOf(formName), std::move(factory));
}

QWidget* Load(const QString& formName, QWidget* parent)
{
    if (QWidget* w = Find(formName))
        return w;
    auto it = registry().factories.constFind(keyOf(formName));
    if (it == registry().factories.constEnd() || !*it)
        return nullptr;
    QWidget* w = (*it)(parent);
    // The form may have registered itself while the factory built it; only one that did not is
    // registered here.
    if (w && !Find(formName))
        Register(formName, w);
    return w;
}

void Reset()
{
    Registry& r = registry();
    r.order.clear();
    r.windows.clear();
    r.factories.clear();
}

} // namespace WindowRegistry
