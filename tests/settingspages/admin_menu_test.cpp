// The settings window's tree: the nodes of each model, which clicks open a page anew and
// which only show what is showing, the empty page area, and closing the window.
#include "settings/AdminMenuNodes.h"
#include "settingspages/CorrectionPages.h"
#include "settingspages/FrmAdminMenu.h"
#include "settingspages/FrmGpsPreferenceConfig.h"
#include "settingspages/FrmSettingMDI.h"
#include "settingspages/SettingsWindows.h"

#include "coregui/WindowRegistry.h"

#include <QCloseEvent>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Flattens the node list into keys in build order, so a comparison with an expected list checks
// order as well as membership.
QStringList keysOf(const AdminMenuFlags& flags)
{
    QStringList keys;
    for (const AdminMenuNode& n : BuildAdminMenuNodes(flags))
        keys << n.Key;
    return keys;
}

// The defaults leave out both optional nodes: a bbMode of 1 or 2 adds 90Menu, and stop adds
// 92Menu.
AdminMenuFlags gpsModel(int bbMode = 0, bool stop = false)
{
    AdminMenuFlags f;
    f.SystemModel = 1;
    f.BBMode = bbMode;
    f.UseTemporarilyStop = stop;
    return f;
}

// A page that may refuse to close, as the roll-call master does when asked.
class StandInPage : public QWidget {
public:
    using QWidget::QWidget;
    // Read at each close event, so a test can change the answer between two attempts on the same
    // page.
    bool refuseClose = false;

protected:
    // An ignored event makes close() return false and keeps the page visible; an accepted one lets
    // it go.
    void closeEvent(QCloseEvent* e) override { refuseClose ? e->ignore() : e->accept(); }
};

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowRegistry::Reset();
        ResetSettingsPages();
        // Only these forms get a factory. The page behind 6Menu is left out, which the test of the
        // empty page area depends on.
        for (const char* form : {"frmAdminBaseConfig", "frmRankSetting", "frmTemplate", "frmMaster",
                                 "frmGpsHardwareConfig", "frmBusinessBikeSet", "frmIniFileCopy", "frmCallConfig"}) {
            const QString name = QString::fromLatin1(form);
            // The name is captured by value because the factory runs long after the loop has
            // ended. It also holds this, so TearDown has to drop the registrations before the
            // fixture goes away.
            RegisterSettingsPage(name, [this, name](QWidget* parent, int) -> QWidget* {
                ++created[name];
                auto* page = new StandInPage(parent);
                page->setObjectName(name);
                page->setMinimumSize(minimum.value(name, QSize(0, 0)));
                return page;
            });
        }
    }
    void TearDown() override
    {
        // The QPointer is null when the window has already deleted itself, and deleting null does
        // nothing.
        delete window.data();
        ResetSettingsPages();
        WindowRegistry::Reset();
    }
    // Waits until the window is exposed, because the clicks need a tree that has been laid out.
    // The check is an EXPECT since ASSERT macros work only in functions that return void.
    FrmSettingMDI* open(const AdminMenuFlags& flags, QWidget* owner = nullptr)
    {
        window = new FrmSettingMDI(owner, flags);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // Sends a real mouse click instead of setting the current item, so clicking a node that is
    // already selected is exercised too. A failed ASSERT here leaves only this helper; the calling
    // test goes on.
    void click(const QString& key)
    {
        QTreeWidget* tree = window->adminMenu()->tvMenu();
        QTreeWidgetItem* item = window->adminMenu()->node(key);
        ASSERT_NE(item, nullptr) << key.toStdString();
        // The click point is in viewport coordinates, so an item scrolled out of sight has to be
        // brought in first.
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        QCoreApplication::processEvents();
    }
    QString selectedKey() const { return FrmAdminMenu::keyOf(window->adminMenu()->tvMenu()->currentItem()); }

    // Pages built so far by form name. Closing a page does not lower the count, so the difference
    // of two readings is the number built in between.
    QHash<QString, int> created;
    QHash<QString, QSize> minimum;   // a page's least size, none when not given
    QPointer<FrmSettingMDI> window;
};

} // namespace

