#pragma once
// How much freed memory the process keeps for reuse instead of handing it back to the system.
// On a virtual machine the first touch of each page the system hands out again is dear, so
// work that allocates and frees the same few megabytes over and over runs much faster when the
// allocator keeps them.
#include <cstddef>

// Blocks below mmapBelow come from the heap (and are reused once freed); up to keepFree bytes of
// free heap are kept. Only ever raises what an earlier call set, so callers with smaller needs
// cannot undo larger ones. Does nothing where the C library has no such settings.
void KeepFreedHeap(std::size_t mmapBelow, std::size_t keepFree);

// Makes sure the heap has `bytes` of free room at hand, asked to be backed by large pages where
// the system offers them: memory a coming load will fill, whose first touch then costs one fault
// per large page instead of one per small page. Does nothing where that cannot be asked.
void ReserveHeapInLargePages(std::size_t bytes);
