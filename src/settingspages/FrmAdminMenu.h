#pragma once
// The administration tree at the left of the settings window: one node per page, the
// nodes chosen by the program's model.
#include "settings/AdminMenuNodes.h"

#include <QFrame>
#include <memory>

class FrmSettingMDI;
class QTreeWidget;
class QTreeWidgetItem;
namespace Ui {
class FrmAdminMenu;
}

class FrmAdminMenu : public QFrame {
    Q_OBJECT
public:
    FrmAdminMenu(FrmSettingMDI* window, const AdminMenuFlags& flags);
    ~FrmAdminMenu() override;

    // Opens the page of node number `menuNumber` and selects the node (1 to 7: a top
    // node, otherwise a child); a number without a node opens and selects nothing.
    void ViewConfig(int menuNumber);
    // What a click on the node does.
    void NodeClick(QTreeWidgetItem* node);

    QTreeWidget* tvMenu() const;
    QTreeWidgetItem* node(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* node);
    QStringList nodeKeys() const;

private:
    void buildTree(const AdminMenuFlags& flags);

    std::unique_ptr<Ui::FrmAdminMenu> ui;
    FrmSettingMDI* window_;
};
