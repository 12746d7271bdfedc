#pragma once
// Memory the program frees goes back to the system.
//
// glibc's allocator raises its mmap threshold each time a large mapped block
// is freed, so after the first level's pictures (a decoded picture, the
// scaled board, the cut pieces: megabytes each) later ones of that size are
// carved from the heap instead, and the heap keeps their pages after they are
// freed: resident memory climbs level after level to a high-water mark. With
// the threshold held, every large block is mapped on its own and unmapped the
// moment it is freed. Small blocks stay in the heap, which the program trims
// when it has been still a moment.
namespace eng {

/// Holds large blocks out of the heap (call once, at start, before any thread).
/// Does nothing where the allocator cannot be asked.
void keepLargeBlocksOutOfTheHeap();
/// Whether the allocator can be asked to trim its heap (glibc).
bool canReleaseFreedMemory();
/// Hands freed heap memory back to the system where the allocator can be asked to.
void releaseFreedMemory();

}  // namespace eng
