// The colour settings page: the several-key settings write, the 53 keys "OK" writes, defaults
// without the section, picks through the colour chooser, the hidden "標準" gesture, and a
// failed write that leaves file and memory alone.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/ColorSettings.h"
#include "chartwindows/FrmColorSet.h"
#include "chartwindows/RecordingMainScreen.h"
#include "core/ChartColors.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "core/ScratchSettingsTest.h"
#include "core/SettingsStore.h"
#include "coregui/WindowRegistry.h"
#include "platform/IniFile.h"
#include "settings/AdminMenuNodes.h"

#include <QCheckBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("Vantelo");
const QString kSection = QStringLiteral("WColorSettin");

QString Stored(const QString& key)
{
    // The fallback text tells a missing key apart from one stored as empty or "0".
    return GetIniSetting(kApp, kSection, key, QStringLiteral("<none>"));
}

QByteArray FileBytes()
{
    QFile f(SettingsFilePath());
    // A file that cannot be opened reads as empty, so a comparison of two results does not show
    // whether the file exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ColorSettingsTest : public ScratchSettingsTest {
protected:
    void SetUp() override
    {
        ScratchSettingsTest::SetUp();
        // The configuration is global, so colours taken over by one case would otherwise reach the
        // next.
        TheConfig() = GlobalConfig{};
        WindowRegistry::Reset();
        RegisterChartCompanionForms();
    }
    void TearDown() override
    {
        WindowRegistry::Reset();
        ResetSettingsPages();
        ScratchSettingsTest::TearDown();
    }
    // The page as the settings window makes it, over the colours the program loaded.
    FrmColorSet* OpenPage()
    {
        // Loading comes before the page is made, so a case has to save its own keys before calling
        // OpenPage for them to count.
        ReadColorConfig(TheConfig().ColorConfig);
        // The cast is unchecked and relies on this page name creating a FrmColorSet.
        auto* page = static_cast<FrmColorSet*>(CreateSettingsPage(QStringLiteral("frmColorSet"), nullptr, 0));
        // Closing then deletes the page, which is why cases hold it in a QPointer and can test for
        // null afterwards.
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
        return page;
    }
    QPushButton* Button(FrmColorSet* page, const QString& name)
    {
        return page->findChild<QPushButton*>(name);
    }
};

TEST_F(ColorSettingsTest, SeveralKeysInOneWriteKeepTheRestOfTheFile)
{
    ASSERT_TRUE(SaveIniSetting(kApp, kSection, QStringLiteral("gBack"), QStringLiteral("1")));
    ASSERT_TRUE(SaveIniSetting(kApp, QStringLiteral("Login"), QStringLiteral("TEST"), QStringLiteral("x")));
    ASSERT_TRUE(SaveIniSettings(kApp, kSection,
                                {{QStringLiteral("gBack"), QStringLiteral("2")}, {QStringLiteral("gSpeed"), QStringLiteral("3")}}));
    EXPECT_EQ(Stored(QStringLiteral("gBack")), QStringLiteral("2"));
    EXPECT_EQ(Stored(QStringLiteral("gSpeed")), QStringLiteral("3"));
    EXPECT_EQ(GetIniSetting(kApp, QStringLiteral("Login"), QStringLiteral("TEST")), QStringLiteral("x"));
    // A key that cannot be written refuses the whole write.
    const QByteArray before = FileBytes();
    EXPECT_FALSE(SaveIniSettings(kApp, kSection,
                                 {{QStringLiteral("gBack"), QStringLiteral("4")}, {QStringLiteral("bad=key"), QStringLiteral("5")}}));
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(ColorSettingsTest, OkWritesAll53KeysEvenUnchanged)
{
    // No section at all: the defaults and no rounding.
    ColorConfig loaded;
    ReadColorConfig(loaded);
    EXPECT_EQ(loaded.ChartColors, DefaultChartColors());
    EXPECT_FALSE(loaded.WindowRounding);

    // Has to exist before OK is clicked, as it counts the request to apply the colours.
    RecordingMainScreen main;
    QPointer<FrmColorSet> page = OpenPage();
    EXPECT_FALSE(page->GetUpDateFlg());
    EXPECT_FALSE(page->findChild<QCheckBox*>(QStringLiteral("chkRound"))->isChecked());
    QTest::mouseClick(Button(page, QStringLiteral("cmdExec_1")), Qt::LeftButton);
    // Delete-on-close only posts the deletion, and no event loop runs here to carry it out.
    // Without this call the QPointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(main.colorApplied, 1);
    // Reads the section directly by its full path, so the count covers what is really in the file
    // and not just the keys the case knows by name.
    const auto entries = IniFile(SettingsFilePath()).entries(QStringLiteral("AllUser\\Vantelo\\WColorSettin"));
    EXPECT_EQ(entries.size(), 53);
    // The value is 0x80000008 read as a signed 32-bit number; the high bit has to survive the trip
    // through decimal text.
    EXPECT_EQ(Stored(QStringLiteral("dFontPage")), QStringLiteral("-2147483640"));   // slot 44, a system colour
    EXPECT_EQ(Stored(QStringLiteral("gBack")), QString::number(Rgb(0, 64, 0)));
    EXPECT_EQ(Stored(QStringLiteral("rWindow")), QStringLiteral("0"));
}

TEST_F(ColorSettingsTest, PicksGoThroughTheChooser)
{
    ScopedDialogService dialogs;
    RecordingMainScreen main;
    QPointer<FrmColorSet> page = OpenPage();
    // Cancelled, then the same colour: nothing changes.
    dialogs->colorAnswers = {QColor(), QColor(85, 255, 49)};
    page->cmdColor_Click(1);
    page->cmdColor_Click(1);
    EXPECT_FALSE(page->GetUpDateFlg());
    EXPECT_EQ(page->SwatchColors()[1], Rgb(85, 255, 49));
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].kind, QStringLiteral("color"));
    // The first chooser was cancelled, so this text can only be the colour it was opened with: 85,
    // 255, 49 is 55, ff, 31 in hex.
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("#55ff31"));

    // A new colour marks the page; OK stores it and takes it into the configuration.
    dialogs->colorAnswers = {QColor(1, 2, 3)};
    // Clicks the real button, so its connection to cmdColor_Click is tested too; the picks above
    // called the method directly.
    QTest::mouseClick(Button(page, QStringLiteral("cmdColor_1")), Qt::LeftButton);
    EXPECT_TRUE(page->GetUpDateFlg());
    page->findChild<QCheckBox*>(QStringLiteral("chkRound"))->setChecked(true);
    page->cmdExec_Click(1);
    EXPECT_EQ(Stored(QStringLiteral("gSpeed")), QString::number(Rgb(1, 2, 3)));
    EXPECT_EQ(Stored(QStringLiteral("rWindow")), QStringLiteral("1"));
    EXPECT_EQ(TheConfig().ColorConfig.ChartColors[1], Rgb(1, 2, 3));
    EXPECT_TRUE(TheConfig().ColorConfig.WindowRounding);
    // Reading the file again shows that the stored keys lead back to the same colours as those now
    // in memory.
    ColorConfig reread;
    ReadColorConfig(reread);
    EXPECT_EQ(reread.ChartColors, TheConfig().ColorConfig.ChartColors);
    EXPECT_TRUE(reread.WindowRounding);
}

