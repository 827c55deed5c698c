/*
 * Supplies the disk panel and job progress display that database windows share, and registers the
 * database pages and windows. ShowDiskInfo gathers the server's figures, has DiskPanelFigures turn
 * them into texts and flags, and puts these into labels found by object name. JobIndicator drives
 * a bar, a percentage and a message line whose spinner runs on a timer, and it lets pending events
 * run after each update so that a long job still repaints.
 */
#include "settingspages/DbAdminWindows.h"

#include "core/DbServerInfo.h"
#include "coregui/UsageGauge.h"
#include "coregui/WindowHelpers.h"
#include "coregui/WindowRegistry.h"
#include "settings/AdminMenuNodes.h"
#include "settingspages/FrmDBBackup.h"
#include "settingspages/FrmDBMaintenance.h"
#include "settingspages/FrmDatabaseConfig.h"
#include "settingspages/FrmUserSet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

DiskPanel DiskPanelFigures(bool isLocal, double sizeLimit, double capacity, double used, double freeSpaceLimit)
{
    // A fixed locale gives the same digits on every machine: 2048 GiB reads "2,048.0" whatever the
    // user's regional settings are.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const double gib = 1024.0 * 1024.0 * 1024.0;
    DiskPanel p;
    // The captions follow three cases: a remote server, a local one with a size limit, where the
    // figures are about the data area, and a local one without a limit, where they are about the
    // disk.
    if (!isLocal) {
        p.TotalCaption = QStringLiteral("データ領域:");
        p.UsedCaption = QStringLiteral("使用領域:");
        p.PercentCaption = QStringLiteral("HDD使用率：");
    } else if (sizeLimit > 0) {
        p.TotalCaption = QStringLiteral("データ領域:");
        p.UsedCaption = QStringLiteral("ﾃﾞｰﾀ使用量:");
        p.PercentCaption = QStringLiteral("ﾃﾞｰﾀ使用率:");
    } else {
        p.TotalCaption = QStringLiteral("HDD総容量：");
        p.UsedCaption = QStringLiteral("HDD使用量：");
        p.PercentCaption = QStringLiteral("HDD使用率：");
    }
    p.Total = capacity < 0 ? QStringLiteral("-----") : en.toString(capacity / gib, 'f', 1);
    p.Used = used < 0 ? QStringLiteral("-----") : en.toString(used / gib, 'f', 1);
    p.PercentVisible = isLocal;
    // With 10 GiB of capacity, 9.5 GiB used and a limit of 1 GiB, the percentage is "95.0" and the
    // alert is on, because the remaining 0.5 GiB is below the limit.
    if (isLocal) {
        p.Percent = capacity > 0 ? en.toString(used / capacity * 100.0, 'f', 1) : QStringLiteral("-----");
        // Unknown figures (-1) say nothing about the space left.
        p.Alert = capacity >= 0 && used >= 0 && capacity - used < freeSpaceLimit;
    }
    return p;
}

