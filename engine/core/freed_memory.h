#pragma once
// Memory the program freed (a level's pictures and cut pieces, decoded
// thumbnails, the cutter threads' scratch) stays with the allocator, resident,
// until the allocator is asked to give it back. The program asks when it has
// been still a moment, and during long runs of frames (level after level with
// no pause) every few seconds, in the slack a paced frame leaves.
namespace eng {

/// Whether the allocator can be asked (glibc); elsewhere releasing does nothing.
bool canReleaseFreedMemory();
/// Hands freed memory back to the system where the allocator can be asked to.
void releaseFreedMemory();

class FreedMemoryRelease {
public:
    /// Still this long after frames ran: release once.
    static constexpr double kStillSeconds = 0.5;
    /// Busy: at most this often.
    static constexpr double kBusySeconds = 2.0;

    void frameRan() { pending_ = true; }
    bool pending() const { return pending_ && canReleaseFreedMemory(); }
    /// While frames keep coming: due every kBusySeconds (seconds on any steady clock).
    bool dueWhileBusy(double now) const { return pending() && now - last_ >= kBusySeconds; }
    /// Releases now and remembers when.
    void release(double now) {
        releaseFreedMemory();
        pending_ = false;
        last_ = now;
    }

private:
    bool pending_ = false;
    double last_ = 0;
};

}  // namespace eng
