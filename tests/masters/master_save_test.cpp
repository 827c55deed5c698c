// Saving and logically deleting master rows on a real database: the checks with their messages
// and focus, insert, update, delete and revival per master in one transaction, option-button
// rows of drivers, the places' intersection text, and values that must travel as parameters.
#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/ValueConverters.h"
#include "masters/MasterSave.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

namespace {

// Several tests count whole tables, so each relies on starting with only the rows that the schema
// brings. As in any fixture, the members are destroyed in reverse order, the connection before its
// database.
class MasterSaveTest : public ::testing::Test {
protected:
    TestDb tdb;
    DbConnection db;
    // Stands in for real message boxes. Every box shown is added to entries with its title, text,
    // icon and kind, and yesNoAnswers supplies the replies to questions.
    ScopedDialogService dialogs;

    // The connection string is read only after the macro has dealt with the test database. A
    // failed open ends SetUp, and GoogleTest then leaves out the test body.
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(tdb);
        ASSERT_TRUE(db.open(tdb.connectionString(), DbEngine::PostgreSql)) << db.lastError().toStdString();
    }
    // The ASSERT returns from this helper alone, so a failed statement is reported with its SQL
    // but does not stop the calling test.
    void Exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(db.execute(sql, params)) << sql.toStdString() << ": " << db.lastError().toStdString();
    }
    // Uses EXPECT because ASSERT needs a function returning void. After a failed query the test
    // goes on with whatever value came back.
    QVariant Value(const QString& sql, const QVariantList& params = {})
    {
        bool ok = false;
        const QVariant v = db.scalar(sql, params, &ok);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << db.lastError().toStdString();
        return v;
    }
    // Reads any whole number, so the tests also use it for flags such as REC_DelFlag.
    qint64 Count(const QString& sql, const QVariantList& params = {}) { return NzInteger(Value(sql, params)); }
    // Without any message this gives an empty string, since last() must not be called on an empty
    // list.
    QString LastMessage() { return dialogs->entries.isEmpty() ? QString() : dialogs->entries.last().text; }

    // Fills the text boxes from index 0 in the order given and leaves the rest, and all of BoxId,
    // at their defaults. These indexes are the ones that FocusBox reports, and the list must not
    // be longer than BoxText.
    static MasterEditInput Input(int type, std::initializer_list<QString> texts)
    {
        MasterEditInput in;
        in.ConfigType = type;
        int i = 0;
        for (const QString& t : texts)
            in.BoxText[i++] = t;
        return in;
    }
    // Boxes 3 to 5 are class, office and driver. Their texts stay empty and the numbers go into
    // BoxId, which is what the checks and the saved columns use. Box 6 is the template name that
    // ends up in H_RES_01.
    static MasterEditInput Truck(const QString& id, const QString& no, const QString& reg, qint64 cls, qint64 office,
                                 qint64 driver = 0)
    {
        MasterEditInput in = Input(86, {id, no, reg, QString(), QString(), QString(), QStringLiteral("TEMPLATE_A")});
        in.BoxId[3] = cls;
        in.BoxId[4] = office;
        in.BoxId[5] = driver;
        return in;
    }
    // The office goes in as a number in BoxId[2]; box 2 has no text.
    static MasterEditInput Driver(const QString& id, const QString& name, qint64 office)
    {
        MasterEditInput in = Input(87, {id, name});
        in.BoxId[2] = office;
        return in;
    }
    // Box 0 holds a text such as "7:x" and, beside it, the driver's number in BoxId.
    static MasterEditInput Option(qint64 driver, const QString& name)
    {
        MasterEditInput in = Input(89, {QString::number(driver) + QStringLiteral(":x"), name});
        in.BoxId[0] = driver;
        return in;
    }
};

