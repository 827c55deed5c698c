// The place master's intersection frame and the approach details dialog, offscreen: loading
// and packing the directions, arrows while typing, the refused direction, and "詳細" with
// "確定", "キャンセル" and the close box.
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "masters/ApproachDirectionFrame.h"
#include "masters/FrmTemporarilyStopDetails.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Nine digits of detail: stop time 02, a one-digit choice 0, speed limit 00, radius 30 and angle
// range 20. They are the settings made in SetUp, zero-padded.
const QString kDefault = QStringLiteral("020003020");
// One unused direction in the dialog's parameter, which has four fixed places of 12 characters:
// three for the direction and nine for its detail.
const QString kBlanks(12, QLatin1Char(' '));

// Runs `act` on the details dialog once it is shown modally; true when it was shown.
bool WhenDialogShows(const std::function<void(FrmTemporarilyStopDetails&)>& act)
{
    auto shown = std::make_shared<bool>(false);
    // The modal dialog blocks its caller, so the actions have to run from a timer inside the
    // dialog's own event loop. This helper must therefore be called before the click that opens
    // the dialog.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, shown, act] {
        auto* d = qobject_cast<FrmTemporarilyStopDetails*>(QApplication::activeModalWidget());
        if (!d)
            return;
        // Stopped before `act` runs, because the clicks in `act` can process events and a further
        // tick would run it a second time. deleteLater keeps the timer alive until this handler
        // has returned.
        poll->stop();
        poll->deleteLater();
        *shown = true;
        act(*d);
    });
    poll->start();
    // Removes the poller if no dialog appears within three seconds. With `poll` as context object
    // the call lapses when the timer is already gone.
    QTimer::singleShot(3000, poll, [poll] { poll->deleteLater(); });
    return true;
}

// The configuration is global, so each test saves it on construction, works on the values from
// SetUp and puts the old ones back at the end. Messages are collected in `dialogs`, where the
// tests read their texts and count them.
class ApproachFrameTest : public ::testing::Test {
protected:
    ScopedDialogService dialogs;
    TemporarilyStopConfig saved = TheConfig().TemporarilyStopConfig;
    void SetUp() override { TheConfig().TemporarilyStopConfig = {2, 0, 0, 30, 20}; }
    void TearDown() override { TheConfig().TemporarilyStopConfig = saved; }

    // Boxes run from 0 to 15, four to a direction: stop time, speed limit, radius and angle range.
    // Box 8 is thus the stop time of the third direction and box 15 the range of the fourth.
    static QLineEdit* DialogBox(FrmTemporarilyStopDetails& d, int i)
    {
        return d.findChild<QLineEdit*>(QStringLiteral("txtEdit_") + QString::number(i));
    }
    static QPushButton* DialogButton(FrmTemporarilyStopDetails& d, const QString& name) { return d.findChild<QPushButton*>(name); }
};