TEST(AdminMenuNodes, EachModelShowsItsNodesInOrder)
{
    AdminMenuFlags classic;
    AdminMenuFlags tenko;
    tenko.HasTenko = true;
    AdminMenuFlags tool;
    tool.GpsToolMode = true;
    // The order is not numerical: 22Menu follows 4Menu, and 87Child stands before 86Child.
    const QStringList gpsBase = {"1Menu", "2Menu", "3Menu", "4Menu", "22Menu", "52Menu", "52Child", "53Child", "6Menu",
                                 "8Menu", "71Child", "72Child", "73Child", "74Child", "9Menu", "84Child",
                                 "85Child", "87Child", "86Child", "88Child", "89Child"};
    struct Case { const char* name; AdminMenuFlags flags; QStringList keys; };
    const Case cases[] = {
        {"classic without roll call", classic, {"1Menu", "2Menu", "3Menu", "4Menu", "6Menu"}},
        {"classic with roll call", tenko, {"1Menu", "2Menu", "3Menu", "4Menu", "6Menu", "7Menu"}},
        {"GPS tool", tool, {"52Menu", "52Child"}},
        {"GPS logger", gpsModel(), gpsBase + QStringList{"93Menu", "91Menu", "10Menu"}},
        {"GPS logger, motorcycles and stop signs", gpsModel(2, true),
         gpsBase + QStringList{"90Menu", "92Menu", "93Menu", "91Menu", "10Menu"}},
        {"GPS logger, motorcycles only", gpsModel(1), gpsBase + QStringList{"90Menu", "93Menu", "91Menu", "10Menu"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(c.flags), c.keys) << c.name;
    // Roll call belongs to the classic model only.
    AdminMenuFlags gpsTenko = gpsModel();
    gpsTenko.HasTenko = true;
    EXPECT_FALSE(keysOf(gpsTenko).contains("7Menu"));
}

TEST(AdminMenuNodes, ViewConfigNumbersNameTopNodesUpToSevenAndChildrenAbove)
{
    // The border lies between 7 and 8, and 0 falls on the child side. The key is built from the
    // number alone: 8 gives 8Child although the GPS tree has only 8Menu.
    const QList<QPair<int, QString>> cases = {{1, "1Menu"}, {7, "7Menu"}, {8, "8Child"}, {52, "52Child"}, {0, "0Child"}};
    for (const auto& [number, key] : cases)
        EXPECT_EQ(ViewConfigKey(number), key) << number;
}

TEST_F(SettingsWindowTest, ClickingWhatIsShowingDoesNothingAndOtherNodesOpenAnew)
{
    struct Case { const char* first; const char* second; bool reopened; int configType; };
    // Direction matters: from 52Child the group node 52Menu keeps the page, while from 52Menu the
    // child opens it anew. A kept page keeps its type as well, so 86Child followed by 9Menu still
    // reports 86.
    const Case cases[] = {
        {"1Menu", "1Menu", false, 0},
        {"9Menu", "84Child", false, 84},
        {"71Child", "8Menu", false, 0},
        {"72Child", "8Menu", false, 0},
        {"86Child", "9Menu", false, 86},   // any master page counts for the group
        {"84Child", "86Child", true, 86},
        {"52Child", "52Menu", false, 0},
        {"52Menu", "52Child", true, 0},
        {"91Menu", "91Menu", true, 0},
        {"90Menu", "90Menu", true, 0},
        {"8Menu", "71Child", false, 0},
    };
    // The motorcycle mode is needed for the 90Menu row. One window serves all rows, so each row
    // starts from the page the previous one left.
    open(gpsModel(2));
    ASSERT_NE(window->currentPage(), nullptr);
    EXPECT_EQ(window->currentPage()->objectName(), "frmAdminBaseConfig");
    EXPECT_EQ(selectedKey(), "1Menu");
    for (const Case& c : cases) {
        click(QString::fromLatin1(c.first));
        QPointer<QWidget> before = window->currentPage();
        ASSERT_TRUE(before) << c.first;
        const int count = created.value(before->objectName());
        click(QString::fromLatin1(c.second));
        QWidget* after = window->currentPage();
        ASSERT_NE(after, nullptr) << c.second;
        // If the old page is already destroyed, before is null and differs from the new page, even
        // if that one was allocated at the same address.
        EXPECT_EQ(after != before.data(), c.reopened) << c.first << " then " << c.second;
        // The two counts can be compared only when both clicks lead to the same form, so a new row
        // has to keep to one form.
        EXPECT_EQ(created.value(after->objectName()) - count, c.reopened ? 1 : 0) << c.first << " then " << c.second;
        EXPECT_EQ(after->property("ConfigType").toInt(), c.configType) << c.second;
        EXPECT_EQ(window->openPages().size(), 1);
        EXPECT_EQ(selectedKey(), QString::fromLatin1(c.second));
    }
}

TEST_F(SettingsWindowTest, PagesNotAvailableLeaveTheAreaEmptyAndTheWindowOpen)
{
    open(gpsModel());
    QPointer<QWidget> first = window->currentPage();
    click("6Menu");   // the database page is not available here
    EXPECT_EQ(window->currentPage(), nullptr);
    EXPECT_EQ(selectedKey(), "6Menu");
    QCoreApplication::processEvents();
    // Destruction may still be waiting in the event queue, so a hidden page counts as gone too.
    EXPECT_TRUE(first.isNull() || first->isHidden());
    EXPECT_TRUE(window->isVisible()) << "the tree closed the page, not the page itself";

    click("1Menu");
    EXPECT_NE(window->currentPage(), nullptr);
    // Once when the window opened and once now: with the area empty, even the node that was shown
    // first builds its page again.
    EXPECT_EQ(created.value("frmAdminBaseConfig"), 2);
}

// The window follows the page in hand: it grows for a page that needs more room and shrinks back
// for a smaller one, but never below the size the operator gave it.
TEST_F(SettingsWindowTest, TheWindowFollowsThePageButKeepsTheOperatorsSize)
{
    minimum.insert(QStringLiteral("frmRankSetting"), QSize(560, 540));
    open(gpsModel());
    const QSize drawn = window->size();
    const QRect screen = window->screen()->availableGeometry();

    click("8Menu");
    ASSERT_EQ(window->currentPage()->objectName(), "frmRankSetting");
    // The page needs 560 pixels beside the tree, so only growth is checked, not an exact width.
    EXPECT_GT(window->width(), drawn.width());
    EXPECT_LE(window->width(), screen.width()) << "kept within the screen, the page scrolls";

    click("1Menu");
    EXPECT_EQ(window->size(), drawn) << "a smaller page gives the room back";

    const QSize operators(drawn.width() + 40, drawn.height() + 20);
    window->resize(operators);   // as the window manager does when the operator drags the frame
    QCoreApplication::processEvents();
    click("8Menu");
    click("1Menu");
    EXPECT_EQ(window->size(), operators);
}

// A page's キャンセル closes that page alone: the tree stays with its node selected beside an
// empty page area, the main window stays disabled, and the next page (or the same one anew)
// opens without logging on again.
TEST_F(SettingsWindowTest, CancelOnAPageLeavesTheTreeForTheNextPage)
{
    RegisterSettingsWindowForms();   // the real settings-file import page
    QWidget main;
    WindowRegistry::Register("MainScreen", &main);
    main.show();
    main.setEnabled(false);
    open(gpsModel(), &main);
    click("91Menu");
    QPointer<QWidget> page = window->currentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->objectName(), "frmIniFileCopy");
    auto* cancel = page->findChild<QPushButton*>("cmdExec_0");
    ASSERT_NE(cancel, nullptr);
    // Makes sure the button found by its index name is the cancelling one before it is pressed.
    ASSERT_EQ(cancel->text(), QStringLiteral("キャンセル"));

    QTest::mouseClick(cancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window && window->isVisible()) << "the settings window closed with its page";
    EXPECT_TRUE(page.isNull() || page->isHidden());
    EXPECT_EQ(window->currentPage(), nullptr);
    EXPECT_EQ(selectedKey(), "91Menu");
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(WindowRegistry::Find("frmSettingMDI"), window.data());

    click("1Menu");
    ASSERT_NE(window->currentPage(), nullptr);
    EXPECT_EQ(window->currentPage()->objectName(), "frmAdminBaseConfig");
    click("91Menu");
    ASSERT_NE(window->currentPage(), nullptr);
    EXPECT_EQ(window->currentPage()->objectName(), "frmIniFileCopy");
    EXPECT_EQ(window->openPages().size(), 1);

    EXPECT_TRUE(window->close());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(SettingsWindowTest, GpsToolModeOffersOnlyTheLoggerUnitPage)
{
    AdminMenuFlags tool;
    tool.GpsToolMode = true;
    open(tool);
    EXPECT_EQ(window->adminMenu()->nodeKeys(), (QStringList{"52Menu", "52Child"}));
    // The child is selected at the start although its group node comes first in the tree.
    EXPECT_EQ(selectedKey(), "52Child");
    ASSERT_NE(window->currentPage(), nullptr);
    EXPECT_EQ(window->currentPage()->objectName(), "frmGpsHardwareConfig");
}

// The GPS preference page is reached under the logger group, which the tree shows expanded.
TEST_F(SettingsWindowTest, TheLoggerGroupOpensTheGpsPreferencePage)
{
    RegisterCorrectionPages();
    open(gpsModel());
    QTreeWidgetItem* node = window->adminMenu()->node("53Child");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("ログ・アラーム設定"));
    EXPECT_EQ(FrmAdminMenu::keyOf(node->parent()), "52Menu");
    click("53Child");
    auto* page = qobject_cast<FrmGpsPreferenceConfig*>(window->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(window->openPages().size(), 1);
    // The alarm texts show whole in the settings window, not cut to "km/h以" or "秒間走".
    QApplication::processEvents();
    for (const char* name : {"lblOver_1", "lblOver_2", "lblIdling_1", "lblIdling_2", "lblAcc_0", "lblAcc_1", "lblDec_0",
                             "lblDec_1"}) {
        const QLabel* label = page->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        // Measured in the label's own font, so the check holds whatever font the platform
        // supplies.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << name << " " << label->text().toStdString();
    }
}

TEST_F(SettingsWindowTest, ClosingBringsTheMainWindowBackUnlessAPageRefuses)
{
    QWidget main;
    WindowRegistry::Register("MainScreen", &main);
    main.show();
    main.setEnabled(false);
    AdminMenuFlags roll;
    roll.HasTenko = true;
    open(roll, &main);
    click("7Menu");
    // A dynamic_cast is needed because StandInPage has no Q_OBJECT macro for qobject_cast to work
    // with.
    auto* rollCall = dynamic_cast<StandInPage*>(window->currentPage());
    ASSERT_NE(rollCall, nullptr);

    rollCall->refuseClose = true;   // "登録せずに終了していいですか？" answered No
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(main.isEnabled());
    // The next node's page lies in front of the page that stayed.
    click("1Menu");
    EXPECT_EQ(window->currentPage()->objectName(), "frmAdminBaseConfig");
    // The refusing page stays open behind the new one; with pages that agree to close, the count
    // remains 1.
    EXPECT_EQ(window->openPages().size(), 2);

    rollCall->refuseClose = false;
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(WindowRegistry::Find("frmSettingMDI"), nullptr);
    // Closing only schedules the deletion. Sending the deferred deletes by hand carries it out
    // now, so the null check can see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(SettingsWindowTest, TheWindowLoadsByItsFormName)
{
    RegisterSettingsWindowForms();
    // The cast gives null both when loading fails and when another type comes back, and the next
    // line stops the test in either case.
    window = dynamic_cast<FrmSettingMDI*>(WindowRegistry::Load("frmSettingMDI"));
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->windowTitle(), "ロダミナのプロパティ");
    EXPECT_EQ(WindowRegistry::Find("frmSettingMDI"), window.data());
    EXPECT_GE(window->width(), 705);
}
