#pragma once
// How the program's heap treats large blocks.

namespace platform {

// Large blocks that are freed (decoded pictures, texture copies, the drivers' texture storage) stay with
// the program for the next ones instead of going back to the system: the start and every scenery or
// model build make and free such blocks in turn, and memory fresh from the system costs a page fault for
// every page first touched. The heap also grows at once by a stretch that the system may back with huge
// pages, so the pictures of a start cost far fewer faults. Call once, first thing in main.
void KeepFreedMemoryForReuse();

} // namespace platform
