// The event-button CSV against a real database: the files compared byte for byte (CP932,
// CR LF, quoted fields, a doubled quote), clock-in and clock-out marks per driver and day, all
// presses, a trip shared by two drivers, chosen drivers, deleted presses, the places, no
// presses, and a failure partway that keeps the files already written.
#include "reports/EventButtonCsv.h"

#include "core/DbConnection.h"
#include "coregui/ScriptedDialogService.h"
#include "core/clsAlarmLong.h"
#include "platform/Cp932.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mdlOutputCSVEventButton;

namespace {

// Reads ISO text such as "2010-05-01T08:02:00". Text that does not parse gives an invalid
// QDateTime without any failure here, so the literals have to be well formed.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Builds the exact bytes of an expected file: the quoted header, then the given lines in CP932. CR
// LF follows the last line too, so an expectation built without it would differ by two bytes.
QByteArray Csv(const QStringList& lines)
{
    QByteArray out = ToCp932(QStringLiteral("\"氏名\",\"日付\",\"時間\",\"出勤・退勤区分\",\"住所\"")) + "\r\n";
    for (const QString& l : lines)
        out += ToCp932(l) + "\r\n";
    return out;
}

class EventButtonCsvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZZ_REQUIRE_TEST_DB(testDb_);
        ASSERT_TRUE(TheDb().open(testDb_.connectionString(), DbEngine::PostgreSql)) << TheDb().lastError().toStdString();
        // The maximum is overwritten by the latest value sent, while the steps are added up. That
        // lets a test compare the final total of the steps with the announced maximum.
        QObject::connect(&max_, &clsAlarmLong::InputValue, [this](qint32 v) { maximum_ = v; });
        QObject::connect(&step_, &clsAlarmLong::InputValue, [this](qint32 v) { steps_ += v; });
        // These are the settings of the default run. Today only shapes the file names
        // (20101201-…), so it can lie well outside the period that is read.
        output_.OutPath = out_.path();
        output_.AllDriverFlag = true;
        output_.Today = QDate(2010, 12, 1);

