// The option-button names on PostgreSQL: whose row is edited, insert then update, names with
// quotes and Japanese stored intact, the defaults of ID 0, the first name's message, cancel,
// and the event texts of 51 to 56 after the reload.
#include "chartwindows/ChartCompanionWindows.h"
#include "chartwindows/FrmOptionName.h"
#include "chartwindows/OptionNames.h"
#include "chartwindows/TripSummary.h"
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/GlobalConfig.h"
#include "coregui/WindowRegistry.h"
#include "support/TestDb.h"
#include "trip/TripLoader.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds the name box by its object name. k runs from 0 to 5 and matches the index in the names
// array as well as the event code less 51: box 5 holds the text of event 56.
QLineEdit* Box(FrmOptionName& f, int k)
{
    return f.findChild<QLineEdit*>(QStringLiteral("txtEdit_%1").arg(k));
}

} // namespace

class OptionNameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheConfig() = GlobalConfig{};
        ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
        ASSERT_TRUE(db_.open(tdb_.connectionString(), DbEngine::PostgreSql)) << db_.lastError().toStdString();
    }
    void TearDown() override { db_.close(); }

    // The VehicleID column also holds driver IDs: the tests save for driver 201 and count the rows
    // under 201.
    qint64 Rows(qint32 id)
    {
        return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM OptionName WHERE VehicleID=?"), {id}).toLongLong();
    }

    // Declared before the connection and therefore destroyed after it, so the test database
    // outlives its user.
    TestDb tdb_;
    DbConnection db_;
};

// The second argument chooses the owner: 1 takes the ID of the first driver, 0 the truck's.
TEST_F(OptionNameTest, OwnerIsTheRowTheLoaderReads)
{
    GeneralData g;
    g.TruckID = 7;
    g.Drivers[0].DriverID = 201;
    EXPECT_EQ(OptionNameOwnerId(g, 1), 201);
    EXPECT_EQ(OptionNameOwnerId(g, 0), 7);
}

TEST_F(OptionNameTest, InsertOnceThenUpdateWithQuotesIntact)
{
    ScopedDialogService dialogs;
    const QString quoted = QStringLiteral("荷主'A社");
    // The first round finds no row and inserts one; the second uses a new form on the same driver
    // and must change that row, so the count stays 1. The padded text of round 0 is overwritten,
    // and only the quoted name is read back.
    for (int round = 0; round < 2; ++round) {
        FrmOptionName form;
        form.SetDb(&db_);
        form.SetDriverID(201);
        form.SetDriverName(QStringLiteral("運転 太郎"));
        form.show();
        Box(form, 0)->setText(round == 0 ? QStringLiteral("  休憩  ") : quoted);
        Box(form, 1)->clear();
        // A quote and SQL words inside a name have to be stored as plain text by the insert and by
        // the update.
        Box(form, 5)->setText(QStringLiteral("x'); DROP TABLE OptionName; --"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdExec_1")), Qt::LeftButton);
        EXPECT_EQ(form.Value(), 1);
        EXPECT_EQ(Rows(201), 1);
    }
    EXPECT_TRUE(dialogs->entries.isEmpty());
    std::array<QString, 6> names;
    ReadOptionNames(db_, 201, names, 1);
    EXPECT_EQ(names[0], quoted);
    EXPECT_EQ(names[1], QString());   // stored empty
    EXPECT_EQ(names[5], QStringLiteral("x'); DROP TABLE OptionName; --"));

    // The trip header takes the names again, and the event texts of 51 to 56 follow.
    GeneralData g;
    g.Drivers[0].DriverID = 201;
    // The owner ID is worked out from the header in the way the loader does it, and the names land
    // in the header, from which the event texts are taken.
    ReadOptionNames(db_, OptionNameOwnerId(g, 1), g.OptionNames, 1);
    EXPECT_EQ(GetEventName(EventNameContextOf(g), 51, false), quoted);
    EXPECT_EQ(GetEventName(EventNameContextOf(g), 56, false), names[5]);

    // The opened dialog shows what was stored.
    FrmOptionName again;
    again.SetDb(&db_);
    again.SetDriverID(201);
    again.show();
    EXPECT_EQ(Box(again, 0)->text(), quoted);
}

TEST_F(OptionNameTest, RefusalsCancelAndTheOwnerlessDefaults)
{
    // One service serves all three blocks, so its entries add up: one after the blank name, two
    // after the database failure.
    ScopedDialogService dialogs;
    {
        FrmOptionName form;
        form.SetDb(&db_);
        form.SetDriverID(0);
        form.show();
        // Without an owner the boxes show "1オプション" to "6オプション" and are locked together with the
        // save button, as there is no ID to save under.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(Box(form, k)->text(), QString::number(k + 1) + QStringLiteral("オプション"));
            EXPECT_FALSE(Box(form, k)->isEnabled());
        }
        EXPECT_FALSE(form.findChild<QPushButton*>(QStringLiteral("cmdExec_1"))->isEnabled());
    }
    {
        FrmOptionName form;
        form.SetDb(&db_);
        form.SetDriverID(201);
        form.show();
        // A first name made of blanks counts as empty: the dialog stays open with one message, and
        // no row is written.
        Box(form, 0)->setText(QStringLiteral("   "));
        form.cmdExec_Click(1);
        EXPECT_EQ(form.Value(), 0);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("入力値確認"));
        EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("ボタン名称1を入力してください。"));
        EXPECT_EQ(Rows(201), 0);

        // The name is valid this time, so it is the cancel button alone that keeps the table
        // empty.
        Box(form, 0)->setText(QStringLiteral("休憩"));
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdExec_0")), Qt::LeftButton);
        EXPECT_EQ(form.Value(), 0);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(Rows(201), 0);
    }
    {
        // A database failure shows its message and keeps the dialog open with the texts.
        ASSERT_TRUE(db_.execute(QStringLiteral("DROP TABLE OptionName")));
        FrmOptionName form;
        form.SetDb(&db_);
        form.SetDriverID(201);
        form.show();
        Box(form, 0)->setText(QStringLiteral("休憩"));
        form.cmdExec_Click(1);
        EXPECT_EQ(form.Value(), 0);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Box(form, 0)->text(), QStringLiteral("休憩"));
        // One entry is left from the blank name, so the failed save added exactly one and opening
        // the form without its table added none.
        ASSERT_EQ(dialogs->entries.size(), 2);
        EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("更新エラー"));
        EXPECT_TRUE(dialogs->entries[1].text.startsWith(QStringLiteral("更新処理中にエラーが発生しました。\n")));
        // The failed save must not leave a transaction open, or later statements on this
        // connection would fall into it.
        EXPECT_FALSE(db_.inTransaction());
    }
}