TEST_F(ApproachFrameTest, LoadsPacksAndDrawsWhileTyping)
{
    ApproachDirectionFrame f;
    EXPECT_EQ(f.defaultDetail(), kDefault);
    EXPECT_EQ(f.title(), QStringLiteral("交差点情報"));
    f.show();
    // Saved from boxes 2 and 4: loaded into boxes 1 and 2.
    f.loadIntersectionInfo(QStringLiteral("090051130035270091020020"));
    // The text splits into groups of 12, here 090 + 051130035 and 270 + 091020020. The groups fill
    // the boxes from the first one on, whichever boxes they were saved from; the direction boxes
    // are numbered 8 to 11.
    EXPECT_EQ(f.directionBox(8)->text(), QStringLiteral("90"));
    EXPECT_EQ(f.directionBox(9)->text(), QStringLiteral("270"));
    EXPECT_TRUE(f.directionBox(10)->text().isEmpty());
    EXPECT_FALSE(f.approachLines(8)[0].isNull());
    EXPECT_TRUE(f.approachLines(10)[0].isNull());
    EXPECT_EQ(f.intersectionInfo(), QStringLiteral("090051130035270091020020"));

    // Typing into an empty box: the arrow follows each key, the direction takes the default.
    f.directionBox(10)->setFocus();
    QTest::keyClicks(f.directionBox(10), QStringLiteral("7x"));   // letters do not pass
    EXPECT_EQ(f.directionBox(10)->text(), QStringLiteral("7"));
    EXPECT_FALSE(f.approachLines(10)[0].isNull());
    // A single 7 is packed as 007, followed by the default detail.
    EXPECT_EQ(f.intersectionInfo(), QStringLiteral("090051130035270091020020007") + kDefault);

    // Emptying a box removes its arrow and gives its detail back the default.
    f.directionBox(8)->clear();
    EXPECT_TRUE(f.approachLines(8)[0].isNull());
    // An empty box is valid, since it means that the direction is unused.
    EXPECT_TRUE(f.validateDirection(8));
    EXPECT_EQ(f.approachDetails()[0], kDefault);
    f.setDirection(8, 45);
    // Box 8 is packed with the default detail and not with its former 051130035, so a new
    // direction does not inherit the detail of a removed one.
    EXPECT_EQ(f.intersectionInfo(), QStringLiteral("045") + kDefault + QStringLiteral("270091020020007") + kDefault);

    // Down or a double click asks the page for the map's bearing picker.
    QList<int> asked;
    QObject::connect(&f, &ApproachDirectionFrame::bearingPickRequested, [&asked](int index) { asked << index; });
    QTest::keyClick(f.directionBox(9), Qt::Key_Down);
    QTest::mouseDClick(f.directionBox(11), Qt::LeftButton);
    // The signal carries the box number, and the empty box 11 can ask as well.
    EXPECT_EQ(asked, (QList<int>{9, 11}));

    f.clearDirections();
    EXPECT_EQ(f.intersectionInfo(), QString());
    // The details keep four entries even without directions, whereas the packed text holds only
    // boxes with a direction and is empty here.
    EXPECT_EQ(f.approachDetails(), (ApproachTexts{kDefault, kDefault, kDefault, kDefault}));
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(ApproachFrameTest, DirectionOutOfRangeIsRefusedAndKeepsTheFocus)
{
    ApproachDirectionFrame f;
    f.show();
    // Focus changes reach the boxes only in an active window, and the range check depends on the
    // box losing its focus.
    QApplication::setActiveWindow(&f);
    QLineEdit* b = f.directionBox(9);
    b->setFocus();
    QTest::keyClicks(b, QStringLiteral("360"));
    // While typing, the arrow is drawn even for 360; the range is checked only on leaving the box.
    EXPECT_FALSE(f.approachLines(9)[0].isNull());
    f.directionBox(10)->setFocus();   // leave the box
    // Lets pending events run before the focus is examined.
    QTest::qWait(20);
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("進入方向は、0から359で、入力してください。")});
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_TRUE(f.approachLines(9)[0].isNull());
    EXPECT_EQ(QApplication::focusWidget(), b);
    // 359 passes.
    b->setText(QStringLiteral("359"));
    EXPECT_TRUE(f.validateDirection(9));
    // Still the one message from 360, so the accepted 359 added none.
    EXPECT_EQ(dialogs->entries.size(), 1);
}

