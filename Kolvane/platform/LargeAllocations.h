#pragma once

// Gives every allocation of 128 KiB or more pages of its own, for the rest of
// the process. The C library otherwise raises that threshold each time such
// a block is freed, after which large buffers (a long answer's text and
// document, a cache row) come from the shared heap: growing one copies it,
// and its pages stay with the process once it is freed. Mapped apart, a
// growing buffer moves its pages instead and a freed one returns them. Call
// first thing in main(); a no-op where the C library has no such setting.
void mapLargeAllocationsApart();

// Hands the pages the heap holds free back to the system. A long answer's
// layouts, documents and reads are freed in pieces all over the heap as it
// streams and ends, and the C library gives back only the free space at the
// heap's top by itself, so the process would keep the rest resident until
// something else happens to reuse it. Walks every arena once: for a moment of
// rest after such work, not for a loop. A no-op where the C library has no
// such call.
void returnFreedPages();