TEST_F(MasterSaveTest, EveryCheckHasItsMessageAndFocus)
{
    // Number 77 belongs to a live vehicle with ID 5, which the duplicate message must name. Number
    // 88 belongs to a deleted one.
    Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,REC_DelFlag) VALUES (5,77,'x',0),(6,88,'y',1)"));
    // Each input breaks one rule and is otherwise filled in. "0", "abc" and "-3" all count as a
    // missing ID, and 10000000 has eight digits where seven are allowed. A name of blanks counts
    // as empty, and so does one that begins with NUL; a NUL further in gets a message of its own,
    // tested below.
    const struct {
        MasterEditInput in;
        const char* message;
        int focus;
    } cases[] = {
        {Input(84, {QStringLiteral("0"), QStringLiteral("a")}), "ID番号を入力してください。", 0},
        {Input(84, {QStringLiteral("abc"), QStringLiteral("a")}), "ID番号を入力してください。", 0},
        {Input(84, {QStringLiteral("-3"), QStringLiteral("a")}), "ID番号を入力してください。", 0},
        {Input(84, {QStringLiteral("10000000"), QStringLiteral("a")}), "IDは、7桁までの数値で入力してください。", 0},
        {Input(84, {QStringLiteral("1"), QStringLiteral("  ")}), "車種名を入力してください。", 1},
        {Input(85, {QStringLiteral("1"), QString(QChar(0)) + QStringLiteral("x")}), "所属名を入力してください。", 1},
        {Truck(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("r"), 1, 1), "車両№を入力してください。", 1},
        {Truck(QStringLiteral("1"), QStringLiteral("77"), QStringLiteral("r"), 1, 1), "【ID番号: 5】に同じ車両№が存在します。", 1},
        {Truck(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral(" "), 1, 1), "登録番号を入力してください。", 2},
        {Truck(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("r"), 0, 1), "車種コードを入力してください。", 3},
        {Truck(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("r"), 1, 0), "所属コードを入力してください。", 4},
        {Driver(QStringLiteral("1"), QString(), 1), "乗務員名を入力してください。", 1},
        {Driver(QStringLiteral("1"), QStringLiteral("d"), 0), "所属コードを入力してください。", 2},
        {Input(88, {QStringLiteral("1"), QString(), QString(), QStringLiteral("a"), QStringLiteral("N1"), QStringLiteral("E1")}),
         "場所名を入力してください。", 1},
        {Input(88, {QStringLiteral("1"), QStringLiteral("n"), QString(), QString(), QStringLiteral("N1"), QStringLiteral("E1")}),
         "住所を入力してください。", 3},
        {Input(88, {QStringLiteral("1"), QStringLiteral("n"), QString(), QStringLiteral("a"), QString(), QStringLiteral("E1")}),
         "緯度情報を入力してください。", 4},
        {Input(88, {QStringLiteral("1"), QStringLiteral("n"), QString(), QStringLiteral("a"), QStringLiteral("N1"), QString()}),
         "経度情報を入力してください。", 5},
        {Option(0, QStringLiteral("b")), "ID番号を入力してください。", 0},
        {Option(3, QString()), "ボタン名称を入力してください。", 1},
    };
    for (const auto& c : cases) {
        // Entries pile up over the loop, so the count is taken before each save to prove that
        // exactly one message was added.
        const int before = int(dialogs->entries.size());
        const MasterSaveResult r = SaveMaster(db, c.in, false);
        EXPECT_EQ(r.Outcome, MasterSaveOutcome::CheckFailed) << c.message;
        EXPECT_EQ(r.FocusBox, c.focus) << c.message;
        // Must be an ASSERT: the following lines read the last entry, which would belong to an
        // earlier case or not exist.
        ASSERT_EQ(dialogs->entries.size(), before + 1) << c.message;
        EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("入力値確認"));
        EXPECT_EQ(dialogs->entries.last().icon, DialogIcon::Warning);
        EXPECT_EQ(LastMessage(), QString::fromUtf8(c.message));
    }
    // The two vehicles are those inserted above, so no refused save wrote anything. The sum below
    // is zero only if both tables are empty.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Trucks")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Class")) + Count(QStringLiteral("SELECT COUNT(*) FROM Places")), 0);
}

