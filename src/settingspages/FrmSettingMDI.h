#pragma once
// The settings window: the administration tree at the left, one settings page at a time
// to its right. Opened by the main window (which stays disabled until it closes) or, in
// GPS-tool mode, as the program's only window on the logger unit's page.
#include "settings/AdminMenuNodes.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class FrmAdminMenu;
class QScrollArea;
class QStackedLayout;
namespace Ui {
class FrmSettingMDI;
}

class FrmSettingMDI : public QWidget {
    Q_OBJECT
public:
    // `owner`: the main window, or nullptr in GPS-tool mode. The flags default to the
    // running program's.
    explicit FrmSettingMDI(QWidget* owner = nullptr);
    FrmSettingMDI(QWidget* owner, const AdminMenuFlags& flags);
    ~FrmSettingMDI() override;

    FrmAdminMenu* adminMenu() const { return menu_; }
    // The pages in the page area (normally at most one).
    QList<QWidget*> openPages() const;
    // The page shown in front, or nullptr when the page area is empty.
    QWidget* currentPage() const;

    // For the tree: whether a click on `key` would only show the page that is showing.
    bool IsPageOpen(const QString& key) const;
    // Closes every page; false when one refused to close.
    bool CloseOpenPages();
    // Creates the page unless it is open, and brings it to the front. nullptr when the
    // page is not available.
    QWidget* OpenPage(const AdminMenuPage& page);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load(const AdminMenuFlags& flags);
    // Sizes the window, within the screen, to show the page without scrolling, but not below
    // the size the operator set.
    void fitPage(QWidget* page);

    std::unique_ptr<Ui::FrmSettingMDI> ui;
    AdminMenuFlags flags_;
    FrmAdminMenu* menu_ = nullptr;
    QScrollArea* scroll_ = nullptr;   // holds the page area
    QStackedLayout* pages_ = nullptr;
    QSize operatorSize_;   // the size the operator set, or the drawn size
    QSize fittedSize_;     // the size fitPage left, to tell the operator's resizing from its own
};

// Starts GPS-tool mode's only window: the settings window on the logger unit's page,
// without an owner, recorded as the program's main window. The program ends when it closes.
FrmSettingMDI* OpenGpsToolMode();
