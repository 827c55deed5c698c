#pragma once
// What the administration tree of the settings window holds: its nodes for the running
// model, the page each node opens, and when a click on a node would only show the page
// that is already showing. Plain data, so that the rules are testable without a window.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

struct AdminMenuFlags {
    bool GpsToolMode = false;
    int SystemModel = 0;          // 1: the GPS-logger database model
    int BBMode = 0;               // business motorcycles: 0 none
    bool UseTemporarilyStop = false;
    bool HasTenko = false;        // the roll-call tables exist
};
// The flags of the running program.
AdminMenuFlags CurrentAdminMenuFlags();

struct AdminMenuNode {
    QString Key;        // "52Menu", "52Child", ...
    QString Caption;
    QString ParentKey;  // empty at the top level
};

// The nodes in the order they are added (and shown).
QList<AdminMenuNode> BuildAdminMenuNodes(const AdminMenuFlags& flags);
// The groups shown expanded.
QStringList ExpandedAdminMenuGroups(const AdminMenuFlags& flags);
// "1Menu" .. "7Menu" for 1 to 7, otherwise number + "Child".
QString ViewConfigKey(int menuNumber);

struct AdminMenuPage {
    QString FormName;     // empty: the key opens nothing
    int ConfigType = 0;   // the master page's master (84 to 89); 0 for every other page
};
AdminMenuPage PageForNode(const QString& key);

// Whether a click on `key` would only show what is showing. `isLoaded` answers whether
// the page of a form name is open; `openConfigType` gives the open master page's master.
bool IsPageOpen(const QString& key, const std::function<bool(const QString& formName)>& isLoaded,
                int openConfigType);

// How the pages are created. Each page library registers its pages by form name at
// start-up; a node whose page is not registered opens nothing.
using SettingsPageFactory = std::function<QWidget*(QWidget* parent, int configType)>;
void RegisterSettingsPage(const QString& formName, SettingsPageFactory factory);
bool HasSettingsPage(const QString& formName);
QWidget* CreateSettingsPage(const QString& formName, QWidget* parent, int configType);
// For tests: forgets every registered page.
void ResetSettingsPages();