TEST_F(ApproachFrameTest, DetailsChangeOnlyTheDetailsOfUsedBoxes)
{
    ApproachDirectionFrame f;
    f.loadIntersectionInfo(QStringLiteral("007051130035180091020020"));   // boxes 1 and 2
    // Emptying and validating box 9 discards its detail 091020020. The 180 set in box 10 below
    // therefore starts from the default.
    f.directionBox(9)->clear();
    f.validateDirection(9);
    f.setDirection(10, 180);   // now boxes 1 and 3; box 3 has the default detail

    QString passed;
    QStringList disabled;
    // The locals are captured by reference, which works because the dialog opens and closes inside
    // TemporarilyStopDetails_Click below, while they are still alive.
    WhenDialogShows([&](FrmTemporarilyStopDetails& d) {
        passed = d.param;
        for (int i = 0; i < 16; ++i)
            if (!DialogBox(d, i)->isEnabled())
                disabled << QString::number(i);
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblDir_0"))->text(), QStringLiteral("7"));
        EXPECT_EQ(DialogBox(d, 0)->text(), QStringLiteral("5"));
        EXPECT_EQ(DialogBox(d, 1)->text(), QStringLiteral("13"));
        // Each direction has a pair of buttons, numbered twice its place from 0 plus its choice
        // digit. Place 0 with choice 1 checks button 1, place 2 with choice 0 checks button 4, and
        // clicking button 5 turns that choice to 1.
        EXPECT_TRUE(DialogButton(d, QStringLiteral("radioStopCont_1"))->isChecked());
        EXPECT_TRUE(DialogButton(d, QStringLiteral("radioStopCont_4"))->isChecked());
        EXPECT_FALSE(d.ApproachLines(1)[0].isNull());
        EXPECT_TRUE(d.ApproachLines(2)[0].isNull());
        DialogBox(d, 8)->setText(QStringLiteral("9"));
        DialogButton(d, QStringLiteral("radioStopCont_5"))->click();
        DialogBox(d, 11)->setText(QStringLiteral("35"));
        DialogButton(d, QStringLiteral("cmdOK"))->click();
    });
    f.TemporarilyStopDetails_Click();
    // Unused directions travel as blanks, so places 1 and 3 still stand for boxes 8 and 10 when
    // the result comes back.
    EXPECT_EQ(passed, QStringLiteral("007051130035") + kBlanks + QStringLiteral("180") + kDefault + kBlanks);
    EXPECT_EQ(disabled, (QStringList{"4", "5", "6", "7", "12", "13", "14", "15"}));
    // The edits to the third place give 09, choice 1, speed 00, radius 30 and range 35. The unused
    // places keep the default.
    EXPECT_EQ(f.approachDetails(), (ApproachTexts{QStringLiteral("051130035"), kDefault, QStringLiteral("091003035"), kDefault}));
    EXPECT_EQ(f.intersectionInfo(), QStringLiteral("007051130035180091003035"));

    // "キャンセル" and the close box change nothing.
    for (const QString& how : {QStringLiteral("cancel"), QStringLiteral("close")}) {
        // The edited stop time would come back as 01 if either way out were taken as a
        // confirmation.
        WhenDialogShows([how](FrmTemporarilyStopDetails& d) {
            DialogBox(d, 0)->setText(QStringLiteral("1"));
            if (how == QStringLiteral("cancel"))
                DialogButton(d, QStringLiteral("cmdCancel"))->click();
            else
                d.close();
        });
        f.TemporarilyStopDetails_Click();
        EXPECT_EQ(f.intersectionInfo(), QStringLiteral("007051130035180091003035")) << how.toStdString();
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(ApproachFrameTest, DetailsWithoutDirectionsDoNothing)
{
    ApproachDirectionFrame f;
    bool shown = false;
    // A dialog opened by mistake would block the click below for good. The guard closes it and
    // records it, so the test fails instead of hanging.
    auto* guard = new QTimer(&f);
    QObject::connect(guard, &QTimer::timeout, [&] {
        if (auto* d = QApplication::activeModalWidget()) {
            shown = true;
            d->close();
        }
    });
    guard->start(10);
    f.TemporarilyStopDetails_Click();
    // Longer than the guard's 10 ms interval, so it gets to run at least once even though the
    // click returned at once.
    QTest::qWait(30);
    EXPECT_FALSE(shown);
}

TEST_F(ApproachFrameTest, DialogChecksItsBoxesAndKeepsUneditedValues)
{
    TheConfig().TemporarilyStopConfig = {3, 1, 2, 40, 25};
    FrmTemporarilyStopDetails d;
    // Only places 1 and 4 are used. Place 1 holds a speed of 13 and a radius of 00, both outside
    // the ranges checked below, which shows that stored values load unchecked.
    d.param = QStringLiteral("000000130035") + kBlanks + kBlanks + QStringLiteral("359091055035");
    d.LoadForm(TheConfig().TemporarilyStopConfig);
    d.show();
    // The reference row: the settings, with only "エリア計" shown.
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblDir_11"))->text(), QStringLiteral("3"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblDir_17"))->text(), QStringLiteral("40"));
    EXPECT_FALSE(d.findChild<QFrame*>(QStringLiteral("lblDir_12"))->isVisible());
    EXPECT_TRUE(d.findChild<QFrame*>(QStringLiteral("lblDir_14"))->isVisible());
    // A direction of 000 is used and points up.
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblDir_0"))->text(), QStringLiteral("0"));
    const auto up = d.ApproachLines(1);
    // Screen y grows downward, so the smaller y of p1 puts it above p2, and equal x makes the line
    // vertical.
    EXPECT_LT(up[0].p1().y(), up[0].p2().y());
    EXPECT_NEAR(up[0].p1().x(), up[0].p2().x(), 1e-6);

    const struct {
        int box;
        const char* text;
        const char* message;   // nullptr: accepted
    } cases[] = {
        {12, "", "停止判定時間は、1～9(秒)で設定してください。"},
        {13, "", nullptr},
        {13, "6", "停止上限速度は、0～5(km/h)で設定してください。"},
        {14, "51", "交差点半径は、20～50(m)で設定してください。"},
        {15, "19", "進入方向範囲は、20～35(度)で設定してください。"},
    };
    for (const auto& c : cases) {
        QLineEdit* b = DialogBox(d, c.box);
        // Read afresh for each case, because the accepted empty speed changes what the refused 6
        // must restore.
        const QString before = b->text();
        b->setText(QString::fromUtf8(c.text));
        const int shown = int(dialogs->entries.size());
        EXPECT_EQ(d.ValidateBox(c.box), c.message == nullptr) << c.box;
        if (c.message) {
            ASSERT_EQ(dialogs->entries.size(), shown + 1);
            EXPECT_EQ(dialogs->entries.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(b->text(), before);
        }
    }
    // Slot 1's stop time "00" stays "00" unless edited; the emptied speed of slot 4 is "00".
    DialogBox(d, 13)->setText(QString());
    EXPECT_TRUE(d.ValidateBox(13));
    DialogButton(d, QStringLiteral("cmdOK"))->click();
    EXPECT_TRUE(d.okFlg);
    // Place 1 returns with its out-of-range values, since confirming does not judge boxes nobody
    // edited. In place 4 only the speed changes, from 05 to 00; the three refused entries left 09,
    // 50 and 35.
    EXPECT_EQ(d.param, QStringLiteral("000000130035") + kBlanks + kBlanks + QStringLiteral("359091005035"));
}

