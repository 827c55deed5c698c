// Window look, path shortening, text measuring, the report printer and the font names.
#include "ScratchSettingsTest.h"

#include "core/DialogService.h"
#include "core/WindowHelpers.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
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

TEST(WindowHelpers, TextSizeMeasuresTheWholeText)
{
    QFont font;
    font.setPixelSize(14);
    const QSize ascii = GetTextSize(font, QStringLiteral("ab"));
    const QSize wide = GetTextSize(font, QStringLiteral("ab日本"));
    EXPECT_GT(ascii.width(), 0);
    EXPECT_GT(wide.width(), ascii.width());
    EXPECT_EQ(wide.height(), QFontMetrics(font).height());
    EXPECT_EQ(GetTextSize(font, QString()), QSize(0, 0));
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
    EXPECT_FALSE(IsCursorOnWindow(nullptr));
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
