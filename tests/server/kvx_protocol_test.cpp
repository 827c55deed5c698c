// The wire protocol of the import server: cutting frames out of the byte stream, taking the
// fields of a "read" request, and building the "J" and "I" reply records.
#include "platform/Cp932.h"
#include "server/KvxProtocol.h"

#include <gtest/gtest.h>

using namespace kvx;

namespace {

QByteArray frameOf(const QStringList& fields) { return BuildRequestFrame(fields); }

// Plays the arrivals into one new buffer, as if each were a separate read from the socket, and
// returns the frames in the order they came out.
std::vector<QByteArray> feed(const std::vector<QByteArray>& arrivals)
{
    KvxFrameBuffer buffer;
    std::vector<QByteArray> frames;
    for (const QByteArray& a : arrivals) {
        buffer.append(a);
        // Draining until nothing comes back matters: one arrival can complete two frames, and
        // taking only one per arrival would lose the last.
        while (auto f = buffer.takeFrame())
            frames.push_back(*f);
    }
    return frames;
}

} // namespace

TEST(KvxFrameBuffer, CutsCompleteFramesOutOfTheStream)
{
    const QByteArray a = frameOf({"read", "/w/a", "0"});
    const QByteArray b = frameOf({"end"});
    struct Case {
        const char* name;
        std::vector<QByteArray> arrivals;
        std::vector<QByteArray> expected;
    };
    // The cuts fall inside a frame on purpose: a.left(3) ends after the "r" of "read", and
    // b.left(2) holds only the FS and the first tab. An FS starts a frame afresh, so the
    // unfinished head before a whole frame is discarded, not joined to it.
    const Case cases[] = {
        {"whole", {a}, {a}},
        {"split in three", {a.left(3), a.mid(3, 5), a.mid(8)}, {a}},
        {"two in one arrival", {a + b}, {a, b}},
        {"second split across arrivals", {a + b.left(2), b.mid(2)}, {a, b}},
        {"garbage before a frame", {QByteArray("xx\tyy") + a}, {a}},
        {"garbage between frames", {a + "junk", b}, {a, b}},
        {"head never finished, then a whole frame", {QByteArray("\x1c\tread\t/w/x"), a}, {a}},
        {"no ETB yet", {a.chopped(1)}, {}},
        {"stray ETB alone", {QByteArray("\x17") + a}, {a}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feed(c.arrivals), c.expected) << c.name;
}

TEST(KvxFrameBuffer, DropsAnEndlessFrameHead)
{
    KvxFrameBuffer buffer;
    // With the FS this makes kMaxPending + 11 bytes and no ETB, so the buffer has to give the
    // frame up.
    buffer.append(QByteArray("\x1c") + QByteArray(KvxFrameBuffer::kMaxPending + 10, 'a'));
    EXPECT_FALSE(buffer.takeFrame());
    // Its beginning is kept once, for the service to tell whether a client waits for an answer.
    const std::optional<QByteArray> head = buffer.takeDroppedHead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), KvxFrameBuffer::kDroppedHeadKept);
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \x1c escape.
    EXPECT_TRUE(head->startsWith("\x1c" "aaa"));
    EXPECT_FALSE(buffer.takeDroppedHead());
    // Nothing of the dropped frame is left for a stray ETB to complete.
    const QByteArray a = frameOf({"end"});
    // If the dropped bytes were still pending, this ETB would close them and they would come out
    // ahead of the "end" frame.
    buffer.append(QByteArray(1, kETB) + a);
    EXPECT_EQ(buffer.takeFrame(), a);
}

TEST(KvxRequestFrame, JapaneseFolderAndEmptyFieldsSurviveCp932)
{
    const QString folder = QStringLiteral("/home/運行～データ/WorkPath");
    // The empty vehicle and first driver must still hold their places: the 100 after the empty
    // vehicle is read as the kind, and the final 1 as the backup flag.
    const QByteArray bytes = frameOf({"read", folder, "", "100", "", "0", "1"});
    // The Japanese text travels as CP932, not UTF-8.
    EXPECT_TRUE(bytes.contains(ToCp932(folder)));
    // Seven bytes are the FS, a tab, "read" and a tab, so the second arrival begins exactly with
    // the Japanese text.
    const auto frame = ParseRequestFrame(feed({bytes.left(7), bytes.mid(7)}).at(0));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isRead());
    ReadRequest r;
    ApplyReadFrame(*frame, r);
    EXPECT_EQ(r.Folder, folder);
    EXPECT_EQ(r.TruckID, 0);
    EXPECT_EQ(r.DataKind, 100);
    EXPECT_EQ(r.Drivers[0].DriverID, 0);
    EXPECT_TRUE(r.BackupFlag);
}

