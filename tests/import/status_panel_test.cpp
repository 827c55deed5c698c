// The import windows' status panel: captions by kind of server, the figures and "-----", the
// low-space alert at the margin, the read indicator, and the alert's way into maintenance.
#include "core/DbServerInfo.h"
#include "coregui/WindowRegistry.h"
#include "import/ImportStatusPanel.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A double, so that fractional sizes such as 2.5 * kGiB can be written. The byte counts built from
// it here are exact in a double, so the single byte added in the margin test is not lost to
// rounding.
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// Puts a panel, an alert button and a read indicator side by side in one host widget and joins
// them through Attach. The tests drive the panel and then read its labels by object name, or look
// at the button and the indicator directly.
class StatusPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowRegistry::Reset();
        auto* layout = new QVBoxLayout(&host_);
        alert_ = new QPushButton(QStringLiteral("警告"), &host_);
        indicator_ = new ReadIndicatorLight(&host_);
        panel_ = new ImportStatusPanel(&host_);
        layout->addWidget(alert_);
        layout->addWidget(indicator_);
        layout->addWidget(panel_);
        panel_->Attach(alert_, indicator_);
        host_.show();
    }
    // The registry is reached through static calls, so what one test leaves there would reach the
    // next. The logon test's factories capture its locals by reference and must not be called once
    // it has returned.
    void TearDown() override { WindowRegistry::Reset(); }

    // The name must be that of a QLabel below the panel: findChild gives null for any other, and
    // the result is used at once.
    QString text(const char* name) const { return panel_->findChild<QLabel*>(QLatin1String(name))->text(); }
    // isHidden tells whether the label itself was hidden, whatever the state of its parents, which
    // isVisible would mix in.
    bool shown(const char* name) const { return !panel_->findChild<QLabel*>(QLatin1String(name))->isHidden(); }

    static DbServerInfo Local(double sizeLimit, double margin)
    {
        DbServerInfo info;
        info.IsLocalServer = true;
        info.VersionText = QStringLiteral("PostgreSQL 15.5");
        info.EditionText = QString();
        info.SizeLimit = sizeLimit;
        info.UsageThreshold = margin;
        return info;
    }

    // Owns the three widgets below as their Qt parent, so the plain pointers are never deleted
    // here.
    QWidget host_;
    QPushButton* alert_ = nullptr;
    ReadIndicatorLight* indicator_ = nullptr;
    ImportStatusPanel* panel_ = nullptr;
};

