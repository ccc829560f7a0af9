#pragma once

#include "FernwickCore/Platform/Clock.h"
#include "FernwickCore/Platform/VolumeIdentity.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fernwick {

/// The wall clock (CLOCK_REALTIME: file times are stamped from it, and it may be set back) and
/// the boot clock (CLOCK_BOOTTIME: never set, and it goes on through a suspend) read together.
struct ClockReading {
    TimePoint wall;
    /// 0: not read (a reading made up from a wall time alone).
    std::chrono::nanoseconds boot{0};

    /// Both clocks now, the boot clock first (listingStart reads it last). Any thread.
    static ClockReading now();
    /// Seam for tests: from now on the wall clock reads `shift` later than it is (negative:
    /// earlier), as a clock set wrong would; the boot clock and the kernel's own file times are
    /// left alone. Any thread.
    static void shiftWallClock(std::chrono::nanoseconds shift);
};

/// The moment a listing (a scan, a cleanup plan, a duplicate search, the developer or the
/// uninstaller listing) began, against which the change and birth times of what it recorded
/// are held.
///
/// File times are stamped from the kernel's coarse clock, which lags the fine one by up to a
/// tick (or, where the kernel hands out fine-grained stamps, from the fine clock). So the start
/// is read from the fine clock (CLOCK_REALTIME), and the listing only begins once the coarse
/// clock (CLOCK_REALTIME_COARSE) has passed that reading: an entry changed or made before the
/// start has times no later than it, whichever clock stamped them, and one changed or made
/// after the wait has times strictly later. A change made during the wait (a tick at most)
/// may count either way: it came before the listing read anything. Blocks for up to one tick
/// of the coarse clock; a wall clock set back during the wait ends it. The boot clock is read
/// beside it, so that a wall clock set back later can be allowed for.
ClockReading listingStart();

/// What one listing knows of when and where it read: its start, and for each device number it
/// met the volume that device held then (once per device, never per item). What it tells the
/// user to redo after a refusal depends on its kind.
///
/// Thread-safety: `meet` may be called from several threads at once (a scan's workers); every
/// member may be called from any thread.
class Listing {
public:
    enum class Kind : std::uint8_t {
        scan,             ///< a scan of a folder, or the rescan of one of its folders
        duplicateSearch,  ///< the duplicate search
        developerListing, ///< the developer cleaner's places
        appListing,       ///< the uninstaller's list of applications
    };

    /// The window a check holds change and birth times to, as one moment sees it.
    struct Window {
        /// The listing's start, moved back by as much as the wall clock has since gone back
        /// against the boot clock: a time later than this was stamped after the listing began.
        TimePoint start;
        /// The latest time the kernel can have stamped by that moment (the wall clock, or where
        /// it has gone back, what it read before): a later time is ahead of the clock.
        TimePoint horizon;
    };

    Listing(Kind kind, ClockReading start) : m_kind(kind), m_start(start) {}
    /// A listing that begins now (listingStart(): blocks for up to a clock tick).
    static std::shared_ptr<Listing> begin(Kind kind);

    Kind kind() const { return m_kind; }
    const ClockReading& start() const { return m_start; }
    /// How the moment `now` sees the listing's start (see Window).
    Window window(const ClockReading& now) const;

    /// Notes the volume of the entry `name` of `folderFd` (VolumeIdentity::of), which the caller
    /// has just found on `device`, unless this listing has met `device` already. Cheap when it
    /// has: the volume is read once per device.
    void meet(std::uint64_t device, int folderFd, const char* name);
    /// Notes `volume` as the volume of `device`, unless one is noted already.
    void meet(std::uint64_t device, const VolumeIdentity& volume);
    /// The volume met on `device`; nullopt when none was.
    std::optional<VolumeIdentity> volumeOf(std::uint64_t device) const;

    /// "Changed since the scan — scan again.", in the words of a listing of `kind`.
    static std::string changedReason(Kind kind);
    /// "The volume was mounted again since the scan — scan again.", in the words of a listing
    /// of `kind`.
    static std::string remountedReason(Kind kind);
    /// Whether `reason` is one of the two texts above, of any kind of listing.
    static bool isListingReason(std::string_view reason);

private:
    bool knows(std::uint64_t device) const;

    const Kind m_kind;
    const ClockReading m_start;
    mutable std::mutex m_mutex; // guards m_volumes
    std::vector<std::pair<std::uint64_t, VolumeIdentity>> m_volumes;
};

} // namespace fernwick
