#pragma once
// How much freed memory the process keeps for reuse instead of handing it back to the system.
// On a virtual machine the first touch of each page the system hands out again is dear, so
// work that allocates and frees the same few megabytes over and over runs much faster when the
// allocator keeps them.
#include <cstddef>
#include <thread>

// The settings below reach glibc's own allocator only. A sanitizer build brings its own allocator,
// which knows none of them and is not to be grown behind its back: there both calls do nothing.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define ZZ_GLIBC_HEAP 1
#endif
#else
#define ZZ_GLIBC_HEAP 1
#endif
#endif

// Blocks below mmapBelow come from the heap (and are reused once freed); up to keepFree bytes of
// free heap are kept. Only ever raises what an earlier call set, so callers with smaller needs
// cannot undo larger ones. Does nothing where the allocator has no such settings.
void KeepFreedHeap(std::size_t mmapBelow, std::size_t keepFree);

// Makes sure the heap has `bytes` of free room at hand for a coming load. Where the room must be
// taken afresh, the heap grows by all of it in one step, the new part is asked to be backed by
// large pages (one fault per large page instead of one per small page) and a helper thread faults
// it in while the caller goes on: on a virtual machine the first touch of fresh memory is dear, and
// this way it overlaps the caller's wait for the database instead of following it. Faulting in
// changes no byte, so the caller may use the room at once. The returned thread (empty when there is
// nothing to do or it cannot be asked) stops early and is joined when destroyed; keep it for the
// length of the load. Only the main heap is grown: from other threads this does nothing.
std::jthread ReserveHeapInLargePages(std::size_t bytes);
