#include "mainwindow/CompactView.h"

#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "mainwindow/FrmSepDisp.h"
#include "mainwindow/FrmSepSectDisp.h"
#include "mainwindow/FrmZoom.h"

#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <algorithm>
#include <vector>
#include <exception>

namespace {

// The compact window keeps this far (400 twips) above the bottom of the screen.
constexpr int kBottomGap = 27;

const QString kZoom = QStringLiteral("frmZoom");
const QString kSepDisp = QStringLiteral("frmSepDisp");
const QString kSepSectDisp = QStringLiteral("frmSepSectDisp");
const QString kLegend = QStringLiteral("frmColorSample");
// Properties of the main window holding its normal view's outer size and size limits.
constexpr const char* kNormalSize = "zzCompactNormalSize";
constexpr const char* kNormalMinimum = "zzCompactNormalMinimum";
constexpr const char* kNormalMaximum = "zzCompactNormalMaximum";

QWidget* Part(QWidget* main, const char* name)
{
    return main->findChild<QWidget*>(QLatin1String(name));
}

int HeightOf(QWidget* w)
{
    return w ? w->height() : 0;
}

// The main window's central rows that the compact view hides, each with the spacing it takes.
int HiddenRowsHeight(QWidget* main)
{
    int h = HeightOf(Part(main, "Toolbar1")) + HeightOf(Part(main, "StatusBar1"));
    auto* window = qobject_cast<QMainWindow*>(main);
    QLayout* rows = window && window->centralWidget() ? window->centralWidget()->layout() : nullptr;
    const int spacing = rows ? std::max(0, rows->spacing()) : 0;
    for (const char* name : {"Frame1", "frPointData"})
        if (QWidget* w = Part(main, name))
            h += w->height() + spacing;
    return h;
}

// Outer width minus the width the central rows are laid out in.
int SideMargin(QWidget* main)
{
    auto* window = qobject_cast<QMainWindow*>(main);
    QWidget* central = window ? window->centralWidget() : nullptr;
    if (!central)
        return main->frameGeometry().width() - main->width();
    int inner = central->width();
    if (QLayout* rows = central->layout()) {
        const QMargins m = rows->contentsMargins();
        inner -= m.left() + m.right();
    }
    return main->frameGeometry().width() - inner;
}

void Unload(const QString& name)
{
    QWidget* w = WindowRegistry::Find(name);
    if (!w)
        return;
    WindowRegistry::Unregister(name);
    w->hide();
    w->deleteLater();
}

template <class T>
T* LoadShown(const QString& name, QWidget* main)
{
    QWidget* w = WindowRegistry::Find(name);
    if (!w)
        w = new T(main);
    w->show();
    return dynamic_cast<T*>(w);
}

} // namespace

QRect CompactSwitchGeometry(bool entering, const CompactSwitchInput& in)
{
    const QRect& s = in.Screen;
    const int w = in.Window.width();
    const int h = in.Window.height();
    int top, width, height;
    if (entering) {
        top = s.top() + s.height() - h - kBottomGap;
        width = in.ChartFrameWidth + in.SideMargin;
        height = h - in.HiddenHeight;
    } else {
        top = s.top() + (s.height() - h) / 2;
        width = in.ReadoutWidth + in.SideMargin;
        height = h + in.HiddenHeight;
        if (in.NormalWindow.isValid()) {
            width = in.NormalWindow.width();
            height = in.NormalWindow.height();
        }
    }
    top = std::min(top, s.top() + s.height() - height);
    const int left = s.left() + (s.width() - w) / 2;
    return QRect(std::max(left, s.left()), std::max(top, s.top()), width, height);
}

