// Blocks of ten-second records dated aside whole, told by their times (and, where those leave
// it open, by the seconds the other channel shows the recorder on).
#include "server/readers/ChartReaderSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using chartreader::BlocksMovedWhole;
using chartreader::kNoTime;

struct Row {
    std::string What;
    std::vector<int64_t> Times;
    std::vector<size_t> Moved;   // by their place in the file
    int64_t Grid = kNoTime;
    int64_t Opens = kNoTime;
    int64_t Closes = kNoTime;
    int64_t Earliest = kNoTime;
    std::vector<std::pair<int64_t, int64_t>> Recorded = {};   // the other channel's stretches with the recorder on
};

std::vector<size_t> Marked(const std::vector<uint8_t>& moved)
{
    std::vector<size_t> marked;
    for (size_t k = 0; k < moved.size(); ++k)
        if (moved[k])
            marked.push_back(k);
    return marked;
}

TEST(BlocksMovedWhole, TellsTheBlockByTheHoleItLeft)
{
    const std::vector<Row> rows = {
        {"a sound file with a pause", {0, 10, 20, 60, 70, 80}, {}},
        {"written twice, no hole beside it", {0, 10, 20, 30, 10, 20, 30, 40}, {}},
        // 30, 40, 50 dated 40 s late: moved back by the hole, they end before 60.
        {"dated late, one run", {0, 10, 20, 70, 80, 90, 60, 70}, {3, 4, 5}},
        // 40, 50, a pause of 30 s, 90 dated 40 s late: the pause alone does not clear the step
        // back, the hole before it does.
        {"dated late across a pause of its own", {0, 10, 20, 30, 80, 90, 130, 100, 110}, {4, 5, 6}},
        // 50, 60, a pause of 30 s, 100, 110 dated 40 s early: the same the other way round.
        {"dated early across a pause of its own", {0, 10, 20, 30, 40, 10, 20, 60, 70, 120, 130}, {5, 6, 7, 8}},
        {"off the grid between records on it", {0, 10, 25, 35, 60, 70}, {2, 3}, 0},
        // 40, 50, a pause of 30 s, 90 dated 2 s late, to the file's end.
        {"off the grid to the file's end, across a pause of its own", {0, 10, 20, 30, 42, 52, 92}, {4, 5, 6}, 0},
        {"off the grid from the file's first record: nothing on it to go by", {5, 15, 25, 65}, {}, 0},
        // 0, 10, 20 dated 30 s late: the file opens the trip at 0, the hole before the block.
        {"dated late from the file's first record", {30, 40, 50, 30, 40, 50, 60}, {0, 1, 2}, kNoTime, 0},
        {"the same, the second the file opens at not known", {30, 40, 50, 30, 40, 50, 60}, {}},
        {"written twice from the file's first record", {0, 10, 20, 0, 10, 20, 30}, {}, kNoTime, 0},
        // The whole file dated 21 s late, off the grid of the trip it opens.
        {"off the grid from the first record of a file opening the trip", {21, 31, 71, 81}, {0, 1, 2, 3}, 0, 0},
        // 20, 30, a pause of 30 s, 70 dated 40 s late past the trip's end at 70.
        {"dated late past the file's closing second", {0, 10, 60, 70, 110}, {2, 3, 4}, kNoTime, kNoTime, 70},
        {"a sound file closing at its last record", {0, 10, 50, 60}, {}, kNoTime, kNoTime, 60},
        // 150, 160, 170, a pause of 30 s, 210, 220 dated 100 s early, onto the page before 100:
        // nothing after it clears the step back, the hole it left lies past the file's end.
        {"dated early before the page's first second, to the file's end", {110, 120, 130, 140, 50, 60, 70, 110, 120},
         {4, 5, 6, 7, 8}, kNoTime, kNoTime, kNoTime, 100},
        {"the same, the page's first second not known", {110, 120, 130, 140, 50, 60, 70, 110, 120}, {}},
        {"written twice from the page's first second", {100, 110, 120, 100, 110, 120}, {}, kNoTime, kNoTime, kNoTime, 100},
        // 150, 160, 170 dated 40 s early on the trip's last page: the records before the step,
        // moved back as far, would leave the page; moved on, the block ends as the trip does.
        {"dated early on the page to the end of the trip's last file", {100, 110, 120, 130, 140, 110, 120, 130},
         {5, 6, 7}, kNoTime, kNoTime, 170, 100},
        {"written twice at the end of the trip's last file", {100, 110, 120, 130, 140, 110, 120, 130, 140}, {},
         kNoTime, kNoTime, 140, 100},
        // 390 on dated 290 s early on the trip's last page: the first records dated late from
        // 60 fit the times as well, but the block after the step names 100, and the recorder was
        // off from 90 to 340.
        {"dated early to the trip's end into a stretch the recorder was off", {350, 360, 370, 380, 100, 110, 120, 130},
         {4, 5, 6, 7}, kNoTime, kNoTime, 420, 0, {{50, 90}, {340, 420}}},
        {"the same, the first records dated late into a stretch the recorder was off",
         {350, 360, 370, 380, 100, 110, 120, 130}, {0, 1, 2, 3}, kNoTime, kNoTime, 420, 0, {{50, 140}}},
        {"the same, the recorder on throughout: no telling", {350, 360, 370, 380, 100, 110, 120, 130}, {},
         kNoTime, kNoTime, 420, 0, {{0, 420}}},
        {"the same, the recorder not known", {350, 360, 370, 380, 100, 110, 120, 130}, {}, kNoTime, kNoTime, 420, 0},
        // 300 on dated 240 s early, the recorder on from 90: every record names a second it was
        // on at, but the first records, moved back by the step or more, would name one before 90.
        {"dated early to the trip's end, no room before it for the first records", {300, 310, 320, 330, 100, 110, 120, 130},
         {4, 5, 6, 7}, kNoTime, kNoTime, 370, 0, {{90, 370}}},
    };
    for (const Row& row : rows) {
        std::function<bool(int64_t)> recorded;
        if (!row.Recorded.empty())
            recorded = [&row](int64_t t) {
                return std::any_of(row.Recorded.begin(), row.Recorded.end(),
                                   [t](const auto& on) { return on.first <= t && t <= on.second; });
            };
        EXPECT_EQ(Marked(BlocksMovedWhole(row.Times, 10, row.Grid, row.Opens, row.Closes, row.Earliest, recorded)),
                  row.Moved)
            << row.What;
    }
}

} // namespace
