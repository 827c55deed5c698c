// Checks of the GPS logger's acknowledgements and data lines.
#include "devices/MtkReply.h"

#include "core/GlobalConfig.h"
#include "devices/LoggerSentence.h"
#include "devices/MtkDownloadState.h"

#include <gtest/gtest.h>

namespace {

// A received line as the unit sends it, without CR LF.
QString Line(const QString& body) { return FrameLoggerSentence(body).chopped(2); }

// The checks read LoggerAutoSetting and DataSize from the process-wide configuration, so the
// fixture saves it and puts back the two parts the tests change.
class MtkReplyTest : public ::testing::Test {
protected:
    void SetUp() override { saved = TheConfig(); }
    void TearDown() override
    {
        TheConfig().LoggerAutoSetting = saved.LoggerAutoSetting;
        TheConfig().FlashDataConfig = saved.FlashDataConfig;
    }
    GlobalConfig saved;
};

// An acknowledgement passes only if it has a valid checksum, names the command of the step and
// ends in exactly 3, with the log stop as the one exception. Letter case does not matter. The step
// and command numbers are separate: step 8 is acknowledged as 182,7 and step 47 as 182,9.
TEST_F(MtkReplyTest, Acknowledgements)
{
    struct Case { int step; QString line; bool autoSetting; bool ok; };
    const Case cases[] = {
        {1, Line(QStringLiteral("$PMTK001,182,2,3")), false, true},
        {31, Line(QStringLiteral("$PMTK001,182,2,3")), false, true},
        {43, Line(QStringLiteral("$PMTK001,182,2,3")), false, true},
        {1, Line(QStringLiteral("$PMTK001,182,2,2")), false, false},     // not carried out
        {1, Line(QStringLiteral("$PMTK001,182,2,1")), false, false},
        {1, Line(QStringLiteral("$PMTK001,182,2,3,")), false, false},
        {1, Line(QStringLiteral("$PMTK001,182,2,33")), false, false},
        {1, QStringLiteral("$PMTK001,182,2,3*00"), false, false},        // bad checksum
        {1, QStringLiteral("$PMTK001,182,2,3"), false, false},           // no checksum
        {4, Line(QStringLiteral("$PMTK001,182,4,3")), false, true},
        {4, Line(QStringLiteral("$PMTK001,182,5,3")), false, false},     // another command's
        {5, Line(QStringLiteral("$PMTK001,182,5,3")), false, true},
        {5, Line(QStringLiteral("$PMTK001,182,5,2")), false, false},
        {5, Line(QStringLiteral("$PMTK001,182,5,2")), true, true},       // log stop: 2 accepted with the set-up
        {5, Line(QStringLiteral("$PMTK001,182,5,1")), true, false},
        {4, Line(QStringLiteral("$PMTK001,182,4,2")), true, false},      // only the log stop
        {6, Line(QStringLiteral("$PMTK001,182,6,3")), false, true},
        {8, Line(QStringLiteral("$PMTK001,182,7,3")), false, true},
        {9, Line(QStringLiteral("$PMTK001,314,3")), false, true},
        {10, Line(QStringLiteral("$pmtk001,314,3")), false, true},
        {46, Line(QStringLiteral("$PMTK001,182,16,3")), true, true},
        {46, Line(QStringLiteral("$PMTK001,182,10,3")), true, false},    // the unit answers 16, not 10
        {47, Line(QStringLiteral("$PMTK001,182,9,3")), true, true},
        {48, Line(QStringLiteral("$PMTK001,182,1,3")), true, true},
        {52, Line(QStringLiteral("$PMTK001,182,1,3")), true, true},
        {11, Line(QStringLiteral("$PMTK001,182,10,3")), false, false},   // no acknowledgement checked
        {32, Line(QStringLiteral("$PMTK001,182,7,3")), false, false},
    };
    for (const Case& c : cases) {
        // Set for each row, since the same line can pass or fail by it: "182,5,2" at step 5 is
        // refused without the automatic set-up and accepted with it.
        TheConfig().LoggerAutoSetting = c.autoSetting;
        // The check gets a copy, because the row is const and its text is still needed for the
        // failure output.
        QString line = c.line;
        EXPECT_EQ(CheckMtkAck(c.step, line), c.ok) << c.step << " " << c.line.toStdString();
    }
}

// On success the line is replaced by its bare value, still as text: 00030d40 comes back as
// 00030D40, upper-cased and with its leading zeros. Steps without data lines let any text through
// unchanged, even one without a checksum.
TEST_F(MtkReplyTest, DataLinesGiveTheirValue)
{
    struct Case { int step; QString line; int index; bool ok; QString value; };
    const Case cases[] = {
        {1, Line(QStringLiteral("$PMTK182,3,7,2")), 0, true, QStringLiteral("2")},
        {2, Line(QStringLiteral("$PMTK182,3,8,00030d40")), 0, true, QStringLiteral("00030D40")},
        {3, Line(QStringLiteral("$PMTK182,3,10,1F4")), 0, true, QStringLiteral("1F4")},
        {31, Line(QStringLiteral("$PMTK182,3,2,0002103F")), 0, true, QStringLiteral("0002103F")},
        {39, Line(QStringLiteral("$PMTK182,3,3,10")), 0, true, QStringLiteral("10")},
        {43, Line(QStringLiteral("$PMTK182,3,6,2")), 0, true, QStringLiteral("2")},
        {1, Line(QStringLiteral("$PMTK182,3,8,2")), 0, false, QString()},         // the answer to another query
        {1, QStringLiteral("$PMTK182,3,7,2*00"), 0, false, QString()},
        {1, Line(QStringLiteral("$PMTK182,3,7")), 0, false, QString()},
        {10, QStringLiteral("anything"), 0, true, QStringLiteral("anything")},    // no data lines checked
        {4, QStringLiteral("$GPRMC"), 3, true, QStringLiteral("$GPRMC")},
    };
    MtkDownloadState state;
    for (const Case& c : cases) {
        // The step in the state decides which query number the line must carry, so it has to be
        // set before the check.
        state.Step = c.step;
        QString line = c.line;
        EXPECT_EQ(CheckMtkReplyLine(state, line, c.index), c.ok) << c.step << " " << c.line.toStdString();
        // After a refusal the content of the line is not looked at; only an accepted line holds a
        // value to rely on.
        if (c.ok) {
            EXPECT_EQ(line, c.value) << c.line.toStdString();
        }
    }
}

// The address expected is CurrentAddress plus the index times the smaller of DataSize and 2048.
// For index 31 at 0x10000 that is 0x10000 + 31 * 0x800 = 0x1F800; with DataSize 1024, index 1 at
// 0x400 gives 0x800. It must be written with eight digits.
TEST_F(MtkReplyTest, MemoryReadLinesMustNameTheirOwnAddress)
{
    struct Case { qint32 dataSize; qint32 current; int index; QString address; bool ok; };
    const Case cases[] = {
        {65536, 0, 0, QStringLiteral("00000000"), true},
        {65536, 0, 1, QStringLiteral("00000800"), true},
        {65536, 0x10000, 31, QStringLiteral("0001F800"), true},
        {65536, 0x10000, 31, QStringLiteral("0001f800"), true},   // upper-cased before the check
        {65536, 0, 1, QStringLiteral("00000000"), false},         // a line repeated or lost
        {65536, 0, 0, QStringLiteral("0000000"), false},          // seven digits
        {1024, 0x400, 0, QStringLiteral("00000400"), true},
        {1024, 0x400, 1, QStringLiteral("00000800"), true},       // pieces of DataSize below 2048
    };
    MtkDownloadState state;
    state.Step = 8;
    for (const Case& c : cases) {
        // The check takes the piece length from the configuration, not from the line, so this has
        // to match the row.
        TheConfig().FlashDataConfig.DataSize = c.dataSize;
        state.CurrentAddress = c.current;
        // Only four bytes of data follow the address, and the good rows still pass: the amount of
        // data is not part of this check.
        QString line = Line(QStringLiteral("$PMTK182,8,") + c.address + QStringLiteral(",FFFFabcd"));
        EXPECT_EQ(CheckMtkReplyLine(state, line, c.index), c.ok) << c.address.toStdString() << " " << c.index;
        if (c.ok) {
            // Prefix, address and checksum are gone; what remains is upper-case hex, ready to be
            // joined to other lines.
            EXPECT_EQ(line, QStringLiteral("FFFFABCD"));
        }
    }
}

} // namespace
