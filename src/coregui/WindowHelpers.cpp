#include "coregui/WindowHelpers.h"

#include "core/DialogService.h"
#include "core/SettingsStore.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QResizeEvent>
#include <QScreen>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <optional>

void SetRoundRegion(QWidget* form, bool enabled, int corner)
{
    if (!form || !enabled)
        return;
    // The mask covers the widget itself; the windows that ask for one have no frame of their own.
    const QSize size = form->size();
    if (size.isEmpty())
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), corner / 2.0, corner / 2.0);
    form->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void AnimateTrayZoom(QWidget*, bool) {}

void SetWindowAlpha(QWidget* window, int alpha, bool on)
{
    if (!window)
        return;
    window->setWindowOpacity(on ? qBound(0, alpha, 255) / 255.0 : 1.0);
}

void FixWindowFrame(QWidget* window)
{
    if (!window)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    window->setFixedSize(window->size());
    if (visible)
        window->show();   // changing the flags hides a shown window
}

QRect AvailableScreenArea(const QWidget* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

namespace {

// The frame the window manager has drawn around the window, known only once it has framed the
// shown window; none until then (and none at all without a window manager).
QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The frame size the window will have: a window not yet shown first takes the size that
// showing it would give it (its layout's), and a frame not yet known counts as none.
QSize FrameSize(QWidget* window)
{
    if (!window->isVisible()) {
        window->ensurePolished();
        if (QLayout* layout = window->layout())
            layout->activate();
        if (!window->testAttribute(Qt::WA_Resized))
            window->adjustSize();
    }
    return window->frameGeometry().size().expandedTo(window->size());
}

int Clamp(int start, int length, int areaStart, int areaLength)
{
    // Past the far edge first, so that a window larger than the area keeps its near edge in.
    start = qMin(start, areaStart + areaLength - length);
    return qMax(start, areaStart);
}

// A window whose frame is larger than the area is made smaller, as far as its minimum size lets
// it, so that the whole of it can be inside.
void FitInside(QWidget* window, const QRect& area)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QMargins m = FrameMargins(window);
    const QSize room(area.width() - m.left() - m.right(), area.height() - m.top() - m.bottom());
    const QSize size = window->size();
    if (size.width() <= room.width() && size.height() <= room.height())
        return;
    const QSize fitted = size.boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != size)
        window->resize(fitted);
}

void MoveInside(QWidget* window, QPoint topLeft, bool always)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect area = AvailableScreenArea(window);
    FrameSize(window);   // a window not yet shown takes its size first
    FitInside(window, area);
    const QSize size = FrameSize(window);
    const QPoint inside(Clamp(topLeft.x(), size.width(), area.left(), area.width()),
                        Clamp(topLeft.y(), size.height(), area.top(), area.height()));
    if (always || inside != window->pos())
        window->move(inside);
}

// Keeps one window inside the available area by its frame. The frame is known only after the
// window is shown, once the window manager has framed it (and a manager may first put a new
// window where it likes): so the window is checked as it is shown and again whenever the frame
// it has differs from the one last checked with. A place the program asked for holds until the
// window has been placed with its frame known, or until it is hidden; after that a window stays
// where it is, pulled back inside only.
class KeepInside : public QObject {
public:
    explicit KeepInside(QWidget* window) : QObject(window), window_(window)
    {
        window->setProperty("zzKeeper", QVariant::fromValue(static_cast<QObject*>(this)));
        window->installEventFilter(this);
        watchHandle();
    }

    void want(QPoint topLeft) { wanted_ = topLeft; }