TEST_F(MasterSaveTest, OfficeIdRulesWithAndWithoutHighwayDistance)
{
    const char* six = "IDは、6桁までの数値で入力してください。";
    const char* low = "IDは、'010000'以上の数値で入力してください。";
    const char* seven = "IDは、7桁までの数値で入力してください。";
    // With highway distance the ID must lie between 10000 and 999999, but 9999999 is accepted
    // although 9999998 is not. Without it only the limit of seven digits applies. So 10000000
    // fails both ways, each with its own message, and 9999 fails only with highway distance.
    // "010000" is judged by its value, 10000.
    const struct {
        const char* id;
        const char* highway;   // nullptr: accepted
        const char* plain;
    } cases[] = {
        {"9999", low, nullptr},       {"10000", nullptr, nullptr},  {"010000", nullptr, nullptr},
        {"999999", nullptr, nullptr}, {"1000000", six, nullptr},    {"9999999", nullptr, nullptr},
        {"9999998", six, nullptr},    {"10000000", six, seven},
    };
    for (const auto& c : cases) {
        for (bool highway : {true, false}) {
            const MasterCheckResult r = CheckMasterInput(db, Input(85, {QString::fromUtf8(c.id), QStringLiteral("営業所")}), highway);
            // Picks the expectation for this mode. nullptr means that the input passes, and then
            // the message must be empty as well.
            const char* expected = highway ? c.highway : c.plain;
            EXPECT_EQ(r.Ok, expected == nullptr) << c.id << " highway " << highway;
            EXPECT_EQ(r.Message, expected ? QString::fromUtf8(expected) : QString()) << c.id << " highway " << highway;
        }
    }
    // The saved office keeps the number, whatever leading zeros the box showed.
    ASSERT_EQ(SaveMaster(db, Input(85, {QStringLiteral("010000"), QStringLiteral("本社")}), true).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Belongs WHERE ID=10000")), 1);
}

TEST_F(MasterSaveTest, TruckNumberDuplicatesExcludeItselfAndDeletedVehicles)
{
    // Vehicles 5 and 7 are live and 6 is deleted, each with its own number.
    Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,RegNumber,REC_DelFlag) VALUES (5,77,'a',0),(6,88,'b',1),(7,99,'c',0)"));
    // FindSameTruckNo takes the vehicle's own ID and then the number. It returns the ID of another
    // live vehicle with that number, or 0 if there is none.
    EXPECT_EQ(FindSameTruckNo(db, 5, 77), 0);    // itself
    EXPECT_EQ(FindSameTruckNo(db, 1, 77), 5);
    EXPECT_EQ(FindSameTruckNo(db, 1, 88), 0);    // only a deleted vehicle has it
    EXPECT_EQ(FindSameTruckNo(db, 5, 99), 7);
    // The same rule seen through the full check: a vehicle may be saved again under its own
    // number, and a new one may take the number of a deleted vehicle.
    EXPECT_TRUE(CheckMasterInput(db, Truck(QStringLiteral("5"), QStringLiteral("77"), QStringLiteral("a"), 1, 1), false).Ok);
    EXPECT_TRUE(CheckMasterInput(db, Truck(QStringLiteral("2"), QStringLiteral("88"), QStringLiteral("a"), 1, 1), false).Ok);
}

