#pragma once
// What a program keeps of the memory it frees. On a virtual machine the first touch of each page
// the system hands out afresh is dear, and the programs free and take the same megabytes over and
// over: the database driver's copies of each result (blocks and arrays of a few megabytes, freed
// when the reader closes) and a trip's day arrays, freed when the next trip is opened. With glibc's
// starting thresholds, such blocks are mapped on their own or handed back at the heap's top and come
// back fresh; kept in the heap, the next use finds them already mapped.
//
// Each program sets this up once, at its start, before its threads: blocks under 32 MB come from
// the heap, and up to 128 MB of free heap is kept. Does nothing where the allocator is not glibc's
// (the sanitizer build brings its own).
void SetUpHeapReuse();
