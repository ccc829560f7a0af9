#include "FernwickCore/Platform/Listing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>

namespace fernwick {

namespace {

using std::chrono::nanoseconds;

std::atomic<std::int64_t> g_wallShift{0};

nanoseconds readClock(clockid_t clock) {
    struct timespec now {};
    (void)::clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

TimePoint wallTime(nanoseconds sinceEpoch) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        sinceEpoch + nanoseconds(g_wallShift.load(std::memory_order_relaxed))));
}

struct Words {
    const char* since;
    const char* redo;
};

// By kind: what the listing was, and what the user does to make it again (the screens' own
// buttons: "Scan Duplicates", "Rescan Dev Tools", the uninstaller's refresh).
constexpr std::array<Words, 4> kWords = {{
    {"the scan", "scan again"},
    {"the duplicates were found", "scan duplicates again"},
    {"the dev tools were scanned", "rescan dev tools"},
    {"the list was made", "refresh the list"},
}};

std::string changedText(const Words& words) {
    return std::string("Changed since ") + words.since + " — " + words.redo + ".";
}

std::string remountedText(const Words& words) {
    return std::string("The volume was mounted again since ") + words.since + " — " + words.redo +
           ".";
}

} // namespace

ClockReading ClockReading::now() {
    // The boot clock before the wall clock here, after it at a listing's start: the boot time
    // between the two readings of the wall clock is then never overstated, however long the
    // thread is put off between two reads, and neither is a step back found from it.
    const nanoseconds boot = readClock(CLOCK_BOOTTIME);
    return {wallTime(readClock(CLOCK_REALTIME)), boot};
}

void ClockReading::shiftWallClock(nanoseconds shift) {
    g_wallShift.store(shift.count(), std::memory_order_relaxed);
}

ClockReading listingStart() {
    const nanoseconds start = readClock(CLOCK_REALTIME);
    const nanoseconds boot = readClock(CLOCK_BOOTTIME);
    struct timespec tick {};
    (void)::clock_getres(CLOCK_REALTIME_COARSE, &tick);
    const nanoseconds tickLength = std::chrono::seconds(tick.tv_sec) + nanoseconds(tick.tv_nsec);
    // A few ticks at most; a clock set back meanwhile would keep the coarse reading behind.
    for (int i = 0; i < 4; ++i) {
        const nanoseconds coarse = readClock(CLOCK_REALTIME_COARSE);
        if (coarse > start || coarse + 4 * tickLength < start) {
            break;
        }
        (void)::clock_nanosleep(CLOCK_MONOTONIC, 0, &tick, nullptr);
    }
    return {wallTime(start), boot};
}

std::shared_ptr<Listing> Listing::begin(Kind kind) {
    return std::make_shared<Listing>(kind, listingStart());
}

Listing::Window Listing::window(const ClockReading& now) const {
    if (now.wall == TimePoint{} && now.boot.count() == 0) {
        return {m_start.wall, TimePoint::max()}; // a moment nobody read: nothing is ahead of it
    }
    if (m_start.boot.count() == 0 || now.boot.count() == 0) {
        return {m_start.wall, now.wall};
    }
    // Both clocks run at the same rate (the kernel slews them alike); only a step of the wall
    // clock parts them. Where it has gone back, times stamped since may be earlier than the
    // start as it was read. (The order of the readings, see ClockReading::now, keeps a thread
    // put off between two reads from passing for a step.)
    const nanoseconds byBoot = now.boot - m_start.boot;
    const auto byWall = std::chrono::duration_cast<nanoseconds>(now.wall - m_start.wall);
    const nanoseconds setBack = std::max(nanoseconds(0), byBoot - byWall);
    const TimePoint unset = m_start.wall + std::chrono::duration_cast<TimePoint::duration>(byBoot);
    return {m_start.wall - std::chrono::duration_cast<TimePoint::duration>(setBack),
            std::max(now.wall, unset)};
}

bool Listing::knows(std::uint64_t device) const {
    return std::any_of(m_volumes.begin(), m_volumes.end(),
                       [&](const auto& met) { return met.first == device; });
}

void Listing::meet(std::uint64_t device, int folderFd, const char* name) {
    {
        const std::lock_guard lock(m_mutex);
        if (knows(device)) {
            return;
        }
    }
    // Read outside the lock; should two workers meet one device at once, the first noted stays.
    if (const auto volume = VolumeIdentity::of(folderFd, name)) {
        meet(device, *volume);
    }
}

void Listing::meet(std::uint64_t device, const VolumeIdentity& volume) {
    const std::lock_guard lock(m_mutex);
    if (!knows(device)) {
        m_volumes.emplace_back(device, volume);
    }
}

std::optional<VolumeIdentity> Listing::volumeOf(std::uint64_t device) const {
    const std::lock_guard lock(m_mutex);
    for (const auto& [met, volume] : m_volumes) {
        if (met == device) {
            return volume;
        }
    }
    return std::nullopt;
}

std::string Listing::changedReason(Kind kind) {
    return changedText(kWords.at(static_cast<std::size_t>(kind)));
}

std::string Listing::remountedReason(Kind kind) {
    return remountedText(kWords.at(static_cast<std::size_t>(kind)));
}

bool Listing::isListingReason(std::string_view reason) {
    return std::any_of(kWords.begin(), kWords.end(), [&](const Words& words) {
        return reason == changedText(words) || reason == remountedText(words);
    });
}

} // namespace fernwick