TEST_F(ColorSettingsTest, HiddenGestureShowsStandardWhichCancelDrops)
{
    ASSERT_TRUE(SaveIniSetting(kApp, kSection, QStringLiteral("gBack"), QString::number(Rgb(9, 9, 9))));
    QPointer<FrmColorSet> page = OpenPage();
    QPushButton* cancel = Button(page, QStringLiteral("cmdExec_0"));
    QPushButton* standard = Button(page, QStringLiteral("cmdExec_2"));
    // isVisible is also false while the parent is hidden, so these checks depend on OpenPage
    // having shown the page.
    EXPECT_FALSE(standard->isVisible());
    // A right release without both keys, or with the left button, does not toggle.
    QTest::mouseRelease(cancel, Qt::RightButton, Qt::ShiftModifier);
    QTest::mouseRelease(cancel, Qt::RightButton, Qt::ControlModifier);
    EXPECT_FALSE(standard->isVisible());
    QTest::mouseRelease(cancel, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(standard->isVisible());
    QTest::mouseRelease(cancel, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(standard->isVisible());
    // Each full gesture flips the button, so this third one leaves it shown for the click that
    // follows.
    QTest::mouseRelease(cancel, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(standard->isVisible());

    // "標準" puts the defaults on the swatches only; "キャンセル" keeps the stored colours.
    const QByteArray before = FileBytes();
    QTest::mouseClick(standard, Qt::LeftButton);
    EXPECT_TRUE(page->GetUpDateFlg());
    EXPECT_EQ(page->SwatchColors(), DefaultChartColors());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(FileBytes(), before);
    // Slot 0 belongs to gBack and still holds the value saved at the start, although the swatches
    // had already gone to the defaults.
    EXPECT_EQ(TheConfig().ColorConfig.ChartColors[0], Rgb(9, 9, 9));
}

TEST_F(ColorSettingsTest, FailedWriteLeavesFileAndMemory)
{
    ScopedDialogService dialogs;
    RecordingMainScreen main;
    ASSERT_TRUE(SaveIniSetting(kApp, kSection, QStringLiteral("gBack"), QString::number(Rgb(9, 9, 9))));
    QPointer<FrmColorSet> page = OpenPage();
    // Copied after OpenPage, which reloads the configuration; an earlier copy would lack the saved
    // gBack.
    const ColorConfig before = TheConfig().ColorConfig;
    const QByteArray fileBefore = FileBytes();
    dialogs->colorAnswers = {QColor(1, 2, 3)};
    // Gives the page a colour that differs from memory. Without a pending change the comparison
    // after the failed write would pass even if OK had taken the swatches over.
    page->cmdColor_Click(0);
    int writes = 0;
    // Replaces the real write with one that reports failure and leaves the file untouched. The
    // lambda holds a reference to the local counter, so the page must not write after this case
    // ends.
    page->SetWriter([&writes](const QString&, const QString&, const QList<QPair<QString, QString>>& values) {
        ++writes;
        EXPECT_EQ(values.size(), 53);
        return false;
    });
    page->cmdExec_Click(1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(FileBytes(), fileBefore);
    EXPECT_EQ(TheConfig().ColorConfig.ChartColors, before.ChartColors);
    // The main window is not told to apply colours that were never stored.
    EXPECT_EQ(main.colorApplied, 0);
    EXPECT_FALSE(page.isNull());   // the page stays for another try
    ASSERT_EQ(dialogs->messages().size(), 1);
    // A QPointer does not own the page, so the case closes it itself while the scripted dialogs
    // and the main screen still exist.
    page->close();
}
