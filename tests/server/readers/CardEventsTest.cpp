/*
 * Drives ReadEventData over a card folder made up for each case and checks the item lists, the
 * request fields and the message it leaves behind. A test writes files under events/ through an
 * EventRun, may adjust its config or request, calls read() and then inspects the run. One call
 * reads the event file and the separate files for toll passages, roll calls, collections and
 * disposals, so a test can mix them. Files and settings must be in place before read(). The lists
 * start with one element at index 0, so stored items count from 1.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// The span handed to MakeRequest for each run. Records before 08:00 on 1 April are passed over,
// and reading can move the end earlier, as the code 3 record does in the first test.
const QDateTime kStart = WallTime(2019, 4, 1, 8);
const QDateTime kEnd = WallTime(2019, 4, 3, 18);

// A whole event line has eight fields. The code is the fourth, and the closing 55 comes back as
// CurrentDist, which lets a test see that a stored event was left as read.
QString Line(int code, const QString& time, int truck = 101)
{
    return QStringLiteral("%1,0,%2,%3,100,200,201,55").arg(truck).arg(time).arg(code);
}

// A list size of 1 after read() means nothing was stored, since index 0 is taken from the start; a
// size of 2 means one item.
struct EventRun {
    CardFolder folder;
    ReadRequest request;
    ServerConfig config;
    EventItems events{1};
    CallItems calls{1};
    CollectItems collections{1};
    DisposalItems disposals{1};
    AlldataWarnItems warnings{1};
    QString message;

    // folder is declared before request, so it is already built when this initialiser asks for its
    // path. Swapping the two members would use it before its construction.
    explicit EventRun(int kind = 0) : request(MakeRequest(folder.path(), kind, kStart, kEnd)) { config.BreakTime = 0; }
    bool read() { return ReadEventData(request, config, events, calls, collections, disposals, warnings, message); }
    // Gives the codes in list order, which is not time order: the toll passages (62) follow the
    // last record of the event file even when they happened earlier.
    std::vector<int> codes() const
    {
        std::vector<int> v;
        for (size_t i = 1; i < events.size(); ++i)
            v.push_back(events[i].EventNo);
        return v;
    }
};
} // namespace

TEST(ReadEvent, ConfirmationPairsAndCounters)
{
    EventRun run;
    // Sixteen lines go in and six events come out: 1, 7, 8, 24, 3 and 25. Dropped lines can still
    // have an effect: the two sudden changes at 08:00:00 raise the counters, and the lone 80
    // leaves a warning.
    run.folder.text(QStringLiteral("events/EVENT.dat"), {
        Line(65, "2019/04/01 07:00:00"),   // before the span: not read, not counted
        Line(65, "2019/04/01 08:00:00"),   // before the logon: counted, dropped
        Line(1, "2019/04/01 08:00:00"),
        Line(66, "2019/04/01 08:00:00"),   // same second as the logon time: dropped, counted
        Line(7, "2019/04/01 10:00:00"),
        Line(7, "2019/04/01 10:10:00"),    // second start: dropped
        Line(8, "2019/04/01 10:30:00"),
        Line(10, "2019/04/01 11:00:00"),   // end without a start: dropped
        Line(28, "2019/04/01 11:10:00"),   // door event: kind 1 only
        Line(80, "2019/04/01 11:20:00"),   // marker: never stored
        Line(24, "2019/04/01 12:00:00", 999),   // another vehicle
        Line(24, "2019/04/01 12:00:00"),
        "101,0,bad date,24,0,0,0,0",
        "101,0,2019/04/01 12:00:00,24",         // too few fields
        Line(3, "2019/04/02 17:00:00"),   // record end a day early moves the end
        Line(25, "2019/04/02 18:00:00"),  // already read: stays although after the new end
    });
    // The span these rows are held against is the one the event file has already shortened to 2
    // April 17:00, so the row of 3 April is left out although it lies before kEnd.
    run.folder.text(QStringLiteral("events/etcevent.dat"), {
        "101,0,2019/04/01 13:00:00,3,45,100,200,0,0,0",
        "101,0,2019/04/01 13:30:00,3,45,100,200,0,1200",   // same gate after a free passage: both 3
        "101,0,2019/04/01 14:00:00,4,1,100,200,0,800,201",
        "101,0,2019/04/03 09:00:00,4,1,100,200,0,800,201",   // after the moved end: not read
    });
    ASSERT_TRUE(run.read()) << run.message.toStdString();
    EXPECT_EQ(run.codes(), (std::vector<int>{1, 7, 8, 24, 3, 25, 62, 62, 62}));
    EXPECT_EQ(run.events[1].Date, kStart);
    EXPECT_EQ(run.events[2].Date, WallTime(2019, 4, 1, 10));
    EXPECT_EQ(run.events[4].CurrentDist, 55);
    const OperationDay& op = run.request.Ops[0];
    EXPECT_EQ(op.Acceleration, 1);
    EXPECT_EQ(op.Deceleration, 1);
    // The code 3 record replaces the end of 3 April 18:00. The day count follows it, 1 and 2 April
    // making 2, and Date becomes the day of the new end.
    EXPECT_EQ(op.EndTime, WallTime(2019, 4, 2, 17));
    EXPECT_EQ(op.DayCount, 2);
    EXPECT_EQ(op.Date, WallTime(2019, 4, 2));
    // For a passage CurrentDist holds its type. The free first passage without a driver would be
    // type 1 alone; the paid one at the same gate, 3 and 45, changes it to 3 afterwards.
    EXPECT_EQ(run.events[7].CurrentDist, 3);
    EXPECT_EQ(run.events[8].CurrentDist, 3);
    // The two gate fields are joined into one number: 3 and 45 give 3 * 1000 + 45 = 3045.
    EXPECT_EQ(run.events[8].PlaceID, 3045);
    EXPECT_EQ(run.events[9].CurrentDist, 2);
    EXPECT_EQ(run.events[9].DriverID, 201);
    // Only passages with a toll count, so three stored passages give 2, and the total is 1200 +
    // 800 = 2000.
    EXPECT_EQ(run.request.EtcCount, 2);
    EXPECT_EQ(run.request.EtcTotal, 2000);
    ASSERT_EQ(run.warnings.size(), 2u) << "an 80 without a later 81";
    EXPECT_EQ(run.warnings[1].Warning, 9);

    // With kind 1 the door event 28 is stored. The 80 is answered by an 81, so no warning is
    // added, and neither marker becomes an event.
    EventRun orvane(1);
    // The logon takes the operation start as its time.
    orvane.folder.text(QStringLiteral("events/event.dat"), {Line(1, "2019/04/01 08:05:00"), Line(28, "2019/04/01 11:10:00"),
                                                            Line(80, "2019/04/01 11:20:00"), Line(81, "2019/04/01 11:30:00")});
    ASSERT_TRUE(orvane.read());
    EXPECT_EQ(orvane.codes(), (std::vector<int>{1, 28}));
    EXPECT_EQ(orvane.events[1].Date, kStart);
    EXPECT_EQ(orvane.warnings.size(), 1u);
}

TEST(ReadEvent, NoLogonStoresNothingAndBadNumbersStop)
{
    // Without a logon neither record is stored, yet the read succeeds and the 65 inside the span
    // is still counted.
    EventRun run;
    run.folder.text(QStringLiteral("events/event.dat"), {Line(65, "2019/04/01 09:00:00"), Line(24, "2019/04/01 10:00:00")});
    ASSERT_TRUE(run.read());
    EXPECT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.request.Ops[0].Acceleration, 1);

    // 99999999999 does not fit a 32-bit integer. Unlike a bad date or a short line, which are
    // skipped, this fails the whole read, and the logon before it is not left in the list either.
    EventRun bad;
    bad.folder.text(QStringLiteral("events/event.dat"), {Line(1, "2019/04/01 09:00:00"),
                                                         "101,0,2019/04/01 10:00:00,24,99999999999,0,0,0"});
    EXPECT_FALSE(bad.read());
    EXPECT_EQ(bad.message, QStringLiteral("eventファイルに異常があります"));
    EXPECT_EQ(bad.events.size(), 1u);
}

TEST(ReadCallEvent, AnswersFromQuestionPairs)
{
    // There is no event.dat here, and the read still succeeds. Each stored call also adds an event
    // 44, which needs no logon.
    EventRun run;
    run.folder.text(QStringLiteral("events/callevent.dat"), {
        "101,7,2019/04/01 09:00:00,201,100,200,0,1,3,1,1,2",   // 12 fields: two answers, the second 0
        "101,8,2019/04/01 10:00:00,202,100,200,1,0,4,9",       // 10 fields: no answer
        "101,9,2019/04/01 11:00:00,202,100,200,1,0",           // no roll-call ID
        "101,10,2019/04/01 12:00:00,202,100,200,1,0,4,1,x",    // non-numeric answer: the rest is not read
        "101,11,2019/04/01 13:00:00,202,100,200,1,0,4,1,1",
    });
    ASSERT_TRUE(run.read());
    // Four calls of five rows: the row with the answer x is itself kept, but reading stops there
    // without failing, so the well-formed row of 13:00 is lost.
    ASSERT_EQ(run.calls.size(), 5u);
    const CallItem& c = run.calls[1];
    EXPECT_EQ(c.EventSeqNo, 7);
    EXPECT_EQ(c.TenkoID, 3);
    EXPECT_EQ(c.ReverseFlg, 1);
    // Answers has its own element at index 0, so 3 means two answers. The closing 2 of the row has
    // no field after it and is stored as question 2 with answer 0.
    ASSERT_EQ(c.Answers.size(), 3u);
    EXPECT_EQ(c.Answers[1].SeqNo, 1);
    EXPECT_EQ(c.Answers[1].Ans, 1);
    EXPECT_EQ(c.Answers[2].SeqNo, 2);
    EXPECT_EQ(c.Answers[2].Ans, 0);
    EXPECT_EQ(run.calls[2].Answers.size(), 1u);
    EXPECT_EQ(run.calls[3].TenkoID, 0);
    EXPECT_EQ(run.codes(), (std::vector<int>{44, 44, 44, 44}));
}

TEST(ReadCollect, HeadersAndRows)
{
    EventRun run;
    run.config.HasNP = true;
    run.folder.text(QStringLiteral("events/collect.csv"), {
        "101,x,2019/04/01,y",
        "1,12,a,b,c,5,d,1,2,2019/04/01 09:00:00,2019/04/01 09:10:00,3.5",
        "2,,a,b,c,5,d,1,2,,,1",
        "3,12,a,b,c,5,d,1,2,2019/04/01 09:00:00,2019/04/01 09:10:00",   // 11 fields: skipped
    });
    // The row ends in a comma, so its last field is there but empty, and the end time becomes
    // ZeroDate() instead of the row being dropped.
    run.folder.text(QStringLiteral("events/disposal.csv"), {"101,x,2019/04/01", "100,200,3,4.5,2019/04/01 09:00:00,"});
    ASSERT_TRUE(run.read()) << run.message.toStdString();
    // The header's third field is a date, and SID matches the number before its first slash:
    // 2019/04/01 gives 2019.
    EXPECT_EQ(run.request.SID, 2019);
    ASSERT_EQ(run.collections.size(), 3u);
    EXPECT_FLOAT_EQ(run.collections[1].Value, 3.5f);
    EXPECT_EQ(run.collections[1].HinmokuID, 5);
    EXPECT_EQ(run.collections[2].PlaceID, 0);
    EXPECT_EQ(run.collections[2].StTime, ZeroDate());
    ASSERT_EQ(run.disposals.size(), 2u);
    EXPECT_EQ(run.disposals[1].Houkou, 3);
    EXPECT_EQ(run.disposals[1].EdTime, ZeroDate());

    // A header naming another vehicle fails the read, whereas event.dat merely has the lines of
    // other vehicles passed over.
    EventRun other;
    other.config.HasNP = true;
    other.folder.text(QStringLiteral("events/collect.csv"), {"102,x,2019/04/01", "1,12,a,b,c,5,d,1,2,,,1"});
    EXPECT_FALSE(other.read());
    EXPECT_EQ(other.message, QStringLiteral("回収実績ファイル(collect.csv)に異常があります"));

    // An empty file lacks its header and fails. collect.csv does not exist in this run, yet the
    // message names disposal.csv: a missing file is accepted, an empty one is not.
    EventRun empty;
    empty.config.HasNP = true;
    empty.folder.bytes(QStringLiteral("events/disposal.csv"), {});
    EXPECT_FALSE(empty.read());
    EXPECT_EQ(empty.message, QStringLiteral("処分実績ファイル(disposal.csv)に異常があります"));
}

TEST(ReadEtcEvent, FirstPassageOfGateCodeZeroIsTypeThree)
{
    // Gate code 0 with a toll equals the starting previous passage (code 0, toll 0): type 3. Any
    // other first passage is type 2, a free one without a driver type 1.
    struct Case {
        const char* line;
        int type;
    } cases[] = {
        {"101,0,2019/04/01 13:00:00,0,0,100,200,0,500", 3},
        {"101,0,2019/04/01 13:00:00,0,0,100,200,0,0,201", 3},
        {"101,0,2019/04/01 13:00:00,0,0,100,200,0,0,0", 1},
        {"101,0,2019/04/01 13:00:00,3,45,100,200,0,500", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EventRun run;
        // The 24 stands directly before the passage in the list, carrying 55. A change of type
        // reaching back to a previous passage that does not exist would overwrite that 55.
        run.folder.text(QStringLiteral("events/event.dat"), {Line(1, "2019/04/01 09:00:00"), Line(24, "2019/04/01 10:00:00")});
        run.folder.text(QStringLiteral("events/etcevent.dat"), {QString::fromLatin1(c.line)});
        ASSERT_TRUE(run.read()) << run.message.toStdString();
        ASSERT_EQ(run.codes(), (std::vector<int>{1, 24, 62}));
        EXPECT_EQ(run.events[3].CurrentDist, c.type);
        EXPECT_EQ(run.events[2].CurrentDist, 55) << "the event before the first passage is left alone";
    }
}

TEST(ReadEvent, SuddenChangeCountersBeyondTheirRangeFailTheRead)
{
    for (int code : {65, 66}) {
        SCOPED_TRACE(code);
        EventRun run;
        // Both counters start at 32767, the int16_t maximum, so whichever the code raises, one
        // more would need 32768. The read has to fail rather than wrap to a negative count.
        run.request.Ops[0].Acceleration = std::numeric_limits<int16_t>::max();
        run.request.Ops[0].Deceleration = std::numeric_limits<int16_t>::max();
        run.folder.text(QStringLiteral("events/event.dat"), {Line(1, "2019/04/01 09:00:00"), Line(code, "2019/04/01 10:00:00")});
        EXPECT_FALSE(run.read());
        EXPECT_EQ(run.message, QStringLiteral("eventファイルに異常があります"));
        EXPECT_EQ(run.events.size(), 1u);
    }
}

// A line file is cut where its last line has no end, or where a CR LF file ends with a CR alone
// (cut between the two: its last line is whole and kept); a file whose lines end in a CR or LF
// alone is whole after its last one.
TEST(ReadEtcEvent, CutWhereTheLastLineEndIsIncomplete)
{
    // The gates differ, 45 and 46, and both tolls are paid, so the rows stay two separate
    // passages. Taking 20 bytes of the second ends it at "13:", inside its time, and leaves no
    // usable row.
    const QByteArray first = "101,0,2019/04/01 13:00:00,3,45,100,200,0,500";
    const QByteArray second = "101,0,2019/04/01 13:10:00,3,46,100,200,0,700";
    const struct {
        const char* what;
        QByteArray bytes;
        int passages;
        // A single line ending in CR could belong to either kind of file; it counts as cut. Two
        // lines both ending in CR show that CR alone is the line end, so that file is whole.
        bool cut;
    } cases[] = {
        {"CR LF lines", first + "\r\n" + second + "\r\n", 2, false},
        {"the last LF cut off", first + "\r\n" + second + "\r", 2, true},
        {"the only line's LF cut off", first + "\r", 1, true},
        {"the last line cut inside", first + "\r\n" + second.left(20), 1, true},
        {"LF lines", first + "\n" + second + "\n", 2, false},
        {"CR lines", first + "\r" + second + "\r", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventRun run;
        run.folder.text(QStringLiteral("events/event.dat"), {Line(1, "2019/04/01 09:00:00"), Line(24, "2019/04/01 10:00:00")});
        run.folder.bytes(QStringLiteral("events/etcevent.dat"), c.bytes);
        ASSERT_TRUE(run.read()) << run.message.toStdString();
        const std::vector<int> codes = run.codes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), 62), c.passages);
        // The notice names the time of the last passage kept: 13:10:00 when both rows survive,
        // otherwise 13:00:00. For a whole file the text is built as well, but must not be found.
        const QString told = QStringLiteral("events/etcevent.datが途中で切れています。2019/04/01 ") +
                             (c.passages == 2 ? QStringLiteral("13:10:00") : QStringLiteral("13:00:00")) +
                             QStringLiteral(" より後の料金所の通過は記録がないものとして登録します");
        EXPECT_EQ(run.request.ReaderNotice.contains(told), c.cut) << run.request.ReaderNotice.toStdString();
        if (!c.cut) {
            EXPECT_TRUE(run.request.ReaderNotice.isEmpty()) << run.request.ReaderNotice.toStdString();
        }
    }
}