    void check()
    {
        margins_ = FrameMargins(window_);
        MoveInside(window_, wanted_.value_or(window_->pos()), wanted_.has_value());
        if (!margins_.isNull())
            wanted_.reset();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::Show) {
                watchHandle();
                check();
            } else if (event->type() == QEvent::Hide) {
                wanted_.reset();
            }
        } else if (watched == handle_ && window_->isVisible()) {
            const QEvent::Type t = event->type();
            // A window manager may still move the window after it framed it (gravity of a window
            // placed while being mapped): a frame that lands outside is pulled back too.
            if (t == QEvent::Expose || t == QEvent::Move || t == QEvent::Resize) {
                if (frameWantsCheck())
                    check();
                else if (!lookPending_) {
                    // The widget takes a move of the window manager's only after this filter:
                    // looked at again once it has, so that a frame moved outside is seen.
                    lookPending_ = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            lookPending_ = false;
                            if (window_->isVisible() && frameWantsCheck())
                                check();
                        },
                        Qt::QueuedConnection);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The frame differs from the one last checked with, or lies outside the available area.
    bool frameWantsCheck() const
    {
        return FrameMargins(window_) != margins_ || !AvailableScreenArea(window_).contains(window_->frameGeometry());
    }

    // The window's native side reports what the window manager does; it exists once shown.
    void watchHandle()
    {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == handle_)
            return;
        if (handle_)
            handle_->removeEventFilter(this);
        handle_ = handle;
        handle_->installEventFilter(this);
    }

    QWidget* window_;
    QPointer<QWindow> handle_;
    QMargins margins_;
    std::optional<QPoint> wanted_;
    bool lookPending_ = false;
};

KeepInside* KeeperOf(QWidget* window)
{
    if (auto* keeper = window->property("zzKeeper").value<QObject*>())
        return static_cast<KeepInside*>(keeper);
    return new KeepInside(window);
}

// The windows a window manager frames and places: not menus, tooltips or drop-down lists.
bool IsPlacedWindow(const QWidget* w)
{
    if (!w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen)
        || (w->windowFlags() & Qt::X11BypassWindowManagerHint))
        return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

