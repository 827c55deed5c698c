#pragma once
// One answer of a roll call: the question's sequence number and the answer given. The import
// server and the analysis program both hold roll calls with their answers in this record.
#include <cstdint>

struct TenkoAnswer {
    int32_t SeqNo = 0;
    int32_t Ans = 0;
};
