#pragma once

#include "FernwickCore/Platform/Clock.h"
#include "FernwickCore/Platform/Listing.h"
#include "FernwickCore/Platform/VolumeIdentity.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace fernwick {

/// The modification time lstat(2) gives, to the nanosecond where the file system keeps it.
inline TimePoint modificationTime(const struct stat& info) {
    using namespace std::chrono;
    const auto since = seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec);
    return TimePoint(duration_cast<system_clock::duration>(since));
}

/// An entry as it stands now, as far as telling it apart from another goes: from one statx(2)
/// (a final link not followed), or one lstat(2), which knows no birth time.
struct EntryState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool isFolder = false;
    TimePoint modified;
    /// The last change of the inode that was not this program's own: its change time, which
    /// every write, rename, chmod and time change moves and no program can set back; where that
    /// is the time one of this program's own moves or restores left (noteOwnMove), the change
    /// time the entry had before that move.
    TimePoint changed;
    /// When the entry was made; nullopt where the file system keeps no birth time (no
    /// STATX_BTIME in the answer, or the epoch, which some file systems give for "unknown").
    std::optional<TimePoint> born;
    std::int64_t size = 0;
    /// The volume the entry lies on; nullopt when it could not be read.
    std::optional<VolumeIdentity> volume;
    /// When it was read: a time later than this was stamped by a clock ahead of this one.
    ClockReading seenAt;

    /// The entry `name` of the folder `folderFd` (AT_FDCWD: `name` is a path) with its volume;
    /// nullopt when statx fails (errno tells why).
    static std::optional<EntryState> at(int folderFd, const std::string& name);
    /// From an lstat(2) of the entry: no birth time, no volume.
    static EntryState of(const struct stat& info);
};

/// Notes that this program has just moved or restored the entry whose state before the rename
/// was `before` and after it is `after` (the same inode): a change time equal to the one the
/// rename left is the program's own, for every path and link of that inode, and the change
/// before it still counts. Any thread.
void noteOwnMove(const struct stat& before, const struct stat& after);

/// Which file-system object an item is, as it was recorded when a listing found it, and the
/// rule that tells whether an entry found now is still it: a folder is a container, a file is
/// its contents.
///
/// - Another device or inode number: another item (replaced).
/// - Another volume on the recorded device (the listing met another file system id there):
///   replaced. The same volume through another mount, where the mount the listing met is gone:
///   the volume was mounted again since (remounted).
/// - Born after its listing began (where the file system keeps birth times): another item
///   made since at that place (a folder swapped in).
/// - A folder otherwise is the folder listed and goes with what it holds now: entries coming
///   and going move its modification time, and that is no change of the folder itself.
/// - A file is unchanged while its modification time and size are the ones recorded and its
///   last change that was not the program's own is no later than its listing began;
///   otherwise it was changed since (a rewrite with its time set back moves the change time).
///   A change time with no part below the second is held against the start cut to the whole
///   second (to two seconds on FAT): such stamps are cut, so equal counts as changed.
/// - The listing's start is moved back by as much as the wall clock has been set back since.
///   A change or birth time later than the moment of the check was stamped by a clock ahead
///   of this one and tells nothing.
/// Parts left unknown (0, no time, no listing) are not compared.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<TimePoint> modified;
    /// The size in bytes; compared for files only.
    std::optional<std::int64_t> size;
    /// The listing that recorded the item: when it began, and the volumes it met.
    std::shared_ptr<const Listing> listing;

    enum class Verdict { same, changed, replaced, remounted };

    /// The reason a refusal of this item for `verdict` gives ("same" has none): in the words of
    /// its listing (a scan's where it has none).
    std::string reasonFor(Verdict verdict) const;
    /// The refusal of another item where this one was.
    static constexpr const char* kReplacedReason =
        "Filesystem identity mismatch: target was replaced since last scan";

    /// Every part, from one lstat(2) or fstatat(2) of the item; no listing.
    static FileIdentity of(const struct stat& info) {
        return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                modificationTime(info), static_cast<std::int64_t>(info.st_size), nullptr};
    }
    /// What a record of the item holds. Its time and size count only beside a number (a
    /// record whose lstat failed holds neither, and a made-up time) and when the time is not
    /// the epoch itself, which is what a record that never had one holds.
    static FileIdentity recorded(std::uint64_t device, std::uint64_t inode, TimePoint modified,
                                 std::optional<std::int64_t> size = std::nullopt) {
        const bool timed = (device != 0 || inode != 0) && modified != TimePoint{};
        return {device, inode, timed ? std::optional(modified) : std::nullopt,
                timed ? size : std::nullopt, nullptr};
    }
    /// This identity as recorded by `listing` (null: none).
    FileIdentity listedBy(std::shared_ptr<const Listing> by) const {
        FileIdentity copy = *this;
        copy.listing = std::move(by);
        return copy;
    }

    bool isKnown() const { return device != 0 || inode != 0 || modified.has_value(); }

    /// What `now` is to this item (see the type's rule). Asks the system only whether the mount
    /// the listing met is still there, and only when the volume was reached through another.
    Verdict compare(const EntryState& now) const;
    bool matches(const EntryState& now) const { return compare(now) == Verdict::same; }
    bool matches(const struct stat& info) const { return matches(EntryState::of(info)); }

    bool operator==(const FileIdentity&) const = default;
};

} // namespace fernwick
