#include "FernwickCore/Platform/VolumeIdentity.h"

#include "FernwickCore/Platform/MountTable.h"
#include "FernwickCore/Platform/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fernwick {

namespace {

// statx(2): the unique mount id came with Linux 6.8, after this system's headers. An older
// kernel ignores the request and answers STATX_MNT_ID, which it gives unasked (since 5.8).
constexpr unsigned kUniqueMountIdMask = 0x00004000U;
#ifdef STATX_MNT_ID
constexpr unsigned kMountIdMask = STATX_MNT_ID;
#else
constexpr unsigned kMountIdMask = 0x00001000U;
#endif

// statmount(2) (Linux 6.8), in the generic system call table; not in this system's headers.
constexpr long kStatmountCall = 457;
constexpr std::uint64_t kStatmountSuperblockBasics = 0x1;
struct MountIdRequest {
    std::uint32_t size = sizeof(MountIdRequest);
    std::uint32_t spare = 0;
    std::uint64_t mountId = 0;
    std::uint64_t param = 0;
};

std::atomic<VolumeIdentity::Reader> g_reader{nullptr};

std::optional<VolumeIdentity> readVolume(int folderFd, const char* name) {
    const bool itself = name == nullptr || *name == '\0';
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (itself ? AT_EMPTY_PATH : 0);
    if (::statx(folderFd, itself ? "" : name, flags, kUniqueMountIdMask, &info) != 0) {
        return std::nullopt;
    }
    VolumeIdentity volume;
    if ((info.stx_mask & (kUniqueMountIdMask | kMountIdMask)) != 0) {
        volume.mountId = info.stx_mnt_id;
        volume.uniqueMountId = (info.stx_mask & kUniqueMountIdMask) != 0;
    }
    // statfs(2) follows links and crosses into what is mounted on a name: the entry itself is
    // opened with O_PATH (a link as itself, no automount) and asked through that descriptor.
    const UniqueFd own(itself ? -1 : ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!itself && !own) {
        return std::nullopt;
    }
    struct statfs system {};
    if (::fstatfs(itself ? folderFd : own.get(), &system) != 0) {
        return std::nullopt;
    }
    std::uint32_t halves[2] = {};
    static_assert(sizeof halves == sizeof system.f_fsid);
    std::memcpy(halves, &system.f_fsid, sizeof halves);
    volume.fileSystemId = std::uint64_t{halves[0]} << 32 | halves[1];
    volume.fileSystemType = static_cast<std::int64_t>(system.f_type);
    return volume;
}

} // namespace

std::optional<VolumeIdentity> VolumeIdentity::of(int folderFd, const char* name) {
    if (const Reader reader = g_reader.load(std::memory_order_acquire)) {
        return reader(folderFd, name);
    }
    return readVolume(folderFd, name);
}

void VolumeIdentity::readThrough(Reader reader) {
    g_reader.store(reader, std::memory_order_release);
}

bool VolumeIdentity::isStillMounted() const {
    if (mountId == 0) {
        return true;
    }
    if (!uniqueMountId) {
        const std::vector<MountEntry> table = readMountTable();
        return table.empty() ||
               std::any_of(table.begin(), table.end(),
                           [&](const MountEntry& entry) { return entry.id == mountId; });
    }
    MountIdRequest request;
    request.mountId = mountId;
    request.param = kStatmountSuperblockBasics;
    alignas(8) unsigned char answer[4096];
    if (::syscall(kStatmountCall, &request, answer, sizeof answer, 0) == 0) {
        return true;
    }
    // ENOENT: no such mount any more. Anything else (a filter refusing the call) tells nothing.
    return errno != ENOENT;
}

bool VolumeIdentity::keepsTwoSecondSteps() const {
    return fileSystemType == MSDOS_SUPER_MAGIC;
}

} // namespace fernwick