std::optional<SideBySideLefts> BesideLegend(const QRect& screen, const QRect& main, const QRect& legend)
{
    if (!main.intersects(legend))
        return SideBySideLefts{main.left(), legend.left()};
    const int needed = main.width() + legend.width();
    if (needed > screen.width())
        return std::nullopt;
    const int lastStart = screen.left() + screen.width() - needed;
    if (legend.center().x() >= main.center().x()) {
        const int left = std::clamp(main.left(), screen.left(), lastStart);
        return SideBySideLefts{left, left + main.width()};
    }
    const int left = std::clamp(main.left() - legend.width(), screen.left(), lastStart);
    return SideBySideLefts{left + legend.width(), left};
}

int SepDispLeft(const QRect& screen, const QRect& main, int ownWidth)
{
    return main.left() - screen.left() >= ownWidth ? main.left() - ownWidth : screen.left();
}

int SepSectDispLeft(const QRect& screen, const QRect& main, int ownWidth)
{
    const int room = screen.left() + screen.width() - (main.left() + main.width());
    return room >= ownWidth ? main.left() + main.width() : screen.left() + screen.width() - ownWidth;
}

QPoint ZoomTopLeft(const QRect& screen, const QRect& main, const QRect& section, const QSize& own, const QRect& legend)
{
    const int screenBottom = screen.top() + screen.height();
    const int right = std::min(main.left() + main.width(), screen.left() + screen.width());
    const int left = std::max(screen.left(), right - own.width());
    const auto clear = [&](const QPoint& at) { return legend.isEmpty() || !QRect(at, own).intersects(legend); };
    // Along the main window's top or bottom edge: flush right, else beside the legend where it
    // would be covered (the window stays on top of it), still over the main window's width.
    const auto along = [&](int top) -> std::optional<QPoint> {
        if (clear(QPoint(left, top)))
            return QPoint(left, top);
        const int first = std::max(screen.left(), main.left());
        for (const int x : {legend.left() - own.width(), legend.left() + legend.width()})
            if (x >= first && x + own.width() <= right && clear(QPoint(x, top)))
                return QPoint(x, top);
        return std::nullopt;
    };
    std::vector<QPoint> fits;
    std::optional<QPoint> found;
    if (main.top() - screen.top() >= own.height()) {
        fits.emplace_back(left, main.top() - own.height());
        found = along(main.top() - own.height());
    }
    if (!found && screenBottom - (main.top() + main.height()) >= own.height()) {
        fits.emplace_back(left, main.top() + main.height());
        found = along(main.top() + main.height());
    }
    if (!found && !section.isEmpty() && screenBottom - (section.top() + section.height()) >= own.height()) {
        fits.emplace_back(std::max(screen.left(), section.left() + section.width() - own.width()), section.top() + section.height());
        if (clear(fits.back()))
            found = fits.back();
    }
    if (!found) {
        fits.emplace_back(screen.left() + screen.width() - own.width(), screen.top());
        if (clear(fits.back()))
            found = fits.back();
    }
    // Where every place covers the legend, the first that has room.
    return found ? *found : fits.front();
}

