/*
 * Shows the database server's version, edition and space usage, warns when space runs low and
 * blinks the reading lamp. ShowDatabaseUsage collects the figures and ShowUsageFigures spreads
 * them over labels, gauge and warning button, hiding the figure row and gauge for a server on
 * another computer. The warning button and the lamp are handed in through Attach. StartReadTimer
 * begins the blinking, which then ends by itself once the readingFlag_ callback no longer reports
 * a read.
 */
#include "import/ImportStatusPanel.h"

#include "core/DbConnection.h"
#include "core/DbServerInfo.h"
#include "coregui/UsageGauge.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

const QColor ImportStatusPanel::kMidGreen{0, 128, 0};
const QColor ImportStatusPanel::kBrightGreen{0, 255, 0};

namespace {

// Divides byte counts into units of 1024*1024*1024 = 1073741824 bytes, which the labels call GB.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// "#,#0.0": one decimal and thousands separators, whatever the desktop's locale.
QString FormatFigure(double value)
{
    // 1234.56 becomes "1,234.6".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 1);
}

// The object name matters: label() finds the labels by it later. The parent owns the new label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(align);
    return l;
}

} // namespace

ReadIndicatorLight::ReadIndicatorLight(QWidget* parent) : QWidget(parent)
{
    setFixedSize(15, 15);
}

void ReadIndicatorLight::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ReadIndicatorLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(color_);
    // The half-pixel inset keeps the one-pixel outline inside the widget: the circle spans 0.5 to
    // 14.5 of the 15 pixels, and the pen reaches half a pixel further on each side.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

UsageGaugeBox::UsageGaugeBox(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(33);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageGaugeBox::setFigures(double capacity, double used, double margin)
{
    capacity_ = capacity;
    used_ = used;
    margin_ = margin;
    update();
}

void UsageGaugeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setBackground(palette().window());
    DrawUsageGauge(p, QRectF(rect()), capacity_, used_, margin_);
}

ImportStatusPanel::ImportStatusPanel(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    // The server's version line can be long (PostgreSQL names its platform and compiler): it
    // wraps at the panel's edge and is shown whole, without widening the window.
    const std::pair<const char*, QString> serverLines[] = {{"lblSQLName", QStringLiteral("SQL Server")},
                                                           {"lblSQLEdition", QStringLiteral("SQL Server Edition")}};
    for (const auto& [name, caption] : serverLines) {
        QLabel* l = MakeLabel(this, name, caption);
        l->setWordWrap(true);
        // Ignored makes the layout disregard the text's own width, so a long line cannot widen the
        // window; the height follows from the width it is given.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
        outer->addWidget(l);
    }
    // A window's layout does not grow for a wrapped label by itself: the line asks for its
    // height whenever its width or text changes.
    label("lblSQLName")->installEventFilter(this);

    // The figures sit in a widget of their own so that one setVisible call hides the whole row,
    // and so that FiguresShown can ask that widget.
    figureRow_ = new QWidget(this);
    figureRow_->setObjectName(QStringLiteral("fraDiskFigures"));
    auto* row = new QHBoxLayout(figureRow_);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(2);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    row->addWidget(MakeLabel(figureRow_, "lblDiskTotal", QStringLiteral("HDD総容量：")));
    row->addWidget(MakeLabel(figureRow_, "txtDiskTotal", QStringLiteral("9999.9"), right));
    row->addWidget(MakeLabel(figureRow_, "lblDiskTotalUnit", QStringLiteral("GB")));
    row->addSpacing(8);
    row->addWidget(MakeLabel(figureRow_, "lblDiskUsed", QStringLiteral("HDD使用量：")));
    row->addWidget(MakeLabel(figureRow_, "txtDiskUsed", QStringLiteral("9999.9"), right));
    row->addWidget(MakeLabel(figureRow_, "lblDiskUsedUnit", QStringLiteral("GB")));
    row->addSpacing(8);
    row->addWidget(MakeLabel(figureRow_, "lblDiskUsedPercent", QStringLiteral("HDD使用率：")));
    row->addWidget(MakeLabel(figureRow_, "txtDiskUsedPercent", QStringLiteral("999.9"), right));
    row->addWidget(MakeLabel(figureRow_, "lblDiskUsedPercentUnit", QStringLiteral("%")));
    row->addStretch(1);
    outer->addWidget(figureRow_);

    gauge_ = new UsageGaugeBox(this);
    gauge_->setObjectName(QStringLiteral("picDiskSpace"));
    outer->addWidget(gauge_);

    readTimer_ = new QTimer(this);
    readTimer_->setObjectName(QStringLiteral("ReadTimer"));
    readTimer_->setInterval(500);
    connect(readTimer_, &QTimer::timeout, this, &ImportStatusPanel::ReadTimer_Timer);
}