void ShowDiskInfo(QWidget* window, DbConnection& db, DbServerInfo& info)
{
    // A window without a label of some name simply goes without that item, since each use tests
    // the pointer.
    auto label = [window](const char* name) { return window->findChild<QLabel*>(QLatin1String(name)); };
    if (QLabel* l = label("lblSQLName")) {
        // The server's whole version text (PostgreSQL's is long), wrapped over as many lines
        // as the window's width needs.
        l->setWordWrap(true);
        l->setText(info.VersionText);
        l->setToolTip(info.VersionText);
    }
    if (QLabel* l = label("lblSQLEdition"))
        l->setText(info.EditionText);
    // The two calls after this one get only `info` and not the connection, so the file statistics
    // have to be fetched first.
    GetDbFileStats(db, info);
    const double capacity = GetDbCapacity(info);
    const double used = GetDbUsedSpace(info);
    const DiskPanel p = DiskPanelFigures(info.IsLocalServer, info.SizeLimit, capacity, used, info.UsageThreshold);
    const struct {
        const char* name;
        QString text;
    } texts[] = {{"lblDiskTotal", p.TotalCaption}, {"lblDiskUsed", p.UsedCaption},
                 {"lblDiskUsedPercent", p.PercentCaption}, {"txtDiskTotal", p.Total},
                 {"txtDiskUsed", p.Used}, {"txtDiskUsedPercent", p.Percent}};
    for (const auto& t : texts)
        if (QLabel* l = label(t.name))
            l->setText(t.text);
    for (const char* name : {"lblDiskUsedPercent", "txtDiskUsedPercent", "lblDiskPercentUnit"})
        if (QLabel* l = label(name))
            l->setVisible(p.PercentVisible);
    if (QLabel* alert = label("lblAlert")) {
        alert->setText(QStringLiteral("データ領域が残り僅かです。データを削除してください。"));
        alert->setVisible(p.Alert);
    }
    if (QLabel* gauge = label("picDiskSpace")) {
        // Drawn at the label's size when known; the label stretches it to its width.
        gauge->setScaledContents(true);
        // A label that is not laid out yet can be tiny, so the picture is at least 300 by 20: a
        // 100 by 30 label gets a 300 by 30 picture.
        const QSize size = gauge->contentsRect().size().expandedTo(QSize(300, 20));
        QPixmap pix(size);
        // A new QPixmap has undefined content until it is filled.
        pix.fill(Qt::white);
        QPainter painter(&pix);
        DrawUsageGauge(painter, QRectF(QPointF(0, 0), QSizeF(size)), capacity, used, info.UsageThreshold);
        painter.end();
        gauge->setPixmap(pix);
    }
}

JobIndicator::JobIndicator(QProgressBar* bar, QLabel* percent, QLabel* message, QObject* parent)
    : QObject(parent), bar_(bar), percent_(percent), line_(message), timer_(new QTimer(this))
{
    // The timer is a child of the indicator and goes with it. The bar and the two labels are only
    // borrowed and must outlive the indicator.
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &JobIndicator::tick);
}

void JobIndicator::showProgress(bool visible)
{
    if (!visible)
        percent_->clear();
    bar_->setVisible(visible);
    percent_->setVisible(visible);
    bar_->setValue(0);
}

void JobIndicator::setProgress(int step, int total)
{
    if (total <= 0)
        return;
    // Totals are cut to 32767 and the step to the bar's maximum, as QProgressBar ignores a value
    // outside its range. Step 3 of 8 shows 37%, because the integer division drops the rest.
    bar_->setMaximum(std::min(total, 32767));
    bar_->setValue(std::min(step, bar_->maximum()));
    percent_->setText(QStringLiteral("%1%").arg(bar_->value() * 100 / bar_->maximum()));
    // Repaints the bar and lets the spinner's timer fire while a job occupies the GUI thread.
    // Clicks are handled here too, so callers must expect other slots to run during the call.
    QCoreApplication::processEvents();
}

void JobIndicator::setJobMessage(const QString& text)
{
    message_ = text;
    line_->setText(text);
    // Starting a running timer begins its interval anew, so the mark first turns 500 ms after the
    // latest message.
    if (text.isEmpty())
        timer_->stop();
    else
        timer_->start();
    QCoreApplication::processEvents();
}

void JobIndicator::tick()
{
    if (message_.isEmpty())
        return;
    static const QString marks[] = {QStringLiteral("｜"), QStringLiteral("／"), QStringLiteral("―"), QStringLiteral("＼")};
    counter_ = (counter_ + 1) % 4;
    // The mark is added to the stored text and not to the label's text, so marks do not pile up.
    line_->setText(message_ + u' ' + marks[counter_]);
}

void RegisterDatabaseAdminForms()
{
    // Pages go to the settings window's registry, while the backup and maintenance forms are
    // windows of their own and go to WindowRegistry.
    RegisterSettingsPage(QStringLiteral("frmDatabaseConfig"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmDatabaseConfig(parent); });
    RegisterSettingsPage(QStringLiteral("frmUserSet"),
                         [](QWidget* parent, int) -> QWidget* { return new FrmUserSet(parent); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmDBBackup"),
                                    [](QWidget* owner) -> QWidget* { return new FrmDBBackup(owner); });
    WindowRegistry::RegisterFactory(QStringLiteral("frmDBMaintenance"),
                                    [](QWidget* owner) -> QWidget* { return new FrmDBMaintenance(owner); });
}