namespace CompactView {

void Toggle(QWidget* main, bool& compactView)
{
    if (!main)
        return;
    try {
        // Measured before the window moves.
        const bool entering = !compactView;
        CompactSwitchInput in;
        const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
        in.Screen = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        in.Window = main->frameGeometry().size();
        in.HiddenHeight = HiddenRowsHeight(main);
        in.SideMargin = SideMargin(main);
        in.ChartFrameWidth = Part(main, "Frame5") ? Part(main, "Frame5")->width() : main->width();
        in.ReadoutWidth = Part(main, "frPointData") ? Part(main, "frPointData")->width() : main->width();
        const QSize frame = main->frameGeometry().size() - main->size();
        if (entering) {
            // The size and size limits of the normal view, given back when it returns.
            main->setProperty(kNormalSize, main->frameGeometry().size());
            main->setProperty(kNormalMinimum, main->minimumSize());
            main->setProperty(kNormalMaximum, main->maximumSize());
        } else {
            in.NormalWindow = main->property(kNormalSize).toSize();
        }
        QWidget* legend = WindowRegistry::Find(kLegend);
        if (legend && !legend->isVisible())
            legend = nullptr;
        const QRect legendFrame = legend && !entering ? legend->frameGeometry() : QRect();

        main->hide();
        if (auto* entry = main->findChild<QAction*>(QStringLiteral("menMin2")))
            entry->setText(entering ? QStringLiteral("通常表示") : QStringLiteral("縮小表示"));

        for (const char* name : {"Toolbar1", "Frame1", "frPointData", "frSectionData", "StatusBar1"})
            if (QWidget* w = Part(main, name))
                w->setVisible(!entering);
        if (!entering) {
            Unload(kZoom);
            Unload(kSepDisp);
            Unload(kSepSectDisp);
        }
        // The layouts give up the hidden rows' minimum sizes before the window shrinks.
        if (auto* window = qobject_cast<QMainWindow*>(main); window && window->centralWidget() &&
            window->centralWidget()->layout())
            window->centralWidget()->layout()->activate();
        if (main->layout())
            main->layout()->activate();

        QRect r = CompactSwitchGeometry(entering, in);
        // The normal window grows back over the place where the legend stood beside the compact
        // one: the two go side by side, or, on a screen too narrow for that, the legend goes back
        // beside the chart as when it opened.
        std::optional<SideBySideLefts> lefts;
        if (legend && !entering) {
            lefts = BesideLegend(in.Screen, r, legendFrame);
            if (lefts)
                r.moveLeft(lefts->Main);
        }
        // The normal view's size limits (a fixed window, or the design size as the least) would
        // keep the window from shrinking: the compact window is held at its own size instead,
        // and the normal view's limits come back with it.
        const QSize client = r.size() - frame;
        const QSize minimum = main->property(kNormalMinimum).toSize();
        const QSize maximum = main->property(kNormalMaximum).toSize();
        const bool fixed = minimum.isValid() && minimum == maximum;
        main->setMinimumSize(0, 0);
        main->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        main->resize(client);
        if (entering && fixed) {
            main->setFixedSize(client);
        } else if (!entering && minimum.isValid()) {
            main->setMinimumSize(minimum.boundedTo(client));
            main->setMaximumSize(maximum.expandedTo(client));
        }
        main->move(r.topLeft());
        compactView = entering;
        main->show();
        if (legend && lefts)
            PlaceWindow(legend, QPoint(lefts->Legend, legendFrame.top()));
        else if (legend && !entering)
            PlaceBeside(legend, Part(main, "Frame5"));
        if (entering) {
            // The return window last: it finds its place beside the others.
            LoadShown<FrmSepDisp>(kSepDisp, main);
            LoadShown<FrmSepSectDisp>(kSepSectDisp, main)->DispData();
            LoadShown<FrmZoom>(kZoom, main);
        }
        // An open legend stays in sight over the windows the switch showed again.
        if (legend)
            legend->raise();
    } catch (const std::exception&) {
    }
    main->show();
}

void ShowSatellites(bool show)
{
    for (const QString& name : {kZoom, kSepDisp, kSepSectDisp})
        if (QWidget* w = WindowRegistry::Find(name))
            w->setVisible(show);
}

void Recolor()
{
    if (auto* w = WindowRegistry::FindAs<FrmSepDisp>(kSepDisp))
        w->ColoringForm();
    if (auto* w = WindowRegistry::FindAs<FrmSepSectDisp>(kSepSectDisp))
        w->ColoringForm();
}

void DispReadouts()
{
    if (auto* w = WindowRegistry::FindAs<FrmSepDisp>(kSepDisp))
        w->DispData();
}

void ClearReadouts()
{
    if (auto* w = WindowRegistry::FindAs<FrmSepDisp>(kSepDisp))
        w->Clear();
}

void DispSection()
{
    if (auto* w = WindowRegistry::FindAs<FrmSepSectDisp>(kSepSectDisp))
        w->DispData();
}

void ClearSection()
{
    if (auto* w = WindowRegistry::FindAs<FrmSepSectDisp>(kSepSectDisp))
        w->Clear();
}

} // namespace CompactView
