/*
 * Paints and runs a small frameless banner without any picture files. Showing it starts a timer,
 * and each tick moves greenLevel_ on, recolours the two square labels and shifts the light strip.
 * Keys, double-clicks and presses on a square, the last caught by an event filter on the labels,
 * end in close(), where closeEvent() fades the window in a blocking loop and then lets Qt delete
 * it. The banner must therefore be made with new, and its pointer must not be used after a close.
 */
#include "mainwindow/FrmSplash.h"

#include "ui_FrmSplash.h"

#include "coregui/DefaultDialogService.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

namespace {

// The measures are fractions of size, so the badge keeps its look at another label width: at 70
// the corner radius is 14 and the trace 5 wide. The inset of 2 leaves room for the smoothed edge.
QPixmap logoPicture(int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(0, 170, 80));
    g.setColorAt(1, QColor(0, 70, 140));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), size / 5.0, size / 5.0);
    p.setPen(QPen(Qt::white, size / 14.0, Qt::SolidLine, Qt::RoundCap));
    // A speed trace across the badge.
    const QPointF trace[] = {{size * 0.15, size * 0.7}, {size * 0.35, size * 0.45}, {size * 0.5, size * 0.6},
                             {size * 0.7, size * 0.3}, {size * 0.85, size * 0.4}};
    p.drawPolyline(trace, 5);
    return pix;
}

QPixmap lightStrip(int width, int height)
{
    QPixmap pix(width, height);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    QLinearGradient g(0, 0, width, 0);
    // Both ends are fully transparent, so the strip passes over the banner without a hard edge.
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(0.5, QColor(200, 255, 200, 200));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pix.rect(), g);
    return pix;
}

} // namespace

int NextSplashGreen(int level)
{
    const int next = level + 30;
    return next >= 240 ? 0 : next;
}

FrmSplash::FrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::FrmSplash>())
{
    // At start-up nothing else of the program is shown yet and the banner stays on top; a
    // banner of the main window is its owned window, above it and below the program's others.
    if (!parent)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closed while the main window loads, before it is shown: that must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(size());
    WindowRegistry::Register(QStringLiteral("frmSplash"), this);

    QFont title = ui->imgLogo_1->font();
    title.setPixelSize(28);
    title.setBold(true);
    ui->imgLogo_1->setFont(title);
    ui->imgLogo_1->adjustSize();
    ui->imgLogo_0->setPixmap(logoPicture(ui->imgLogo_0->width()));
    ui->imgLogo_2->setPixmap(lightStrip(ui->imgLogo_2->width(), ui->imgLogo_2->height()));
    for (QLabel* square : {ui->lblAnimation_0, ui->lblAnimation_1}) {
        QFont f = square->font();
        f.setPixelSize(24);
        square->setFont(f);
        square->installEventFilter(this);
    }
    for (QLabel* image : {ui->imgLogo_0, ui->imgLogo_1, ui->imgLogo_2})
        image->installEventFilter(this);
    // Full green lies outside the cycle of NextSplashGreen() and lasts until the first tick, which
    // sets 30.
    setSquares(255);

    SetRoundRegion(this, true, 80);
    AnimationTimer.setInterval(100);
    connect(&AnimationTimer, &QTimer::timeout, this, &FrmSplash::AnimationTimer_Timer);
}

FrmSplash::~FrmSplash() = default;

QColor FrmSplash::squareColor(int index) const
{
    const QLabel* square = index == 0 ? ui->lblAnimation_0 : ui->lblAnimation_1;
    return square->palette().color(QPalette::WindowText);
}

void FrmSplash::setSquares(int green)
{
    for (QLabel* square : {ui->lblAnimation_0, ui->lblAnimation_1}) {
        QPalette pal = square->palette();
        pal.setColor(QPalette::WindowText, QColor(0, green, 0));
        square->setPalette(pal);
    }
}

void FrmSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Paints at once; update() would wait for the event loop.
    repaint();
    SetWindowAlpha(this, 255, true);
    greenLevel_ = 0;
    ui->lblAnimation_0->setProperty("Tag", QString::number(greenLevel_));
    AnimationTimer.start();
}

void FrmSplash::AnimationTimer_Timer()
{
    update();
    greenLevel_ = NextSplashGreen(greenLevel_);
    ui->lblAnimation_0->setProperty("Tag", QString::number(greenLevel_));
    setSquares(greenLevel_);
    // The light strip sweeps across and starts again left of the banner once it has left it.
    QLabel* strip = ui->imgLogo_2;
    if (strip->x() > width())
        strip->move(-2 * strip->width(), strip->y());
    // The step also follows a restart: for a strip 100 wide, the tick that moves it to -200 leaves
    // it at -160.
    strip->move(strip->x() + 40, strip->y());
}

void FrmSplash::closeEvent(QCloseEvent* event)
{
    // The fade handles events, so a further close event may come in meanwhile; the flag keeps it
    // from starting a second fade.
    if (!closing_) {
        closing_ = true;
        repaint();
        const bool visible = DefaultDialogService::interactive() && isVisible();
        // Runs from 255 down to 5 in 26 steps, about a quarter of a second when visible. Hidden or
        // non-interactive, it goes through the same steps without the pauses.
        for (int alpha = 255; alpha >= 5; alpha -= 10) {
            SetWindowAlpha(this, alpha, true);
            QCoreApplication::processEvents();
            if (visible)
                QThread::msleep(10);   // long enough to be seen fading
        }
        // Stopped after the fade, since processEvents() keeps the animation ticking during it.
        AnimationTimer.stop();
    }
    QWidget::closeEvent(event);
}

void FrmSplash::keyPressEvent(QKeyEvent*)
{
    close();
}

void FrmSplash::mouseDoubleClickEvent(QMouseEvent*)
{
    close();
}

bool FrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    const bool square = watched == ui->lblAnimation_0 || watched == ui->lblAnimation_1;
    // A single press counts on the squares alone. Returning true ends the event here, so it does
    // not travel on to the banner's own double-click handler.
    if (event->type() == QEvent::MouseButtonDblClick || (square && event->type() == QEvent::MouseButtonPress)) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