// Either pointer may be null; the code tests for that before each use. Call it once per button,
// since a second call would connect the click again and run optAlert_Click twice for one press.
void ImportStatusPanel::Attach(QAbstractButton* optAlert, ReadIndicatorLight* indicator)
{
    optAlert_ = optAlert;
    indicator_ = indicator;
    if (optAlert_) {
        optAlert_->setCheckable(false);
        optAlert_->setStyleSheet(QStringLiteral("QAbstractButton { background-color: #ff0000; color: #ffff00; "
                                                "font-weight: bold; border: 1px solid #800000; padding: 1px; }"));
        optAlert_->hide();
        connect(optAlert_, &QAbstractButton::clicked, this, &ImportStatusPanel::optAlert_Click);
    }
}

// Searches all levels below the panel, so it also finds the labels inside figureRow_. Callers use
// the result unchecked, so a name must match one given in the constructor.
QLabel* ImportStatusPanel::label(const char* name) const
{
    return findChild<QLabel*>(QLatin1String(name));
}

void ImportStatusPanel::FitVersionLine()
{
    QLabel* line = label("lblSQLName");
    const int height = line->heightForWidth(line->width());
    // Sets the height only when it differs. The change can itself cause another resize, and the
    // filter calls this again on each one, so the comparison lets that settle.
    if (height > 0 && line->minimumHeight() != height)
        line->setMinimumHeight(height);
}

bool ImportStatusPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == label("lblSQLName"))
        FitVersionLine();
    // The event is passed on, so the label still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Asks isHidden because isVisible would also be false while the window around the panel is not on
// screen yet.
bool ImportStatusPanel::FiguresShown() const
{
    return !figureRow_->isHidden();
}

void ImportStatusPanel::ShowDatabaseUsage(DbServerInfo& info)
{
    // Must come first: the capacity and used space below are worked out from the info filled here.
    GetDbFileStats(TheDb(), info);
    ShowUsageFigures(info, GetDbCapacity(info), GetDbUsedSpace(info));
}

