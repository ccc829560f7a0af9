#include "FernwickCore/Platform/FileIdentity.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/sysmacros.h>

namespace fernwick {

namespace {

TimePoint timeOf(const struct timespec& time) {
    using namespace std::chrono;
    return TimePoint(
        duration_cast<system_clock::duration>(seconds(time.tv_sec) + nanoseconds(time.tv_nsec)));
}

TimePoint timeOf(const struct statx_timestamp& time) {
    return timeOf(timespec{static_cast<time_t>(time.tv_sec), static_cast<long>(time.tv_nsec)});
}

// The change times this program's own moves and restores left, per device and inode: a rename
// moves the inode's change time, and every link of the inode shares it.
class OwnMoves {
public:
    void note(const struct stat& before, const struct stat& after) {
        const Key key{static_cast<std::uint64_t>(after.st_dev),
                      static_cast<std::uint64_t>(after.st_ino)};
        Move move{timeOf(after.st_ctim), timeOf(before.st_ctim)};
        const std::lock_guard lock(m_mutex);
        const auto earlier = m_moves.find(key);
        // Moved back and forth: the change before the first of our moves is what counts.
        if (earlier != m_moves.end() && earlier->second.left == move.before) {
            move.before = earlier->second.before;
        }
        m_moves[key] = move;
    }
    TimePoint lastOtherChange(std::uint64_t device, std::uint64_t inode, TimePoint changed) const {
        const std::lock_guard lock(m_mutex);
        const auto found = m_moves.find({device, inode});
        return found != m_moves.end() && found->second.left == changed ? found->second.before
                                                                       : changed;
    }

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    struct Move {
        TimePoint left;   // the change time the rename left
        TimePoint before; // the last change before it that was not ours
    };
    mutable std::mutex m_mutex;
    std::map<Key, Move> m_moves;
};

OwnMoves& ownMoves() {
    static OwnMoves moves;
    return moves;
}

// Whether the change time `changed` comes after `start`. A stamp with no part below the second
// comes from a file system that keeps whole seconds (two on FAT) and cuts the true time down, so
// one equal to the start cut alike may be a change made after it.
bool changedAfter(TimePoint changed, TimePoint start, const std::optional<VolumeIdentity>& volume) {
    using namespace std::chrono;
    if (changed.time_since_epoch() % seconds(1) != TimePoint::duration::zero()) {
        return changed > start;
    }
    const std::int64_t step = volume && volume->keepsTwoSecondSteps() ? 2 : 1;
    std::int64_t cut = floor<seconds>(start.time_since_epoch()).count();
    cut -= ((cut % step) + step) % step;
    return changed >= TimePoint(seconds(cut));
}

// Replaced or remounted, when the listing met another volume, or the same one through a mount
// that is gone, on the item's device; nullopt when the volume tells nothing against it.
std::optional<FileIdentity::Verdict> volumeVerdict(const FileIdentity& recorded,
                                                   const EntryState& now) {
    if (!recorded.listing || !now.volume) {
        return std::nullopt;
    }
    const auto listed =
        recorded.listing->volumeOf(recorded.device != 0 ? recorded.device : now.device);
    if (!listed) {
        return std::nullopt;
    }
    if (listed->fileSystemId != now.volume->fileSystemId) {
        return FileIdentity::Verdict::replaced;
    }
    // The volume may also be reached through another mount that stood all along (a bind
    // mount); only one whose listed mount is gone was mounted again.
    if (listed->isOtherMountThan(*now.volume) && !listed->isStillMounted()) {
        return FileIdentity::Verdict::remounted;
    }
    return std::nullopt;
}

} // namespace

void noteOwnMove(const struct stat& before, const struct stat& after) {
    ownMoves().note(before, after);
}

std::optional<EntryState> EntryState::at(int folderFd, const std::string& name) {
    struct statx info {};
    // statx(2): STATX_BTIME is answered only where the file system keeps it.
    if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    EntryState state;
    state.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    state.inode = info.stx_ino;
    state.isFolder = S_ISDIR(info.stx_mode);
    state.modified = timeOf(info.stx_mtime);
    state.changed = ownMoves().lastOtherChange(state.device, state.inode, timeOf(info.stx_ctime));
    if ((info.stx_mask & STATX_BTIME) != 0 &&
        (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0)) {
        state.born = timeOf(info.stx_btime);
    }
    state.size = static_cast<std::int64_t>(info.stx_size);
    state.volume = VolumeIdentity::of(folderFd, name.c_str());
    // After the entry was read: every time it holds was stamped before this reading.
    state.seenAt = ClockReading::now();
    return state;
}

EntryState EntryState::of(const struct stat& info) {
    EntryState state;
    state.device = static_cast<std::uint64_t>(info.st_dev);
    state.inode = static_cast<std::uint64_t>(info.st_ino);
    state.isFolder = S_ISDIR(info.st_mode);
    state.modified = modificationTime(info);
    state.changed = ownMoves().lastOtherChange(state.device, state.inode, timeOf(info.st_ctim));
    state.size = static_cast<std::int64_t>(info.st_size);
    state.seenAt = ClockReading::now();
    return state;
}

std::string FileIdentity::reasonFor(Verdict verdict) const {
    const Listing::Kind kind = listing ? listing->kind() : Listing::Kind::scan;
    switch (verdict) {
    case Verdict::same:
        return {};
    case Verdict::changed:
        return Listing::changedReason(kind);
    case Verdict::remounted:
        return Listing::remountedReason(kind);
    case Verdict::replaced:
        break;
    }
    return kReplacedReason;
}

FileIdentity::Verdict FileIdentity::compare(const EntryState& now) const {
    if (!isKnown()) {
        return Verdict::same; // a record that holds nothing of the item tells nothing
    }
    if ((device != 0 && device != now.device) || (inode != 0 && inode != now.inode)) {
        return Verdict::replaced;
    }
    if (const auto verdict = volumeVerdict(*this, now)) {
        return *verdict;
    }
    const std::optional<Listing::Window> window =
        listing ? std::optional(listing->window(now.seenAt)) : std::nullopt;
    // A time ahead of the clock was stamped by another machine's clock (a dual-boot system, a
    // camera card) and tells nothing of when the item changed here.
    const auto tells = [&](TimePoint time) { return window && time <= window->horizon; };
    if (now.born && tells(*now.born) && *now.born > window->start) {
        return Verdict::replaced;
    }
    if (now.isFolder) {
        return Verdict::same;
    }
    if ((modified && *modified != now.modified) || (size && *size != now.size)) {
        return Verdict::changed;
    }
    if (tells(now.changed) && changedAfter(now.changed, window->start, now.volume)) {
        return Verdict::changed;
    }
    return Verdict::same;
}

} // namespace fernwick