TEST_F(ApproachFrameTest, EscapeCancelsWithoutChecking)
{
    FrmTemporarilyStopDetails d;
    d.param = QStringLiteral("090020003020") + kBlanks + kBlanks + kBlanks;
    d.LoadForm(TheConfig().TemporarilyStopConfig);
    d.show();
    QApplication::setActiveWindow(&d);
    DialogBox(d, 0)->setFocus();
    DialogBox(d, 0)->setText(QStringLiteral("0"));   // would be refused on leaving
    // Closing takes the focus from a box holding a refused value, and yet no message may appear
    // and the parameter must stay as it was.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.okFlg);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.param, QStringLiteral("090020003020") + kBlanks + kBlanks + kBlanks);
    EXPECT_TRUE(dialogs->entries.isEmpty());
}

TEST_F(ApproachFrameTest, ConfirmFirstChecksTheBoxBeingLeft)
{
    FrmTemporarilyStopDetails d;
    d.param = QStringLiteral("090020003020") + kBlanks + kBlanks + kBlanks;
    d.LoadForm(TheConfig().TemporarilyStopConfig);
    d.show();
    QApplication::setActiveWindow(&d);
    DialogBox(d, 0)->setFocus();
    DialogBox(d, 0)->setText(QStringLiteral("0"));
    // click() does not move the focus as a mouse press can, so the confirmation itself has to
    // check the box being edited. A refusal keeps the dialog open and restores the 2.
    DialogButton(d, QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(d.okFlg);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("停止判定時間は、1～9(秒)で設定してください。")});
    EXPECT_EQ(DialogBox(d, 0)->text(), QStringLiteral("2"));
    DialogBox(d, 0)->setText(QStringLiteral("4"));
    DialogButton(d, QStringLiteral("cmdOK"))->click();
    EXPECT_TRUE(d.okFlg);
    // Direction 090, then 04 as the edited stop time, with the remaining seven digits unchanged.
    EXPECT_EQ(d.param.left(12), QStringLiteral("090040003020"));
}

}  // namespace