        exec("INSERT INTO Trucks (ID, TruckNo) VALUES (1, 1)");
        // Driver 7's name holds both a quote and a comma, so its file shows that the quote is
        // doubled and the comma stays inside the field.
        exec("INSERT INTO Drivers (ID, Name) VALUES (3, '三郎'), (5, '五郎'), (7, 'A\"B,C')");
        exec("INSERT INTO Places (ID, Name, Latitude, Longitude) VALUES (9, '本社', '', '')");
        // Two drivers share this trip, so its five presses count once for each of them: 5 x 2,
        // plus the one live press of trip 302, makes the eleven rows the progress check expects.
        trip(301, "2010-05-01T07:00:00", {3, 7});
        press(301, "2010-05-01T08:02:00", 1, 9);
        press(301, "2010-05-01T12:10:00", 2);
        press(301, "2010-05-01T17:45:00", 3);
        press(301, "2010-05-02T08:00:00", 4);
        press(301, "2010-05-02T18:00:00", 5);   // after midnight of the trip's day: still its press
        trip(302, "2010-05-03T09:00:00", {5});
        press(302, "2010-05-03T09:30:00", 1);
        press(302, "2010-05-03T10:00:00", 2, 0, 1);   // deleted
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, Date) VALUES (302, 52, 3, ?)",
             {At("2010-05-03T11:00:00")});   // another event
        // The period used by run() ends on 25 May at 23:59:59, so neither this trip nor its press
        // may reach driver 5's file.
        trip(303, "2010-05-26T09:00:00", {5});   // after the period
        press(303, "2010-05-26T09:30:00", 1);
    }
    // Closes the shared connection before the members are destroyed, so it does not outlive
    // testDb_.
    void TearDown() override { TheDb().close(); }
    // A failing ASSERT leaves only this helper, not its caller. The statements after it still run,
    // but a fatal failure during SetUp keeps the test body from starting.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(TheDb().execute(sql, params)) << TheDb().lastError().toStdString() << "\n" << sql.toStdString();
    }
    void trip(qint32 id, const char* start, std::initializer_list<int> drivers)
    {
        exec("INSERT INTO General (ID, TruckID, StartTime) VALUES (?, 1, ?)", {id, At(start)});
        for (int d : drivers)
            exec("INSERT INTO DriversOfOp (GeneralID, DriverID) VALUES (?, ?)", {id, d});
    }
    // Presses without coordinates: only a registered place names them.
    void press(qint32 general, const char* at, int seq, int place = 0, int deleted = 0)
    {
        // The event number is fixed at 51, the one the CSV reads. Place 0 stands for no registered
        // place, and with NULL coordinates such a press is expected to come out as "GPS未捕捉".
        exec("INSERT INTO EventLog (GeneralID, EventNo, SeqNo, Date, PlaceID, Latitude, Longitude, REC_DelFlag)"
             " VALUES (?, 51, ?, ?, ?, NULL, NULL, ?)",
             {general, seq, At(at), place, deleted});
    }
    bool run()
    {
        return OutputEventButtonCsv(At("2010-04-26T00:00:00"), At("2010-05-25T23:59:59"), output_, &max_, &step_);
    }
    QByteArray file(int driver)
    {
        // The driver number is padded to seven digits, so driver 3 gives 20101201-0000003.csv. The
        // "(missing)" marker keeps a file that cannot be opened apart from one that exists but is
        // empty.
        QFile f(out_.filePath(QStringLiteral("20101201-%1.csv").arg(driver, 7, 10, QLatin1Char('0'))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    TestDb testDb_;
    QTemporaryDir out_;
    ScopedDialogService dialogs_;
    EventCsvOutput output_;
    clsAlarmLong max_, step_;
    qint32 maximum_ = 0, steps_ = 0;
};

} // namespace

TEST_F(EventButtonCsvTest, ClockInAndOutPerDriverAndDay)
{
    // On 1 May trip 301 has presses at 08:02, 12:10 and 17:45. The first becomes mark 1 and the
    // last mark 2, and the one between them gets no line in this mode.
    ASSERT_TRUE(run()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_TRUE(dialogs_->entries.isEmpty());
    EXPECT_EQ(file(3), Csv({QStringLiteral("\"三郎\",\"20100501\",\"08:02\",\"1\",\"本社\""),
                            QStringLiteral("\"三郎\",\"20100501\",\"17:45\",\"2\",\"GPS未捕捉\""),
                            QStringLiteral("\"三郎\",\"20100502\",\"08:00\",\"1\",\"GPS未捕捉\""),
                            QStringLiteral("\"三郎\",\"20100502\",\"18:00\",\"2\",\"GPS未捕捉\"")}));
    // The shared trip's presses are the second driver's too; the quote is doubled.
    EXPECT_EQ(file(7), Csv({QStringLiteral("\"A\"\"B,C\",\"20100501\",\"08:02\",\"1\",\"本社\""),
                            QStringLiteral("\"A\"\"B,C\",\"20100501\",\"17:45\",\"2\",\"GPS未捕捉\""),
                            QStringLiteral("\"A\"\"B,C\",\"20100502\",\"08:00\",\"1\",\"GPS未捕捉\""),
                            QStringLiteral("\"A\"\"B,C\",\"20100502\",\"18:00\",\"2\",\"GPS未捕捉\"")}));
    // A single press is the clock-in only; the deleted press is not read.
    EXPECT_EQ(file(5), Csv({QStringLiteral("\"五郎\",\"20100503\",\"09:30\",\"1\",\"GPS未捕捉\"")}));
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files).size(), 3);
    // Eleven presses read: the maximum twice that, one step per row read and per row written.
    EXPECT_EQ(maximum_, 22);
    // Nine lines are written: four each for drivers 3 and 7, one for driver 5. The two 12:10
    // presses that give no line must be stepped as well, or the total would stop at 20.
    EXPECT_EQ(steps_, 22);
}

