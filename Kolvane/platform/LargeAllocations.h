#pragma once

// Gives every allocation of 128 KiB or more pages of its own, for the rest of
// the process. The C library otherwise raises that threshold each time such
// a block is freed, after which large buffers (a long answer's text and
// document, a cache row) come from the shared heap: growing one copies it,
// and its pages stay with the process once it is freed. Mapped apart, a
// growing buffer moves its pages instead and a freed one returns them. Call
// first thing in main(); a no-op where the C library has no such setting.
void mapLargeAllocationsApart();