// Per master: insert, update, logical delete, and revival by saving the deleted ID again.
TEST_F(MasterSaveTest, InsertUpdateDeleteAndReviveEachMaster)
{
    // Each case holds two inputs with the same ID, the first for the insert and the revival, the
    // second for the update. One of the two has an apostrophe in a text, which would break a
    // statement built by pasting. In the check lists, || gives NULL as soon as one part is NULL,
    // so the result also proves that an empty kana is stored as empty text. H_USR_01 is expected
    // to be NULL and therefore needs COALESCE.
    const struct {
        MasterEditInput first;
        MasterEditInput second;
        const char* table;
        const char* check;   // a column list compared after each save
        QString afterInsert;
        QString afterUpdate;
    } cases[] = {
        {Input(84, {QStringLiteral("3"), QStringLiteral("大型")}), Input(84, {QStringLiteral("3"), QStringLiteral("大型'冷凍")}), "Class",
         "Name", QStringLiteral("大型"), QStringLiteral("大型'冷凍")},
        {Input(85, {QStringLiteral("12"), QStringLiteral("本社")}), Input(85, {QStringLiteral("12"), QStringLiteral("O'Hara営業所")}),
         "Belongs", "Name", QStringLiteral("本社"), QStringLiteral("O'Hara営業所")},
        {Truck(QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("品川100あ12-34"), 3, 12),
         Truck(QStringLiteral("4"), QStringLiteral("13"), QStringLiteral("品川'1"), 3, 12, 7), "Trucks",
         "CAST(TruckNo AS varchar)||'|'||RegNumber||'|'||CAST(ClassID AS varchar)||'|'||CAST(BelongID AS varchar)||'|'||"
         "CAST(DriverID AS varchar)||'|'||H_RES_01||'|'||CAST(Type AS varchar)",
         QStringLiteral("12|品川100あ12-34|3|12|0|TEMPLATE_A|0"), QStringLiteral("13|品川'1|3|12|7|TEMPLATE_A|1")},
        {Driver(QStringLiteral("7"), QStringLiteral("山田太郎"), 12), Driver(QStringLiteral("7"), QStringLiteral("山田'次郎"), 13), "Drivers",
         "Name||'|'||CAST(BelongID AS varchar)", QStringLiteral("山田太郎|12"), QStringLiteral("山田'次郎|13")},
        {Input(88, {QStringLiteral("9"), QStringLiteral("本社前"), QStringLiteral("ﾎﾝｼｬ"), QStringLiteral("東京都'1"),
                    QStringLiteral("N35.40123456"), QStringLiteral("E139.45000000")}),
         Input(88, {QStringLiteral("9"), QStringLiteral("本社裏"), QString(), QStringLiteral("東京都2"), QStringLiteral("N35.1"),
                    QStringLiteral("E139.2")}),
         "Places", "Name||'|'||Kana||'|'||H_ADDR||'|'||Latitude||'|'||Longitude||'|'||COALESCE(H_USR_01,'NULL')",
         QStringLiteral("本社前|ﾎﾝｼｬ|東京都'1|N35.40123456|E139.45000000|NULL"), QStringLiteral("本社裏||東京都2|N35.1|E139.2|NULL")},
    };
    // A copy, not a reference, because the cases are const and the vehicle's second input is
    // changed below.
    for (auto c : cases) {
        const QString table = QString::fromLatin1(c.table);
        // Table and column names cannot be bound as parameters, so they are joined in from the
        // constants above; the ID is bound.
        const QString select = QStringLiteral("SELECT ") + QString::fromLatin1(c.check) + QStringLiteral(" FROM ") + table +
                               QStringLiteral(" WHERE ID=?");
        const qint64 id = NzInteger(Val(c.first.BoxText[0]));
        // Turns Type from 0 to 1 in the update, as the last field of the expected vehicle text
        // shows.
        if (c.second.ConfigType == 86)
            c.second.BusinessBike = true;

        // The table has no row with this ID yet, so the save inserts, which the message confirms.
        ASSERT_EQ(SaveMaster(db, c.first, false).Outcome, MasterSaveOutcome::Saved) << c.table << LastMessage().toStdString();
        EXPECT_EQ(LastMessage(), QStringLiteral("データを新規登録しました。")) << c.table;
        EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("確認"));
        EXPECT_EQ(NzText(Value(select, {id})), c.afterInsert) << c.table;
        EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM ") + table + QStringLiteral(" WHERE ID=?"), {id}), 0);
        // Only checks that a creation date was written, as its value depends on the clock.
        EXPECT_FALSE(NzText(Value(QStringLiteral("SELECT REC_NewDate FROM ") + table + QStringLiteral(" WHERE ID=?"), {id})).isEmpty());

        // The same ID now finds its row, so the save updates it. The count further down proves
        // that no second row appeared; ID>0 leaves out the driver row that comes with the schema.
        ASSERT_EQ(SaveMaster(db, c.second, false).Outcome, MasterSaveOutcome::Saved) << c.table;
        EXPECT_EQ(LastMessage(), QStringLiteral("データを更新しました。")) << c.table;
        EXPECT_EQ(NzText(Value(select, {id})), c.afterUpdate) << c.table;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ID>0")), 1) << c.table;

        // A refused question must return false and leave the flag at 0. The scripted yes/no
        // answers also serve OK/Cancel boxes.
        dialogs->yesNoAnswers = {false};   // Cancel
        EXPECT_FALSE(DeleteMasterRow(db, c.second.ConfigType, false, c.second.BoxText[0]));
        EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM ") + table + QStringLiteral(" WHERE ID=?"), {id}), 0);
        dialogs->yesNoAnswers = {true};
        EXPECT_TRUE(DeleteMasterRow(db, c.second.ConfigType, false, c.second.BoxText[0]));
        EXPECT_EQ(dialogs->entries.last().kind, QStringLiteral("okcancel"));
        EXPECT_EQ(dialogs->entries.last().title, QStringLiteral("削除確認"));
        EXPECT_EQ(dialogs->entries.last().text, QStringLiteral("データを削除します。\nよろしいですか？"));
        // Deletion only sets the flag. The row stays in the table, and the revival below depends
        // on that.
        EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM ") + table + QStringLiteral(" WHERE ID=?"), {id}), 1) << c.table;

        // Saving the deleted ID again revives the row with the saved values.
        ASSERT_EQ(SaveMaster(db, c.first, false).Outcome, MasterSaveOutcome::Saved) << c.table;
        // The deleted row still exists, so the revival is reported as an update, not as a new
        // entry.
        EXPECT_EQ(LastMessage(), QStringLiteral("データを更新しました。")) << c.table;
        EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM ") + table + QStringLiteral(" WHERE ID=?"), {id}), 0) << c.table;
        // Every compared column returns to the first input. For the vehicle this takes DriverID
        // from 7 back to 0 and Type from 1 back to 0.
        EXPECT_EQ(NzText(Value(select, {id})), c.afterInsert) << c.table;
    }

    // Option-button names: insert and update keyed by the driver; no deletion.
    ASSERT_EQ(SaveMaster(db, Option(7, QStringLiteral("休憩")), false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(LastMessage(), QStringLiteral("データを更新しました。"));   // the driver's save made the row
    EXPECT_EQ(NzText(Value(QStringLiteral("SELECT Opt1Name FROM OptionName WHERE VehicleID=7"))), QStringLiteral("休憩"));
    // No driver 42 was saved, so there is no row for it yet and this save has to insert one.
    ASSERT_EQ(SaveMaster(db, Option(42, QStringLiteral("荷待ち")), false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(LastMessage(), QStringLiteral("データを新規登録しました。"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OptionName")), 2);
    // Type 89 has no logical deletion: the call returns false and both rows, 7 and 42, remain.
    EXPECT_FALSE(DeleteMasterRow(db, 89, false, QStringLiteral("42")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OptionName")), 2);
}

TEST_F(MasterSaveTest, DeleteWithoutALoadedRowOnlyAsks)
{
    Exec(QStringLiteral("INSERT INTO Class (ID,Name,REC_DelFlag) VALUES (3,'a',0)"));
    // The true stands for "no row loaded". Although ID 3 exists, the call must stop at a single
    // notice, without asking for confirmation or setting the flag.
    EXPECT_FALSE(DeleteMasterRow(db, 84, true, QStringLiteral("3")));
    ASSERT_EQ(dialogs->entries.size(), 1);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("確認"));
    EXPECT_EQ(dialogs->entries[0].text, QStringLiteral("削除するデータを選択してください。"));
    EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM Class WHERE ID=3")), 0);
    // Only the row itself is marked: an office's vehicles stay as they are.
    Exec(QStringLiteral("INSERT INTO Belongs (ID,Name,REC_DelFlag) VALUES (4,'b',0)"));
    // This vehicle refers to office 4, so a deletion that cascaded would show in its own flag.
    Exec(QStringLiteral("INSERT INTO Trucks (ID,TruckNo,BelongID,REC_DelFlag) VALUES (1,1,4,0)"));
    dialogs->yesNoAnswers = {true};
    EXPECT_TRUE(DeleteMasterRow(db, 85, false, QStringLiteral("4")));
    EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM Belongs WHERE ID=4")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT REC_DelFlag FROM Trucks WHERE ID=1")), 0);
}

TEST_F(MasterSaveTest, DriversGetTheirOptionNameRow)
{
    // New driver: "オプション1"; existing driver without a row: "オプションボタン押し"; a row kept.
    ASSERT_EQ(SaveMaster(db, Driver(QStringLiteral("1"), QStringLiteral("新人"), 2), false).Outcome, MasterSaveOutcome::Saved);
    // Writing these drivers with plain SQL bypasses SaveMaster, which is how a driver comes to
    // exist without an option-name row. Driver 3 then gets one by hand, with both names filled.
    Exec(QStringLiteral("INSERT INTO Drivers (ID,Name,BelongID,REC_DelFlag) VALUES (2,'既存',2,0),(3,'名前あり',2,0)"));
    Exec(QStringLiteral("INSERT INTO OptionName (VehicleID,Opt1Name,Opt2Name) VALUES (3,'残す','二番')"));
    ASSERT_EQ(SaveMaster(db, Driver(QStringLiteral("2"), QStringLiteral("既存"), 2), false).Outcome, MasterSaveOutcome::Saved);
    ASSERT_EQ(SaveMaster(db, Driver(QStringLiteral("3"), QStringLiteral("名前あり"), 2), false).Outcome, MasterSaveOutcome::Saved);
    // Joining with || would give NULL if Opt2Name were NULL, so the results ending in "|" show
    // that new rows store it as empty text.
    const QString sql = QStringLiteral("SELECT Opt1Name||'|'||Opt2Name FROM OptionName WHERE VehicleID=?");
    EXPECT_EQ(NzText(Value(sql, {1})), QStringLiteral("オプション1|"));
    EXPECT_EQ(NzText(Value(sql, {2})), QStringLiteral("オプションボタン押し|"));
    EXPECT_EQ(NzText(Value(sql, {3})), QStringLiteral("残す|二番"));
    // One row for each driver: saving driver 3 must not add a second one.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OptionName")), 3);
}

TEST_F(MasterSaveTest, PlaceIntersectionTextOrNull)
{
    MasterEditInput p = Input(88, {QStringLiteral("5"), QStringLiteral("交差点"), QString(), QStringLiteral("住所"),
                                   QStringLiteral("N35.1"), QStringLiteral("E139.1")});
    // COALESCE tells NULL from empty text, which would otherwise look alike once read.
    const QString sql = QStringLiteral("SELECT COALESCE(H_USR_01,'NULL') FROM Places WHERE ID=5");
    p.IntersectionInfo = QStringLiteral("090020003020270020003020");
    ASSERT_EQ(SaveMaster(db, p, false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(NzText(Value(sql)), p.IntersectionInfo);
    // Clearing the text must reach the column as NULL through the update, replacing the value
    // stored just before.
    p.IntersectionInfo.clear();   // four empty boxes
    ASSERT_EQ(SaveMaster(db, p, false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(NzText(Value(sql)), QStringLiteral("NULL"));
    // A new ID sends the same empty text through the insert, which must store NULL as well.
    p.BoxText[0] = QStringLiteral("6");
    ASSERT_EQ(SaveMaster(db, p, false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Places WHERE ID=6 AND H_USR_01 IS NULL")), 1);
}

TEST_F(MasterSaveTest, TypedTextIsNeverSql)
{
    // Pasted into a statement, this name would close the literal and run the DELETE. As a
    // parameter it is stored and read back character for character.
    const QString name = QStringLiteral("x'); DELETE FROM Class; --");
    Exec(QStringLiteral("INSERT INTO Class (ID,Name,REC_DelFlag) VALUES (1,'keep',0)"));
    ASSERT_EQ(SaveMaster(db, Input(84, {QStringLiteral("2"), name}), false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(NzText(Value(QStringLiteral("SELECT Name FROM Class WHERE ID=2"))), name);
    // A numeric box with text after the number saves the number alone.
    ASSERT_EQ(SaveMaster(db, Input(84, {QStringLiteral("3 OR 1=1"), QStringLiteral("c")}), false).Outcome, MasterSaveOutcome::Saved);
    // The three rows are 1, 2 and 3. That number proves both that nothing was deleted and that "3
    // OR 1=1" was saved under ID 3.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Class")), 3);
    EXPECT_EQ(NzText(Value(QStringLiteral("SELECT Name FROM Class WHERE ID=1"))), QStringLiteral("keep"));
}

TEST_F(MasterSaveTest, TextTooLongForItsColumnOrHoldingNulIsRefusedNamingTheField)
{
    // Each of these characters takes three bytes in UTF-8, so the text is 150 bytes long. It must
    // still pass a limit of 50 that counts characters.
    const QString fifty(50, QChar(u'名'));
    const QString fiftyOne = fifty + QStringLiteral("x");
    const QString withNul = QStringLiteral("山田") + QChar(0) + QStringLiteral("太郎");
    // A valid place. The two copies below each spoil one field, so no other check can cause the
    // refusal.
    MasterEditInput place = Input(88, {QStringLiteral("5"), QStringLiteral("本社"), QString(), QStringLiteral("住所"),
                                       QStringLiteral("N35.1"), QStringLiteral("E139.1")});
    MasterEditInput longAddress = place;
    // One character more than the 90 that the address column takes.
    longAddress.BoxText[3] = QString(91, QChar(u'丁'));
    MasterEditInput nulKana = place;
    nulKana.BoxText[2] = QStringLiteral("ﾎﾝ") + QChar(0);
    // The messages name the field by its label and, when it is too long, give the present length:
    // 51 characters against a limit of 50. The focus goes to the box of that same field.
    const struct {
        MasterEditInput in;
        const char* message;
        int focus;
    } cases[] = {
        {Input(84, {QStringLiteral("1"), fiftyOne}), "「車種名称」は50文字以内で入力してください。（現在51文字）", 1},
        {Input(85, {QStringLiteral("1"), withNul}), "「所属名称」に使用できない文字（NUL）が含まれています。", 1},
        {Driver(QStringLiteral("7"), fiftyOne, 1), "「乗務員名」は50文字以内で入力してください。（現在51文字）", 1},
        {Driver(QStringLiteral("7"), withNul, 1), "「乗務員名」に使用できない文字（NUL）が含まれています。", 1},
        {Truck(QStringLiteral("3"), QStringLiteral("33"), fiftyOne, 1, 1), "「登録番号」は50文字以内で入力してください。（現在51文字）", 2},
        {longAddress, "「住所」は90文字以内で入力してください。（現在91文字）", 3},
        {nulKana, "「フリガナ」に使用できない文字（NUL）が含まれています。", 2},
        {Option(7, fiftyOne), "「ボタン名称」は50文字以内で入力してください。（現在51文字）", 1},
    };
    const QStringList tables{"Class", "Belongs", "Drivers", "Trucks", "Places", "OptionName"};
    // Counts are taken beforehand because Drivers is not empty at the start, and the comparison
    // after the loop then needs no fixed numbers.
    std::vector<qint64> before;
    for (const QString& t : tables)
        before.push_back(Count(QStringLiteral("SELECT COUNT(*) FROM ") + t));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Emptied for each case, so that one entry means one message from this save alone.
        dialogs->entries.clear();
        const MasterSaveResult r = SaveMaster(db, c.in, false);
        EXPECT_EQ(r.Outcome, MasterSaveOutcome::CheckFailed);
        EXPECT_EQ(r.FocusBox, c.focus);
        ASSERT_EQ(dialogs->entries.size(), 1);
        EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("入力値確認"));
        EXPECT_EQ(dialogs->entries[0].text, QString::fromUtf8(c.message));
    }
    for (qsizetype i = 0; i < tables.size(); ++i)
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + tables[i]), before[size_t(i)]) << tables[i].toStdString();
    // Exactly the column's length, in characters however wide, is stored whole.
    ASSERT_EQ(SaveMaster(db, Driver(QStringLiteral("7"), fifty, 1), false).Outcome, MasterSaveOutcome::Saved);
    EXPECT_EQ(NzText(Value(QStringLiteral("SELECT Name FROM Drivers WHERE ID=7"))), fifty);
}

TEST_F(MasterSaveTest, AFailingStatementRollsTheWholeSaveBack)
{
    // The driver's row is written, then its option-button row fails: nothing stays.
    Exec(QStringLiteral("CREATE FUNCTION zz_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
    Exec(QStringLiteral("CREATE TRIGGER zz_refuse BEFORE INSERT ON OptionName FOR EACH ROW EXECUTE FUNCTION zz_refuse()"));
    const qint64 before = Count(QStringLiteral("SELECT COUNT(*) FROM Drivers"));
    // Driver 8 is new, so the save has to insert an option-name row, and that is where the trigger
    // strikes.
    const MasterSaveResult r = SaveMaster(db, Driver(QStringLiteral("8"), QStringLiteral("失敗"), 1), false);
    EXPECT_EQ(r.Outcome, MasterSaveOutcome::Failed);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Drivers")), before);
    // Two boxes appear in order: the first names the ID and carries the database's own error text,
    // the second reports in general that the update failed.
    ASSERT_EQ(dialogs->entries.size(), 2);
    EXPECT_EQ(dialogs->entries[0].title, QStringLiteral("登録エラー"));
    // Only the start is compared, since the wording that follows comes from the database; the next
    // check looks for the trigger's text in it.
    EXPECT_TRUE(dialogs->entries[0].text.startsWith(QStringLiteral("【ID番号：8】の登録中にエラーが発生しました。\n")));
    EXPECT_TRUE(dialogs->entries[0].text.contains(QStringLiteral("refused")));
    EXPECT_EQ(dialogs->entries[1].title, QStringLiteral("更新エラー"));
    EXPECT_EQ(dialogs->entries[1].icon, DialogIcon::Critical);
    EXPECT_EQ(dialogs->entries[1].text, QStringLiteral("更新処理中にエラーが発生しました。\n"));
    // The rollback must also end the transaction. PostgreSQL refuses further commands in a failed
    // transaction until it is rolled back, so the connection would be unusable for the next save.
    EXPECT_FALSE(db.inTransaction());
}

}  // namespace
