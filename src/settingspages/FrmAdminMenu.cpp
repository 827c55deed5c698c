/*
 * Builds the administration tree and turns a click on a node into a page in the settings window.
 * Each tree item carries its key in Qt::UserRole, and that key links the node list, the lookup by
 * node() and the page chosen by PageForNode. A click and ViewConfig both end in NodeClick, which
 * closes what is open before it opens the new page.
 */
#include "settingspages/FrmAdminMenu.h"

#include "settingspages/FrmSettingMDI.h"
#include "ui_FrmAdminMenu.h"

#include "coregui/WindowRegistry.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

FrmAdminMenu::FrmAdminMenu(FrmSettingMDI* window, const AdminMenuFlags& flags)
    : QFrame(window), ui(std::make_unique<Ui::FrmAdminMenu>()), window_(window)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmAdminMenu"));
    // The selected node stays marked while the pages have the focus.
    QPalette p = ui->tvMenu->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    ui->tvMenu->setPalette(p);
    buildTree(flags);
    connect(ui->tvMenu, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { NodeClick(item); });
    WindowRegistry::Register(QStringLiteral("frmAdminMenu"), this);
}

FrmAdminMenu::~FrmAdminMenu() = default;

QTreeWidget* FrmAdminMenu::tvMenu() const
{
    return ui->tvMenu;
}

QString FrmAdminMenu::keyOf(const QTreeWidgetItem* node)
{
    // A null node gives an empty key, so NodeClick can pass currentItem() without a test.
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

QTreeWidgetItem* FrmAdminMenu::node(const QString& key) const
{
    for (QTreeWidgetItemIterator it(ui->tvMenu); *it; ++it) {
        if (keyOf(*it) == key)
            return *it;
    }
    return nullptr;
}

QStringList FrmAdminMenu::nodeKeys() const
{
    QStringList keys;
    for (QTreeWidgetItemIterator it(ui->tvMenu); *it; ++it)
        keys.append(keyOf(*it));
    return keys;
}

void FrmAdminMenu::buildTree(const AdminMenuFlags& flags)
{
    QTreeWidget* tree = ui->tvMenu;
    tree->clear();
    for (const AdminMenuNode& n : BuildAdminMenuNodes(flags)) {
        // The parent is looked up in the tree built so far, so the list has to name it before its
        // children; if it is not found, the node becomes a top node.
        QTreeWidgetItem* parent = n.ParentKey.isEmpty() ? nullptr : node(n.ParentKey);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, n.Caption);
        item->setData(0, Qt::UserRole, n.Key);
    }
    for (const QString& group : ExpandedAdminMenuGroups(flags)) {
        if (QTreeWidgetItem* g = node(group))
            g->setExpanded(true);
    }
    // The captions must fit: the drawn width, or wider when the font needs it.
    int widest = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int depth = (*it)->parent() ? 2 : 1;
        widest = qMax(widest, tree->fontMetrics().horizontalAdvance((*it)->text(0)) + depth * tree->indentation());
    }
    // For example, a child caption 150 wide with an indentation of 20 gives 190, and a frame of 1
    // brings it to 204. A caption 100 wide comes to 154 and, with no margins, gets the minimum of
    // 175.
    const int needed = widest + tree->frameWidth() * 2 + 12;
    const QMargins m = layout()->contentsMargins();
    setFixedWidth(qMax(175, needed + m.left() + m.right()));
}

void FrmAdminMenu::ViewConfig(int menuNumber)
{
    QTreeWidgetItem* item = node(ViewConfigKey(menuNumber));
    if (!item)
        return;
    // Called directly, since setCurrentItem emits no itemClicked, and before it, so NodeClick
    // still compares with the node selected until now.
    NodeClick(item);
    if (item->parent())
        item->parent()->setExpanded(true);
    ui->tvMenu->setCurrentItem(item);
}

void FrmAdminMenu::NodeClick(QTreeWidgetItem* item)
{
    const QString key = keyOf(item);
    if (key.isEmpty())
        return;
    // The tree selects the clicked node first: a click on the node whose page is showing
    // changes nothing.
    if (keyOf(ui->tvMenu->currentItem()) == key && window_->IsPageOpen(key))
        return;
    window_->CloseOpenPages();
    // For a node without a form, the open pages have been closed by now and no other is opened.
    const AdminMenuPage page = PageForNode(key);
    if (page.FormName.isEmpty())
        return;
    window_->OpenPage(page);
}
