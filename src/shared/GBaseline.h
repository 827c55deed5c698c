#pragma once
// G-sensor baseline of one axis of a day page. The import server's readers and the analysis
// program's trip loader both derive the baselines from the stored G samples, and a trip must
// show the same baselines in both, so this one procedure serves both.
#include <cstdint>
#include <vector>

// Axis 0 (X) or 1 (Y): samples 1 to 30 are 600; each later sample is the mean of the 30
// samples before it, where a short outlier (more than 5 off its baseline while one of the 10
// samples before it was within 5) counts as the previous baseline instead; a lasting shift is
// thus followed after 10 samples. Axis 2 (Z): the raw value while the vehicle moves (and at
// sample 1), the last such value while it stands.
// Arrays are used from index 1 and element 0 is taken as 0. Works up to the shorter of the raw
// and baseline arrays; the Z axis stops where the speeds end, leaving the rest as it was.
void CalcGBaseline(const std::vector<int16_t>& raw, std::vector<float>& baseline,
                   const std::vector<uint8_t>& speeds, int axis);