TEST_F(EventButtonCsvTest, AllPressesWithAnEmptyMarkAndChosenDrivers)
{
    // With this flag the 12:10 press is listed too, and the mark field stays as an empty quoted
    // pair, so the line still has five fields.
    output_.AllCSVFlag = true;
    output_.AllDriverFlag = false;
    // Driver 7 shares trip 301 with driver 3 but is not chosen. The missing file shows that the
    // choice works on drivers, not on whole trips.
    output_.Drivers = {3, 5};
    ASSERT_TRUE(run()) << dialogs_->messages().join(u'\n').toStdString();
    EXPECT_EQ(file(3), Csv({QStringLiteral("\"三郎\",\"20100501\",\"08:02\",\"\",\"本社\""),
                            QStringLiteral("\"三郎\",\"20100501\",\"12:10\",\"\",\"GPS未捕捉\""),
                            QStringLiteral("\"三郎\",\"20100501\",\"17:45\",\"\",\"GPS未捕捉\""),
                            QStringLiteral("\"三郎\",\"20100502\",\"08:00\",\"\",\"GPS未捕捉\""),
                            QStringLiteral("\"三郎\",\"20100502\",\"18:00\",\"\",\"GPS未捕捉\"")}));
    EXPECT_EQ(file(5), Csv({QStringLiteral("\"五郎\",\"20100503\",\"09:30\",\"\",\"GPS未捕捉\"")}));
    EXPECT_EQ(file(7), QByteArray("(missing)"));
}

TEST_F(EventButtonCsvTest, NoPressesAndAFailurePartway)
{
    // No trip starts in June, so the run returns false with one dialog and leaves no file behind,
    // not even one holding just the header.
    EXPECT_FALSE(OutputEventButtonCsv(At("2010-06-01T00:00:00"), At("2010-06-30T23:59:59"), output_, &max_, &step_));
    ASSERT_EQ(dialogs_->entries.size(), 1);
    EXPECT_EQ(dialogs_->entries[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(dialogs_->entries[0].text, QStringLiteral("該当データがありません。"));
    EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files).isEmpty());

    // Driver 5's file cannot be made: driver 3's finished file stays, driver 7 is not reached.
    ASSERT_TRUE(QDir(out_.path()).mkdir(QStringLiteral("20101201-0000005.csv")));
    // A folder already has the name of driver 5's file, so opening that file for writing fails.
    // The files are made in ascending driver order, which is why driver 3's is complete by then.
    EXPECT_FALSE(run());
    // The dialog service keeps the message of the first run, so the error is the second entry.
    ASSERT_EQ(dialogs_->messages().size(), 2);
    EXPECT_TRUE(dialogs_->messages()[1].startsWith(QStringLiteral("出力時に、エラーが発生しました\n")));
    // Five line ends are the header and driver 3's four clock lines, so the file was finished
    // before the failure.
    EXPECT_EQ(file(3).count("\r\n"), 5);
    EXPECT_EQ(file(7), QByteArray("(missing)"));
}

TEST(EventButtonCsvRules, DayGroupsAndQuoting)
{
    // A group is one driver on one day. The fourth row has the same day as the third but another
    // driver, and the fifth has the same driver but another day, so each of them starts a new
    // group.
    std::vector<EventButtonRow> rows{{1, {}, QStringLiteral("2010/05/01 08:00:00"), {}, {}},
                                     {1, {}, QStringLiteral("2010/05/01 09:00:00"), {}, {}},
                                     {1, {}, QStringLiteral("2010/05/01 10:00:00"), {}, {}},
                                     {2, {}, QStringLiteral("2010/05/01 11:00:00"), {}, {}},
                                     {2, {}, QStringLiteral("2010/05/02 07:00:00"), {}, {}},
                                     {2, {}, QStringLiteral("2010/05/02 19:00:00"), {}, {}}};
    MarkClockKinds(rows);
    QStringList kinds;
    for (const auto& r : rows)
        kinds << r.ClockKind;
    // Driver 1's three presses give 1, empty, 2. Driver 2's lone press on 1 May gives just 1, and
    // the two presses on 2 May give 1 and 2.
    EXPECT_EQ(kinds, (QStringList{"1", "", "2", "1", "1", "2"}));
    // A null string still gives an empty quoted pair, so the fields after it keep their position.
    EXPECT_EQ(CsvLine({QStringLiteral("a\"b"), QString(), QStringLiteral("x,y")}), QStringLiteral("\"a\"\"b\",\"\",\"x,y\""));
}
