// Window look, placement inside the screen, elided labels, path shortening, text measuring, the report printer and the font names.
#include "ScratchSettingsTest.h"

#include "coregui/ScriptedDialogService.h"
#include "coregui/WindowHelpers.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QPrinter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ReportPrinterTest : public ScratchSettingsTest {
protected:
    ScopedDialogService dialogs;
};

} // namespace

TEST_F(ReportPrinterTest, NoSavedPrinterShowsNotPrinterAndPrintsNothing)
{
    EXPECT_FALSE(SelectReportPrinter(nullptr));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("message"));
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("Not Printer"));
    EXPECT_EQ(dialogs->entries[0].icon, DialogIcon::Critical);
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("プリンターの設定を行ってください。"));
}

TEST_F(ReportPrinterTest, SavedPrinterRunsTheSetupAndAnswersItsChoice)
{
    // A printer that is no longer installed leaves the current one and still asks.
    SaveIniSetting(QStringLiteral("veRedurUvo"), QStringLiteral("sectPrint"), QStringLiteral("DeviceName"),
                   QStringLiteral("Gone Printer"));
    const QString current = CurrentPrinter().printerName();
    dialogs->printerSetupAnswers = {true, false};
    EXPECT_TRUE(SelectReportPrinter(nullptr));
    EXPECT_FALSE(SelectReportPrinter(nullptr));
    ASSERT_EQ(dialogs->entries.size(), 2);
    for (const auto& e : dialogs->entries) {
        EXPECT_EQ(e.kind, QStringLiteral("printer"));
        EXPECT_EQ(e.text, current);
    }
    EXPECT_EQ(CurrentPrinter().printerName(), current);
}

TEST(WindowHelpers, CompactPathKeepsTheFileNameAndFitsTheWidth)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics m(font);
    const QString path = QStringLiteral("/home/user/Documents/ZozevuzevaZar/backup/2026/cards/unit0001.dat");
    EXPECT_EQ(CompactPath(path, m, m.horizontalAdvance(path)), path);
    EXPECT_EQ(CompactPath(QString(), m, 10), QString());

    const int width = m.horizontalAdvance(QStringLiteral("/home/user/Documents/.../unit0001.dat"));
    const QString shortened = CompactPath(path, m, width);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral(".../unit0001.dat"))) << shortened.toStdString();
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("/home/user/"))) << shortened.toStdString();
    EXPECT_LE(m.horizontalAdvance(shortened), width);

    const QString tiny = CompactPath(path, m, m.horizontalAdvance(QStringLiteral("unit00")));
    EXPECT_LE(m.horizontalAdvance(tiny), m.horizontalAdvance(QStringLiteral("unit00")));
    const QString windows = CompactPath(QStringLiteral("C:\\Data\\Very Long Folder Name\\file.csv"), m,
                                        m.horizontalAdvance(QStringLiteral("C:\\Data...\\file.csv")));
    EXPECT_TRUE(windows.endsWith(QStringLiteral("...\\file.csv"))) << windows.toStdString();
}

TEST(WindowHelpers, RoundRegionOpacityAndFixedFrame)
{
    QWidget w;
    w.resize(200, 100);
    w.show();
    SetRoundRegion(&w, false, 20);
    EXPECT_TRUE(w.mask().isEmpty());
    SetRoundRegion(&w, true, 20);
    const QRegion mask = w.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));       // corner cut off
    EXPECT_FALSE(mask.contains(QPoint(1, 98)));
    EXPECT_TRUE(mask.contains(QPoint(100, 50)));
    EXPECT_TRUE(mask.contains(QPoint(10, 0)));       // edge beyond the corner ellipse kept

    SetWindowAlpha(&w, 230, true);
    EXPECT_NEAR(w.windowOpacity(), 230 / 255.0, 0.01);
    SetWindowAlpha(&w, 230, false);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);

    w.setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint);
    w.show();
    FixWindowFrame(&w);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.isVisible());

    AnimateTrayZoom(&w, true);   // nothing to draw here, and nothing raised
    AnimateTrayZoom(nullptr, false);
}