TEST(KvxRequestFrame, FieldsAreTakenByPositionAndCount)
{
    struct Case {
        const char* name;
        QStringList fields;
        int truck, kind, driver1, driver2;
        bool backup;
    };
    // Elements are counted with the FS and the ETB: "read", "/w", "15", "100" make six, too few
    // for the kind to be taken, so it stays 0. With one more field there are seven, and the ETB in
    // the second driver's place counts as 0. The backup flag stays true unless a 0 is sent in its
    // own place, and kind 90 ignores even that. A number too large for 32 bits gives 0, not a
    // clipped value.
    const Case cases[] = {
        {"card form", {"read", "/w", "0"}, 0, 0, 0, 0, true},
        {"logger, backup 0", {"read", "/w", "15", "100", "7", "0", "0"}, 15, 100, 7, 0, false},
        {"logger, backup 1", {"read", "/w", "15", "100", "7", "0", "1"}, 15, 100, 7, 0, true},
        {"verification keeps backup", {"read", "/w", "15", "90", "7", "0", "0"}, 15, 90, 7, 0, true},
        {"six elements: no kind, no drivers", {"read", "/w", "15", "100"}, 15, 0, 0, 0, true},
        {"seven elements: ETB as second driver", {"read", "/w", "15", "100", "7"}, 15, 100, 7, 0, true},
        {"negative vehicle ignored", {"read", "/w", "-4", "100", "7", "8", "0"}, 0, 100, 7, 8, false},
        {"leading numbers", {"read", "/w", " 12abc", "100.4", "7", "2", "0"}, 12, 100, 7, 2, false},
        {"number beyond 32 bits", {"read", "/w", "99999999999"}, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        const auto frame = ParseRequestFrame(frameOf(c.fields));
        ASSERT_TRUE(frame) << c.name;
        // A new request for each case, since fields the frame does not supply keep their initial
        // values and would otherwise show those of the case before.
        ReadRequest r;
        ApplyReadFrame(*frame, r);
        EXPECT_EQ(r.TruckID, c.truck) << c.name;
        EXPECT_EQ(r.DataKind, c.kind) << c.name;
        EXPECT_EQ(r.Drivers[0].DriverID, c.driver1) << c.name;
        EXPECT_EQ(r.Drivers[1].DriverID, c.driver2) << c.name;
        EXPECT_EQ(r.BackupFlag, c.backup) << c.name;
    }
}

TEST(KvxRequestFrame, CommandsAreExactAndFramesMustBeWhole)
{
    // An unknown command still parses as a frame; only the exact lower-case word makes it a read.
    EXPECT_FALSE(ParseRequestFrame(frameOf({"READ", "/w", "0"}))->isRead());
    EXPECT_FALSE(ParseRequestFrame(frameOf({"Read", "/w", "0"}))->isRead());
    EXPECT_TRUE(ParseRequestFrame(frameOf({"end", "anything"}))->isEnd());
    // The first of these lacks the FS, the second the ETB; either one missing is enough to refuse
    // the frame.
    EXPECT_FALSE(ParseRequestFrame(QByteArray("\tread\t/w\t0\t\x17")));
    EXPECT_FALSE(ParseRequestFrame(QByteArray("\x1c\tread\t/w\t0\t")));
}

TEST(KvxReplyRecord, JRecordsByStartMode)
{
    ReadRequest r;
    r.Folder = QStringLiteral("/w/WorkPath");
    r.TruckID = 15;
    const QString m = QStringLiteral("運行データ読込エラー");
    struct Case {
        int mode, code;
        QString message;
        bool noValid;
        QStringList fields;
    };
    // Mode 1 alone puts the vehicle number before the flag, and it adds the folder to the message
    // for codes 93 and 91 but not for 90. An empty message still takes up its field, so the flag
    // does not move.
    const Case cases[] = {
        {0, 93, m, true, {"J", "93", m, "True"}},
        {0, 3, {}, false, {"J", "3", "", "False"}},
        {1, 93, m, false, {"J", "93", m + "(/w/WorkPathフォルダ)", "15", "False"}},
        {1, 91, m, false, {"J", "91", m + "(/w/WorkPathフォルダ)", "15", "False"}},
        {1, 90, m, false, {"J", "90", m, "15", "False"}},
        {1, 3, {}, false, {"J", "3", "", "15", "False"}},
        {2, 93, m, false, {"J", "93", m, "False"}},
    };
    for (const Case& c : cases) {
        const QByteArray rec = BuildJRecord(r, c.mode, c.code, c.message, c.noValid);
        EXPECT_EQ(rec.front(), kFS);
        // SplitRecord returns the fields without FS and ETB, so the framing is checked on the raw
        // bytes. The tab is wrapped in a QByteArray because a plain literal plus a char would be
        // pointer arithmetic.
        EXPECT_TRUE(rec.endsWith(QByteArray("\t") + kETB));
        EXPECT_EQ(SplitRecord(rec), c.fields) << c.mode << " " << c.code;
    }
}

TEST(KvxReplyRecord, IRecordListsEveryDayInOrder)
{
    ReadRequest r;
    r.TruckID = 15;
    r.Ops.resize(3);
    r.Ops[0].GeneralID = 1201;
    r.Ops[1].GeneralID = 1202;
    r.Ops[2].GeneralID = 1203;
    // Compared byte by byte: the three identities share one field, joined by commas, and the
    // vehicle follows in the next.
    EXPECT_EQ(BuildIRecord(r), QByteArray("\x1c\tI\t1201,1202,1203\t15\t\x17"));
}
