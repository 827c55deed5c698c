#pragma once
// Loaded windows by their form name ("MainScreen", "DataOpen", "frmSettingMDI", ...), so that
// windows and the libraries below them reach each other without including one another.
// A window registers itself when it loads and is forgotten when it is destroyed.
// Window libraries also register how a form is created, so that a caller can load a form of a
// later library by name; the program registers those factories once at start-up (static
// initialisers in static libraries are not reliably linked).
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace WindowRegistry {

// Remembers a loaded window under its form name; a second window of the same name replaces
// the first. The entry goes away by itself when the window is destroyed.
void Register(const QString& formName, QWidget* window);
// Forgets the window of that name (when the form is unloaded but kept alive).
void Unregister(const QString& formName);
// The loaded window of that name, or nullptr.
QWidget* Find(const QString& formName);
template <class T>
T* FindAs(const QString& formName)
{
    return dynamic_cast<T*>(Find(formName));
}
// Names of the loaded windows, in the order they were registered.
QStringList LoadedNames();

using Factory = std::function<QWidget*(QWidget* parent)>;
// How a form is created. A later registration for the same name replaces the earlier one.
void RegisterFactory(const QString& formName, Factory factory);
// The loaded window of that name, or a new one from its factory (registered under the name);
// nullptr when the form is neither loaded nor known.
QWidget* Load(const QString& formName, QWidget* parent = nullptr);

// For tests: forgets every window and factory.
void Reset();

} // namespace WindowRegistry