TEST(WindowHelpers, WindowsFontNamesResolveToTheJapaneseFont)
{
    InstallFontSubstitutions();
    for (const char* name : {"ＭＳ ゴシック", "ＭＳ Ｐゴシック", "MS UI Gothic", "ＭＳ 明朝"}) {
        const QStringList subs = QFont::substitutes(QString::fromUtf8(name));
        ASSERT_FALSE(subs.isEmpty()) << name;
        EXPECT_TRUE(subs.first().contains(QStringLiteral("cjk jp"), Qt::CaseInsensitive)) << name;
    }
    if (QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP"))) {
        const QFontInfo info(QFont(QStringLiteral("ＭＳ ゴシック")));
        EXPECT_EQ(info.family(), QStringLiteral("Noto Sans CJK JP"));
    }
}

// Wherever a window is asked to go, the whole of it lands inside the screen's available area,
// measured with the size it shows with (a laid-out window not yet shown included).
TEST(WindowHelpers, PlacedWindowsStayInsideTheAvailableArea)
{
    QWidget probe;
    const QRect area = AvailableScreenArea(&probe);
    ASSERT_FALSE(area.isEmpty());
    const struct {
        const char* name;
        QPoint asked;
    } cases[] = {
        {"past the right edge", QPoint(area.right() - 50, area.top() + 10)},
        {"past the bottom right corner", QPoint(area.right() + 300, area.bottom() + 300)},
        {"before the top left corner", QPoint(area.left() - 500, area.top() - 40)},
        {"inside", QPoint(area.left() + 20, area.top() + 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Its layout asks for more than the default size: placing it must count that.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* body = new QLabel(QStringLiteral("要約"));
        body->setMinimumSize(320, 240);
        layout->addWidget(body);
        PlaceWindow(&window, c.asked);
        window.show();
        const QRect placed = window.frameGeometry();
        EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        if (area.contains(QRect(c.asked, placed.size()))) {
            EXPECT_EQ(placed.topLeft(), c.asked);
        }
    }

    // The top right corner: flush with the available area's right edge, never past it.
    QWidget summary;
    auto* layout = new QVBoxLayout(&summary);
    auto* body = new QLabel(QStringLiteral("要約"));
    body->setMinimumSize(300, 200);
    layout->addWidget(body);
    PlaceTopRight(&summary);
    summary.show();
    EXPECT_EQ(summary.frameGeometry().topRight(), QPoint(area.right(), area.top()));

    // A window larger than the area is made to fit it; one that cannot be made smaller keeps
    // its top left corner in.
    QWidget huge;
    huge.resize(area.width() + 200, area.height() + 100);
    PlaceCentred(&huge);
    EXPECT_EQ(huge.pos(), area.topLeft());
    EXPECT_TRUE(area.contains(huge.frameGeometry())) << huge.width() << "x" << huge.height();
    QWidget fixed;
    fixed.setFixedSize(area.width() + 200, area.height() + 100);
    PlaceCentred(&fixed);
    EXPECT_EQ(fixed.pos(), area.topLeft());
    EXPECT_EQ(fixed.size(), QSize(area.width() + 200, area.height() + 100));
}

// A label that cannot hold its text shows it cut with "…" and the whole text as its tooltip,
// and shows more of it when it grows.
TEST(WindowHelpers, ElidedLabelKeepsTheWholeTextInItsTooltip)
{
    const QString version = QStringLiteral(
        "PostgreSQL 15.5 (Debian 15.5-0+deb12u1) on x86_64-pc-linux-gnu, compiled by gcc (Debian 12.2.0-14) 12.2.0, 64-bit");
    QWidget host;
    host.resize(2400, 40);
    auto* label = new QLabel(&host);
    label->setGeometry(0, 0, 200, 20);
    host.show();
    SetElidedText(label, version);
    EXPECT_EQ(label->toolTip(), version);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("…"))) << label->text().toStdString();
    EXPECT_TRUE(version.startsWith(label->text().chopped(1)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());

    const QString narrow = label->text();
    label->resize(2300, 20);
    EXPECT_EQ(label->text(), version);
    label->resize(200, 20);
    EXPECT_EQ(label->text(), narrow);
    SetElidedText(label, QStringLiteral("PostgreSQL 15"));
    EXPECT_EQ(label->text(), QStringLiteral("PostgreSQL 15"));
}
