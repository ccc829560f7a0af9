#pragma once

#include "FernwickCore/Platform/Listing.h"
#include "FernwickCore/Platform/MountTable.h"
#include "FernwickCore/Platform/VolumeIdentity.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace fernwick::test {

/// For the object's life every volume read (by a listing or a check) is the one `set` last put
/// in place. Its mount ids are of the reusable kind: /proc/self/mountinfo tells a gone one on
/// any kernel.
class VolumeSeam {
public:
    /// A mount id no mount has.
    static constexpr std::uint64_t kGoneMount = 0x7FFFFFF0;

    VolumeSeam() {
        s_reads = 0;
        VolumeIdentity::readThrough(&read);
    }
    ~VolumeSeam() { VolumeIdentity::readThrough(nullptr); }

    void set(std::uint64_t fileSystemId, std::uint64_t mountId) {
        s_fileSystemId = fileSystemId;
        s_mountId = mountId;
    }
    /// How many volumes were read since the seam was put in place.
    int reads() const { return s_reads; }

    /// The id of a mount that is there; 0 when none can be told.
    static std::uint64_t liveMount() {
        const std::vector<MountEntry> table = readMountTable();
        return table.empty() ? 0 : table.front().id;
    }

private:
    static std::optional<VolumeIdentity> read(int, const char*) {
        ++s_reads;
        return VolumeIdentity{s_mountId, false, s_fileSystemId, 0};
    }

    static inline std::atomic<std::uint64_t> s_fileSystemId{1};
    static inline std::atomic<std::uint64_t> s_mountId{kGoneMount};
    static inline std::atomic<int> s_reads{0};
};

/// For the object's life the wall clock reads `shift` later than it is (ClockReading); the
/// kernel still stamps files with the true time.
class WallClockShift {
public:
    explicit WallClockShift(std::chrono::nanoseconds shift) { ClockReading::shiftWallClock(shift); }
    ~WallClockShift() { ClockReading::shiftWallClock(std::chrono::nanoseconds(0)); }
};

} // namespace fernwick::test
