#pragma once

#include <cstdint>
#include <optional>

namespace fernwick {

/// Which mounted volume an entry lies on: the mount it was reached through (statx(2)'s mount
/// id) and the file system itself (statfs(2)'s file system id and type).
///
/// Two volumes that take turns at one place (a stick pulled and another put in the same port)
/// may get the same device number and items with the same inode numbers; their file system ids
/// differ. The same volume mounted again keeps its file system id and gets another mount id.
struct VolumeIdentity {
    /// 0 where the kernel gives none (before Linux 5.8).
    std::uint64_t mountId = 0;
    /// STATX_MNT_ID_UNIQUE (Linux 6.8): new on every mount and never reused. Otherwise
    /// STATX_MNT_ID, which a later mount may be given again.
    bool uniqueMountId = false;
    /// statfs(2)'s f_fsid, its two halves side by side; 0 where the file system gives none.
    std::uint64_t fileSystemId = 0;
    /// statfs(2)'s f_type.
    std::int64_t fileSystemType = 0;

    /// The volume of the entry `name` of the folder `folderFd` (a final link not followed; an
    /// empty name: of `folderFd` itself; AT_FDCWD: `name` is a path); nullopt when it cannot
    /// be read. Any thread.
    static std::optional<VolumeIdentity> of(int folderFd, const char* name);

    /// Whether `other` was reached through another mount than this one, as far as the two
    /// mount ids can tell (both known and of one kind).
    bool isOtherMountThan(const VolumeIdentity& other) const {
        return mountId != 0 && other.mountId != 0 && uniqueMountId == other.uniqueMountId &&
               mountId != other.mountId;
    }
    /// Whether this mount is still there (statmount(2) for a unique id, /proc/self/mountinfo
    /// for the other kind); true when that cannot be told.
    bool isStillMounted() const;
    /// Whether the file system keeps its times in steps of two seconds (FAT).
    bool keepsTwoSecondSteps() const;

    /// Seam for tests: from now on `of` answers through `reader` (nullptr: the real calls).
    /// Any thread; the caller sets it back before the reader's state goes.
    using Reader = std::optional<VolumeIdentity> (*)(int folderFd, const char* name);
    static void readThrough(Reader reader);

    bool operator==(const VolumeIdentity&) const = default;
};

} // namespace fernwick
