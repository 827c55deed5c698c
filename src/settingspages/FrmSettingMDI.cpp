#include "settingspages/FrmSettingMDI.h"

#include "settingspages/FrmAdminMenu.h"
#include "ui_FrmSettingMDI.h"

#include "core/GlobalConfig.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>

namespace {
// The drawn size, 10575 x 8600 twips.
constexpr int kWidth = 705;
constexpr int kHeight = 573;
const QColor kAppWorkspace(171, 171, 171);

bool isOpen(const QString& formName)
{
    const QWidget* w = WindowRegistry::Find(formName);
    return w && !w->isHidden();
}
}

FrmSettingMDI::FrmSettingMDI(QWidget* owner) : FrmSettingMDI(owner, CurrentAdminMenuFlags()) {}

FrmSettingMDI::FrmSettingMDI(QWidget* owner, const AdminMenuFlags& flags)
    // With an owner it is the owner's dialog window: the window manager keeps it above the
    // disabled main window (a plain window gets no owner on X11) and leaves it out of the taskbar.
    : QWidget(owner, (owner ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::FrmSettingMDI>()), flags_(flags)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmSettingMDI"));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowRegistry::Register(QStringLiteral("frmSettingMDI"), this);
    // The main window stays disabled while this window is open; a click on it must not take
    // the keyboard away from here.
    KeepKeyboardFromOwner(this);
    load(flags);
}

FrmSettingMDI::~FrmSettingMDI() = default;

void FrmSettingMDI::load(const AdminMenuFlags& flags)
{
    QPalette p = ui->pageArea->palette();
    p.setColor(QPalette::Window, kAppWorkspace);
    ui->pageArea->setPalette(p);
    // A page keeps the room its layout needs: where the window cannot give it (a small screen),
    // the page scrolls instead of squeezing its texts and drawings.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setSizePolicy(ui->pageArea->sizePolicy());
    scroll_->viewport()->setPalette(p);
    scroll_->viewport()->setAutoFillBackground(true);
    ui->frameLayout->replaceWidget(ui->pageArea, scroll_);
    scroll_->setWidget(ui->pageArea);
    pages_ = new QStackedLayout(ui->pageArea);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->setStackingMode(QStackedLayout::StackAll);   // a page that stayed lies behind the new one

    menu_ = new FrmAdminMenu(this, flags);
    ui->frameLayout->insertWidget(0, menu_);

    // The drawn size unless the captions need more; the operator may enlarge it (a page that
    // needs more room than the screen gives scrolls), but not minimise or maximise it.
    const QSize hint = sizeHint();
    resize(qMax(kWidth, hint.width()), qMax(kHeight, hint.height()));
    PlaceCentred(this);
    operatorSize_ = fittedSize_ = size();

    menu_->ViewConfig(flags.GpsToolMode ? 52 : 1);
}

QList<QWidget*> FrmSettingMDI::openPages() const
{
    QList<QWidget*> list;
    for (int i = 0; i < pages_->count(); ++i) {
        QWidget* w = pages_->widget(i);
        if (w && !w->isHidden())
            list.append(w);
    }
    return list;
}

QWidget* FrmSettingMDI::currentPage() const
{
    QWidget* w = pages_->currentWidget();
    return w && !w->isHidden() ? w : nullptr;
}

bool FrmSettingMDI::IsPageOpen(const QString& key) const
{
    const QWidget* master = WindowRegistry::Find(QStringLiteral("frmMaster"));
    const int configType = master ? master->property("ConfigType").toInt() : 0;
    return ::IsPageOpen(key, isOpen, configType);
}

bool FrmSettingMDI::CloseOpenPages()
{
    bool all = true;
    for (QWidget* page : openPages()) {
        if (!page->close())
            all = false;   // a page that asks first may stay
    }
    return all;
}

QWidget* FrmSettingMDI::OpenPage(const AdminMenuPage& page)
{
    QWidget* w = WindowRegistry::Find(page.FormName);
    if (!w || w->isHidden()) {
        w = CreateSettingsPage(page.FormName, ui->pageArea, page.ConfigType);
        if (!w)
            return nullptr;   // not available: the page area stays empty
        w->setProperty("ConfigType", page.ConfigType);
        w->setAttribute(Qt::WA_DeleteOnClose);
        WindowRegistry::Register(page.FormName, w);
        pages_->addWidget(w);
        w->show();
    }
    pages_->setCurrentWidget(w);
    w->raise();
    fitPage(w);
    return w;
}

void FrmSettingMDI::fitPage(QWidget* page)
{
    // The window follows the page in hand: as large as the page needs to show without
    // scrolling, never smaller than the operator made it, and within the screen (there the page
    // scrolls). A size the window has that it was not given here is the operator's.
    if (size() != fittedSize_)
        operatorSize_ = size();
    layout()->activate();   // the page area's room, also before the window is first shown
    ui->pageArea->updateGeometry();
    if (QLayout* layout = page->layout())
        layout->activate();
    // What the page needs at least: a page whose lists would take any room does not fill the
    // screen. The room around the page (the tree, the margins) stays as it is.
    const QSize around = size() - scroll_->maximumViewportSize();
    const QSize need = page->minimumSizeHint().expandedTo(page->minimumSize()) + around;
    const QSize target = need.expandedTo(operatorSize_);
    if (target != size()) {
        resize(target);
        PlaceWindow(this, isVisible() ? frameGeometry().topLeft() : pos());
    }
    fittedSize_ = size();
}

void FrmSettingMDI::closeEvent(QCloseEvent* event)
{
    if (!CloseOpenPages()) {
        event->ignore();
        return;
    }
    WindowRegistry::Unregister(QStringLiteral("frmAdminMenu"));
    WindowRegistry::Unregister(QStringLiteral("frmSettingMDI"));
    if (!flags_.GpsToolMode) {
        if (QWidget* main = WindowRegistry::Find(QStringLiteral("MainScreen"))) {
            main->setEnabled(true);
            main->raise();
            main->activateWindow();
            main->setFocus();
        }
    }
    event->accept();
}

FrmSettingMDI* OpenGpsToolMode()
{
    auto* window = new FrmSettingMDI(nullptr);
    TheConfig().MainWindowHandle = static_cast<qintptr>(window->winId());
    window->show();
    return window;
}