// Gives a disabled owner's activation back to the window that belongs to it.
class OwnerActivationRelay : public QObject {
public:
    OwnerActivationRelay(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner)
    {
        owner->installEventFilter(this);
    }
    ~OwnerActivationRelay() override
    {
        if (owner_)
            owner_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == owner_ && event->type() == QEvent::WindowActivate && window_ && window_->isVisible()
            && !owner_->isEnabled()) {
            // After the activation has run its course: asked for within it, the desktop's focus
            // change is still being delivered.
            QPointer<QWidget> w = window_;
            QMetaObject::invokeMethod(
                window_,
                [w] {
                    if (w && w->isVisible()) {
                        w->raise();
                        w->activateWindow();
                    }
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
};

// Gives every window the program shows its keeper, as it is shown for the first time.
class KeepAllInside : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (IsPlacedWindow(w) && !w->property("zzKeeper").value<QObject*>())
                KeeperOf(w)->check();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void PlaceWindow(QWidget* window, QPoint topLeft)
{
    if (!window)
        return;
    KeepInside* keeper = KeeperOf(window);
    keeper->want(topLeft);
    keeper->check();
}

void KeepWindowsOnScreen()
{
    static QPointer<KeepAllInside> installed;
    if (!installed && QCoreApplication::instance()) {
        installed = new KeepAllInside(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }
}

void KeepKeyboardFromOwner(QWidget* window)
{
    QWidget* owner = window && window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && owner != window)
        new OwnerActivationRelay(window, owner);
}

void PlaceBeside(QWidget* window, const QWidget* anchor)
{
    if (!window || !anchor)
        return;
    const QRect area = AvailableScreenArea(anchor->window());
    const QRect owner = anchor->window()->frameGeometry();
    const QRect part(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const int width = FrameSize(window).width();
    int left = part.left() + part.width() - width;
    if (area.left() + area.width() - (owner.left() + owner.width()) >= width)
        left = owner.left() + owner.width();
    else if (owner.left() - area.left() >= width)
        left = owner.left() - width;
    PlaceWindow(window, QPoint(left, part.top()));
}

void PlaceTopRight(QWidget* window)
{
    if (!window)
        return;
    const QRect area = AvailableScreenArea(window);
    PlaceWindow(window, QPoint(area.left() + area.width() - FrameSize(window).width(), area.top()));
}

void PlaceCentred(QWidget* window, const QWidget* over)
{
    if (!window)
        return;
    const QRect around = over ? over->frameGeometry() : AvailableScreenArea(window);
    const QSize size = FrameSize(window);
    PlaceWindow(window, QPoint(around.left() + (around.width() - size.width()) / 2,
                               around.top() + (around.height() - size.height()) / 2));
}

namespace {

// Re-cuts an elided label's text whenever the label changes size.
class ElideOnResize : public QObject {
public:
    using QObject::QObject;
    static void Apply(QLabel* label)
    {
        const QString full = label->property("zzFullText").toString();
        const int width = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
        label->setText(width > 0 ? label->fontMetrics().elidedText(full, Qt::ElideRight, width) : full);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            if (auto* label = qobject_cast<QLabel*>(watched))
                Apply(label);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void SetElidedText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setProperty("zzFullText", text);
    label->setToolTip(text);
    if (!label->property("zzElided").toBool()) {
        label->setProperty("zzElided", true);
        label->installEventFilter(new ElideOnResize(label));
    }
    ElideOnResize::Apply(label);
}

QString CompactPath(const QString& path, const QFontMetrics& metrics, int width)
{
    if (path.isEmpty() || metrics.horizontalAdvance(path) <= width)
        return path;
    const QString ellipsis = QStringLiteral("...");
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    cut = qMax(cut, path.lastIndexOf(QLatin1Char('\\')));
    const QString name = cut >= 0 ? path.mid(cut) : path;   // the separator stays with the name
    QString head = cut >= 0 ? path.left(cut) : QString();
    while (!head.isEmpty()) {
        head.chop(1);
        const QString candidate = head + ellipsis + name;
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // Not even the file name fits: shorten it too.
    return metrics.elidedText(ellipsis + name, Qt::ElideRight, width);
}

QString CompactPathForWindow(const QWidget* window, const QString& path)
{
    if (!window)
        return path;
    return CompactPath(path, window->fontMetrics(), window->frameGeometry().width());
}

WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

QPrinter& CurrentPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

bool SelectReportPrinter(QWidget* owner)
{
    const QString saved = GetIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"));
    if (saved.isEmpty()) {
        Dialogs().message(DialogIcon::Critical, QStringLiteral("Not Printer"), QStringLiteral("プリンターの設定を行ってください。"));
        return false;
    }
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName().toUpper() == saved.toUpper()) {
            CurrentPrinter().setPrinterName(info.printerName());
            break;
        }
    }
    if (!ShowPrinterSetup(owner))
        return false;
    QCoreApplication::processEvents();
    return true;
}

bool ShowPrinterSetup(QWidget* owner)
{
    return Dialogs().printerSetup(CurrentPrinter(), owner);
}

void InstallFontSubstitutions()
{
    const QStringList gothic = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic")};
    const QStringList pGothic = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic")};
    const QStringList mincho = {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho")};
    const QStringList pMincho = {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("IPAPMincho"), QStringLiteral("IPAexMincho")};
    const struct {
        const char16_t* name;
        const QStringList* to;
    } table[] = {
        {u"ＭＳ ゴシック", &gothic},   {u"MS Gothic", &gothic},       {u"ＭＳ Ｐゴシック", &pGothic},
        {u"MS PGothic", &pGothic},     {u"MS UI Gothic", &pGothic},   {u"メイリオ", &pGothic},
        {u"Meiryo", &pGothic},         {u"Meiryo UI", &pGothic},      {u"ＭＳ 明朝", &mincho},
        {u"MS Mincho", &mincho},       {u"ＭＳ Ｐ明朝", &pMincho},    {u"MS PMincho", &pMincho},
    };
    for (const auto& t : table)
        QFont::insertSubstitutions(QString::fromUtf16(t.name), *t.to);
}

bool PrintWholeJob(QPrinter& printer, const std::function<void(QPainter&)>& draw)
{
    const QString target = printer.outputFileName();
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !target.isEmpty();
    const QString partial = target + QStringLiteral(".part");
    if (toFile) {
        QFile::remove(partial);
        printer.setOutputFileName(partial);
    }
    bool ok = false;
    {
        QPainter painter;
        if (painter.begin(&printer)) {
            try {
                draw(painter);
                ok = true;
            } catch (...) {
                ok = false;
            }
            if (!ok && !toFile)
                printer.abort();
            painter.end();
        }
    }
    if (toFile) {
        printer.setOutputFileName(target);
        if (ok) {
            QFile::remove(target);
            ok = QFile::rename(partial, target);
        }
        if (!ok)
            QFile::remove(partial);
    }
    return ok;
}