// Takes capacity and used in bytes, a negative value meaning that the figure is not known. The
// captions depend on the case: a remote server, a local one with a size limit, or a local one
// measured against the disk.
void ImportStatusPanel::ShowUsageFigures(const DbServerInfo& info, double capacity, double used)
{
    label("lblSQLName")->setText(info.VersionText);
    FitVersionLine();
    label("lblSQLEdition")->setText(info.EditionText);
    const bool local = info.IsLocalServer;
    for (const char* name : {"lblDiskUsedPercent", "txtDiskUsedPercent", "lblDiskUsedPercentUnit"})
        label(name)->setVisible(local);
    // The warning is taken down on each refresh and put up again below only if it still applies,
    // so it goes away once space has been freed.
    if (optAlert_)
        optAlert_->hide();

    if (!local) {
        label("lblDiskTotal")->setText(QStringLiteral("データ領域:"));
        label("lblDiskUsed")->setText(QStringLiteral("使用領域:"));
    } else if (info.SizeLimit > 0) {
        // With a size limit the captions speak of the data area, not of the hard disk.
        label("lblDiskTotal")->setText(QStringLiteral("データ領域:"));
        label("lblDiskUsed")->setText(QStringLiteral("ﾃﾞｰﾀ使用量:"));
        label("lblDiskUsedPercent")->setText(QStringLiteral("ﾃﾞｰﾀ使用率:"));
    } else {
        label("lblDiskTotal")->setText(QStringLiteral("HDD総容量："));
        label("lblDiskUsed")->setText(QStringLiteral("HDD使用量："));
        label("lblDiskUsedPercent")->setText(QStringLiteral("HDD使用率："));
    }

    // Only a negative figure shows dashes; a true 0 is printed as "0.0".
    label("txtDiskTotal")->setText(capacity < 0 ? QStringLiteral("-----") : FormatFigure(capacity / kGiB));
    label("txtDiskUsed")->setText(used < 0 ? QStringLiteral("-----") : FormatFigure(used / kGiB));

    if (local) {
        // A capacity of 0 or less shows dashes, which also avoids dividing by zero. With 4 GiB
        // used of 10 GiB the text is "40.0".
        label("txtDiskUsedPercent")->setText(capacity > 0 ? FormatFigure(used / capacity * 100.0) : QStringLiteral("-----"));
        // The warning goes by the space left, not by the percentage, and free space exactly equal
        // to the threshold does not raise it.
        if (optAlert_ && capacity - used < info.UsageThreshold) {
            optAlert_->setText(QStringLiteral("データ領域が残り僅かです。データを削除してください。"));
            optAlert_->show();
        }
    }
    gauge_->setFigures(capacity, used, info.UsageThreshold);

    // A server on another computer: its version and edition only, the window ends above the
    // figure row.
    const bool wasShown = FiguresShown();
    figureRow_->setVisible(local);
    gauge_->setVisible(local);
    // Emitted only when the row really appears or disappears, so an ordinary refresh with new
    // figures does not ask for a new layout.
    if (wasShown != local)
        emit layoutChanged();
}

// The read must already be reported by readingFlag_ when the first tick comes 500 ms later;
// otherwise that tick stops the timer again.
void ImportStatusPanel::StartReadTimer()
{
    readTimer_->start();
}

void ImportStatusPanel::ReadTimer_Timer()
{
    // An unset callback counts as not reading, so the timer stops instead of calling an empty
    // function.
    const bool reading = readingFlag_ && readingFlag_();
    if (reading) {
        if (indicator_)
            indicator_->setColor(indicator_->color() == kMidGreen ? kBrightGreen : kMidGreen);
        return;
    }
    // Blinking may stop on either colour, so the lamp is put back to the middle green before the
    // timer ends.
    if (indicator_)
        indicator_->setColor(kMidGreen);
    readTimer_->stop();
}

// Opens the maintenance window only after a successful logon. Both windows come from
// WindowRegistry by name and are deleted here after use; the QPointers turn null if a window is
// destroyed earlier, and deleting null does nothing.
void ImportStatusPanel::optAlert_Click()
{
    QWidget* owner = window();
    QPointer<QWidget> logon = WindowRegistry::Load(QStringLiteral("frmMaintenanceLogon"), owner);
    auto* logonDialog = qobject_cast<QDialog*>(logon.data());
    // Null both when nothing was loaded and when the widget is no dialog; in the second case the
    // delete below frees it.
    if (!logonDialog) {
        delete logon.data();
        return;
    }
    // The logon accepts only when the operator's account was accepted.
    const bool loggedOn = logonDialog->exec() == QDialog::Accepted;
    // The logon is removed before the maintenance window opens and also when the logon was
    // refused, so neither path leaves it behind.
    delete logon.data();
    if (!loggedOn)
        return;
    QPointer<QWidget> maintenance = WindowRegistry::Load(QStringLiteral("frmDBMaintenance"), owner);
    if (auto* dialog = qobject_cast<QDialog*>(maintenance.data()))
        dialog->exec();
    delete maintenance.data();
}
