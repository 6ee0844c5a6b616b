#pragma once
// How the program's heap treats large blocks.

#include <cstddef>

namespace platform {

// Large blocks that are freed (decoded pictures, texture copies, the drivers' texture storage) stay with
// the program for the next ones instead of going back to the system: the start and every scenery or
// model build make and free such blocks in turn, and memory fresh from the system costs a page fault for
// every page first touched. The heap also grows at once by a stretch that the system may back with huge
// pages, so the pictures of a start cost far fewer faults. Call once, first thing in main.
void KeepFreedMemoryForReuse();

// A block of several MB that is about to be filled whole (a file read, a decoded picture, a texture copy)
// asks the system to back it with huge pages, where it gives them on request only: its first touch then
// costs one fault per 2 MB instead of one per 4 KB page. Smaller blocks, and refusals, change nothing.
void PreferHugePages(const void* data, std::size_t bytes);

// Reserves room for `count` elements and asks for huge pages for it (see above).
template <class Container> void ReserveLarge(Container& c, std::size_t count) {
    c.reserve(count);
    PreferHugePages(c.data(), c.capacity() * sizeof(*c.data()));
}

// Resizes an empty container to `count` value-initialised elements, in huge pages where it can (see above).
template <class Container> void ResizeLarge(Container& c, std::size_t count) {
    ReserveLarge(c, count);
    c.resize(count);
}

} // namespace platform
