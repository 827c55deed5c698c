// Blocks of ten-second records dated aside whole, told by their times alone.
#include "server/readers/ChartReaderSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using chartreader::BlocksMovedWhole;
using chartreader::kNoTime;

struct Row {
    std::string What;
    std::vector<int64_t> Times;
    std::vector<size_t> Moved;   // by their place in the file
    int64_t Grid = kNoTime;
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
    };
    for (const Row& row : rows)
        EXPECT_EQ(Marked(BlocksMovedWhole(row.Times, 10, row.Grid)), row.Moved) << row.What;
}

} // namespace