TEST_F(StatusPanelTest, CaptionsFollowTheKindOfServer)
{
    struct Case {
        const char* name;
        bool local;
        double sizeLimit;
        const char* total;
        const char* used;
        const char* percent;   // nullptr: hidden
    };
    // The rows run in order on one panel, so each also checks that nothing stays from the row
    // before. The last repeats the first after the remote row has hidden the percentage.
    const Case cases[] = {
        {"local without limit", true, 0, "HDD総容量：", "HDD使用量：", "HDD使用率："},
        {"local with limit", true, 4 * kGiB, "データ領域:", "ﾃﾞｰﾀ使用量:", "ﾃﾞｰﾀ使用率:"},
        {"remote", false, 0, "データ領域:", "使用領域:", nullptr},
        // back to a local server: the designed captions return
        {"local again", true, 0, "HDD総容量：", "HDD使用量：", "HDD使用率："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DbServerInfo info = Local(c.sizeLimit, 0);
        info.IsLocalServer = c.local;
        panel_->ShowUsageFigures(info, 2 * kGiB, kGiB);
        EXPECT_EQ(text("lblSQLName"), QStringLiteral("PostgreSQL 15.5"));
        EXPECT_EQ(text("lblDiskTotal"), QString::fromUtf8(c.total));
        EXPECT_EQ(text("lblDiskUsed"), QString::fromUtf8(c.used));
        EXPECT_EQ(shown("lblDiskUsedPercent"), c.percent != nullptr);
        EXPECT_EQ(shown("txtDiskUsedPercent"), c.percent != nullptr);
        if (c.percent) {
            EXPECT_EQ(text("lblDiskUsedPercent"), QString::fromUtf8(c.percent));
        }
        // A remote server shows its version and edition only.
        EXPECT_EQ(panel_->FiguresShown(), c.local);
    }
}

TEST_F(StatusPanelTest, FiguresInGibibytesOrDashes)
{
    struct Case {
        double capacity, used;
        const char *total, *usedText, *percent;
    };
    // The percentage is rounded to one decimal: 617.0 of 1,234.5 is 49.98, shown as 50.0. A
    // capacity of -1 turns total and percentage into dashes but leaves the used figure; a capacity
    // of 0 is shown as 0.0, with dashes only for the percentage.
    const Case cases[] = {
        {2 * kGiB, kGiB, "2.0", "1.0", "50.0"},
        {1234.5 * kGiB, 617.0 * kGiB, "1,234.5", "617.0", "50.0"},
        {-1, kGiB, "-----", "1.0", "-----"},
        {0, 0, "0.0", "0.0", "-----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        panel_->ShowUsageFigures(Local(0, 0), c.capacity, c.used);
        EXPECT_EQ(text("txtDiskTotal"), QString::fromUtf8(c.total));
        EXPECT_EQ(text("txtDiskUsed"), QString::fromUtf8(c.usedText));
        EXPECT_EQ(text("txtDiskUsedPercent"), QString::fromUtf8(c.percent));
    }
}

TEST_F(StatusPanelTest, AlertShowsOnlyBelowTheMargin)
{
    const double capacity = 10 * kGiB;
    const double margin = 2.5 * kGiB;
    // Used is 7.5 GiB of 10, so free space equals the margin of 2.5 GiB and the alert stays
    // hidden. One more used byte, in the next call, brings it below.
    panel_->ShowUsageFigures(Local(0, margin), capacity, capacity - margin);
    EXPECT_TRUE(alert_->isHidden());
    panel_->ShowUsageFigures(Local(0, margin), capacity, capacity - margin + 1);
    EXPECT_FALSE(alert_->isHidden());
    EXPECT_EQ(alert_->text(), QStringLiteral("データ領域が残り僅かです。データを削除してください。"));
    // The next refresh with enough space hides it again; a remote server never shows it.
    panel_->ShowUsageFigures(Local(0, margin), capacity, 0);
    EXPECT_TRUE(alert_->isHidden());
    DbServerInfo remote = Local(0, margin);
    remote.IsLocalServer = false;
    // Free space is 0 here, which would raise the alert on a local server, so only the kind of
    // server keeps it hidden.
    panel_->ShowUsageFigures(remote, capacity, capacity);
    EXPECT_TRUE(alert_->isHidden());
}

TEST_F(StatusPanelTest, IndicatorBlinksWhileReadingAndRestsMidGreen)
{
    bool reading = true;
    // The panel asks this callback at each tick, so changing the local later is enough to end the
    // reading.
    panel_->SetReadingFlag([&reading] { return reading; });
    EXPECT_EQ(indicator_->color(), QColor(0, 0x40, 0));
    panel_->StartReadTimer();
    EXPECT_TRUE(panel_->ReadTimer()->isActive());
    EXPECT_EQ(panel_->ReadTimer()->interval(), 500);
    // Four ticks end on bright green, so the mid green expected once reading stops has to be set
    // by that last tick.
    const QColor expected[] = {ImportStatusPanel::kMidGreen, ImportStatusPanel::kBrightGreen, ImportStatusPanel::kMidGreen,
                               ImportStatusPanel::kBrightGreen};
    for (const QColor& c : expected) {
        // Called directly instead of waiting 500 ms; no events are processed in between, so the
        // timer adds no ticks of its own.
        panel_->ReadTimer_Timer();
        EXPECT_EQ(indicator_->color(), c);
    }
    reading = false;
    panel_->ReadTimer_Timer();
    EXPECT_EQ(indicator_->color(), ImportStatusPanel::kMidGreen);
    EXPECT_FALSE(panel_->ReadTimer()->isActive());
}

TEST_F(StatusPanelTest, AlertOpensMaintenanceOnlyAfterALogon)
{
    int logons = 0;
    int maintenance = 0;
    bool accept = false;
    WindowRegistry::RegisterFactory(QStringLiteral("frmMaintenanceLogon"), [&](QWidget* parent) -> QWidget* {
        ++logons;
        auto* d = new QDialog(parent);
        // The answer is delayed until the dialog's own event loop runs, inside click(). It reads
        // accept at that moment, so one factory serves both the cancelled and the accepted logon.
        QTimer::singleShot(0, d, [d, &accept] { accept ? d->accept() : d->reject(); });
        return d;
    });
    WindowRegistry::RegisterFactory(QStringLiteral("frmDBMaintenance"), [&](QWidget* parent) -> QWidget* {
        ++maintenance;
        auto* d = new QDialog(parent);
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    // A full disk leaves 0 bytes free against a margin of 1 GiB, which brings up the alert.
    panel_->ShowUsageFigures(Local(0, kGiB), 2 * kGiB, 2 * kGiB);
    ASSERT_FALSE(alert_->isHidden());

    alert_->click();   // logon cancelled
    EXPECT_EQ(logons, 1);
    EXPECT_EQ(maintenance, 0);
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmMaintenanceLogon")), nullptr);
    EXPECT_FALSE(alert_->isHidden());
    EXPECT_FALSE(alert_->isChecked());

    accept = true;
    alert_->click();
    // The counters run on from the first click: a second logon, but the first maintenance window.
    EXPECT_EQ(logons, 2);
    EXPECT_EQ(maintenance, 1);
    EXPECT_EQ(WindowRegistry::Find(QStringLiteral("frmDBMaintenance")), nullptr);
}

} // namespace

// The card window's version line: PostgreSQL's long version text is shown whole, wrapped
// over as many lines as the panel's width needs, all of them within the label.
TEST_F(StatusPanelTest, LongVersionTextIsShownWhole)
{
    DbServerInfo info = Local(0, 0);
    info.VersionText = QStringLiteral("PostgreSQL 15.5 (Debian 15.5-0+deb12u1) on x86_64-pc-linux-gnu, compiled by "
                                      "gcc (Debian 12.2.0-14) 12.2.0, 64-bit");
    panel_->ShowUsageFigures(info, 2 * kGiB, kGiB);
    // As low as the layout lets the window be.
    host_.resize(300, 10);
    // Lets the pending layout work finish before the label's geometry is read.
    QCoreApplication::processEvents();
    QLabel* label = panel_->findChild<QLabel*>(QStringLiteral("lblSQLName"));
    EXPECT_EQ(label->text(), info.VersionText);
    // The text is wider than the label, so it cannot fit on one line and the height checks below
    // mean something.
    EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(info.VersionText));
    // Every line of the wrapped text fits the label's height.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // A label that did not wrap could pass the check above with the height of one line; this one
    // asks for at least two.
    EXPECT_GE(label->height(), 2 * label->fontMetrics().height());
}
