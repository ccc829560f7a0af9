/*
 * Picks and prepares the trash that receives an item, finds the user's trashes across mounts,
 * empties them, and classifies paths by name alone. A move calls trashFor, which uses the home
 * trash when it lies on the item's device and otherwise climbs to the volume's mount point;
 * volumeTrash then tries the shared "$top/.Trash/$uid" before "$top/.Trash-$uid". Both routes end
 * in openTrash, which opens "files" and "info" through ensureFolder. Emptying pairs
 * userTrashFolders with emptyTrashFolder, which takes a pass from the caller's MoveGate before
 * each entry's final removal. trashPlace and its helpers read no file system at all.
 */
#include "FernwickCore/Platform/TrashFolders.h"

#include "FernwickCore/Platform/MountTable.h"
#include "FernwickCore/Platform/PathUtils.h"
#include "FernwickCore/Platform/Trash.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace fernwick::trashfs {
namespace {

// Every failure on the volume route is reported with the errno code and its strerror text, so the
// user sees which volume refused.
SystemError noUsableTrash(const std::filesystem::path& top, int code) {
    return SystemError{"move to trash", code,
                       "Cannot move to the Trash: the volume at " + top.string() +
                           " has no usable Trash folder (" + std::strerror(code) + ")"};
}

// mkdirat(2) then open; a folder of a volume trash must be a real folder (not a link), owned by
// us and writable by nobody else.
Result<Fd> ensureFolder(int parentFd, const std::string& name, bool mustBeOurs) {
    // EEXIST is accepted so an existing folder is reused. The 0700 mode only applies to a folder
    // created here; an existing one is judged by the check below.
    if (::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
        return SystemError::fromErrno("mkdir " + name);
    }
    // O_NOFOLLOW is added only for volume trash folders, so a link standing in their place is not
    // followed. The home trash's folders are opened as the path resolves.
    Fd fd(::openat(parentFd, name.c_str(),
                   O_PATH | O_DIRECTORY | O_CLOEXEC | (mustBeOurs ? O_NOFOLLOW : 0)));
    if (!fd) {
        return SystemError::fromErrno("open " + name);
    }
    if (mustBeOurs) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0) {
            return SystemError::fromErrno("stat " + name);
        }
        // The owner must be the effective uid and the group and other write bits must be clear.
        // For example, mode 0775 fails with EPERM.
        if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
            return SystemError{"check " + name, EPERM};
        }
    }
    return fd;
}

// An empty `top` marks the home trash; moveAt then writes an absolute Path= line instead of one
// relative to the volume. When "info" fails, a "files" folder already created here stays.
Result<TrashTarget> openTrash(int trashFd, std::filesystem::path folder, std::filesystem::path top,
                              bool mustBeOurs) {
    auto files = ensureFolder(trashFd, "files", mustBeOurs);
    if (!files) {
        return files.error();
    }
    auto info = ensureFolder(trashFd, "info", mustBeOurs);
    if (!info) {
        return info.error();
    }
    return TrashTarget{std::move(folder), std::move(top), std::move(*files), std::move(*info)};
}

// The freedesktop.org Trash specification, volume trashes: $top/.Trash/$uid when $top/.Trash is
// a real folder with the sticky bit (a link there is refused), else $top/.Trash-$uid.
Result<TrashTarget> volumeTrash(const std::filesystem::path& top) {
    const Fd topFd(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!topFd) {
        return noUsableTrash(top, errno);
    }
    const std::string uid = std::to_string(::geteuid());
    struct stat shared {};
    // lstat semantics: a link named .Trash, a plain folder, or one without the sticky bit skips
    // the shared route.
    if (::fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
        const Fd sharedFd(
            ::openat(topFd.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd) {
            // Any failure on the shared route falls through silently to ".Trash-$uid" below
            // instead of being returned.
            if (auto mine = ensureFolder(sharedFd.get(), uid, true)) {
                if (auto target = openTrash(mine->get(), top / ".Trash" / uid, top, true)) {
                    return target;
                }
            }
        }
    }
    auto own = ensureFolder(topFd.get(), ".Trash-" + uid, true);
    if (!own) {
        return noUsableTrash(top, own.error().code);
    }
    auto target = openTrash(own->get(), top / (".Trash-" + uid), top, true);
    if (!target) {
        return noUsableTrash(top, target.error().code);
    }
    return target;
}

// The home trash, created with its missing parents (0700, as the XDG base directories ask).
Result<Fd> homeTrashFd(const std::filesystem::path& homeTrash) {
    // Iterating the path yields "/" first, then each component. For "/home/u/.local/share/Trash",
    // each prefix is passed to mkdir in turn, and EEXIST is ignored for those already present.
    std::filesystem::path partial;
    for (const auto& part : homeTrash) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return SystemError::fromErrno("mkdir " + partial.string());
        }
    }
    Fd fd(::open(homeTrash.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return SystemError::fromErrno("open " + homeTrash.string());
    }
    return fd;
}

// Climbs until stat succeeds, so a home trash that could not be created still yields the device it
// would have been on. The result is nullopt only when even "/" cannot be stat'ed.
std::optional<dev_t> deviceOfNearestExisting(std::filesystem::path path) {
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            return info.st_dev;
        }
        if (path == path.parent_path()) {
            return std::nullopt;
        }
        path = path.parent_path();
    }
}

// The highest folder above `folder` that is still on `device`: the volume's mount point.
std::filesystem::path mountTop(std::filesystem::path folder, dev_t device) {
    // With /mnt on the root device and /mnt/usb mounted, the folder /mnt/usb/docs climbs to
    // /mnt/usb and stops, because /mnt's device differs. A stat failure also stops the climb.
    while (folder != folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.parent_path().c_str(), &info) != 0 || info.st_dev != device) {
            break;
        }
        folder = folder.parent_path();
    }
    return folder;
}

bool isPseudoFileSystem(const std::string& type) {
    // Only these listed types are dropped; any other type, known or not, keeps its mount point.
    static const std::set<std::string> kPseudo = {
        "proc",    "sysfs",   "devtmpfs",   "devpts",      "cgroup", "cgroup2",
        "debugfs", "tracefs", "securityfs", "bpf",         "pstore", "configfs",
        "fusectl", "mqueue",  "hugetlbfs",  "binfmt_misc", "autofs", "nsfs"};
    return kPseudo.count(type) != 0;
}

std::vector<std::filesystem::path> readMountPoints() {
    std::vector<std::filesystem::path> points;
    for (auto& entry : readMountTable()) {
        if (!isPseudoFileSystem(entry.type)) {
            points.push_back(std::move(entry.mountPoint));
        }
    }
    return points;
}

// With `sticky`, only the sticky bit is checked, since the shared .Trash may belong to anyone.
// Without it, only ownership by the effective uid is checked. Links are never followed.
bool isOurRealFolder(int parentFd, const char* name, bool sticky) {
    struct stat info {};
    if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    return sticky ? (info.st_mode & S_ISVTX) != 0 : info.st_uid == ::geteuid();
}

} // namespace

Result<TrashTarget>
trashFor(const std::filesystem::path& homeTrash, const std::filesystem::path& itemFolder,
         dev_t device,
         const std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>&
             volumeTopOverride) {
    // A set override that returns a top forces the volume trash regardless of device numbers.
    if (volumeTopOverride) {
        if (auto top = volumeTopOverride(itemFolder)) {
            return volumeTrash(*top);
        }
    }
    auto home = homeTrashFd(homeTrash);
    if (home) {
        struct stat info {};
        if (::fstat(home->get(), &info) == 0 && info.st_dev == device) {
            return openTrash(home->get(), homeTrash, {}, false);
        }
    } else if (deviceOfNearestExisting(homeTrash) == device) {
        return SystemError{"move to trash", home.error().code,
                           "Cannot move to the Trash: the Trash folder " + homeTrash.string() +
                               " cannot be used (" + std::strerror(home.error().code) + ")"};
    }
    struct stat folderInfo {};
    if (::stat(itemFolder.c_str(), &folderInfo) != 0) {
        return SystemError::fromErrno("stat " + itemFolder.string());
    }
    // stat follows links on the folder. A folder device that differs from the item's own device
    // means the item is itself a mount point.
    if (folderInfo.st_dev != device) {
        return SystemError{"move to trash", EBUSY,
                           "Cannot move to the Trash: the item is a mounted file system"};
    }
    return volumeTrash(mountTop(itemFolder, device));
}

// The path must lie at or under `top`. For example, "/mnt/usb/a/b" under "/mnt/usb" gives "a/b". A
// path equal to `top` gives an empty string, and a top of "/" only drops the leading slash.
std::string relativeTo(const std::filesystem::path& path, const std::filesystem::path& top) {
    const std::string& text = path.native();
    const std::string& base = top.native();
    if (base == "/") {
        return text.substr(1);
    }
    return text.size() > base.size() ? text.substr(base.size() + 1) : std::string();
}

std::vector<std::filesystem::path> mountPoints() {
    return readMountPoints();
}

std::vector<TrashFolder> userTrashFolders(const std::filesystem::path& homeTrash,
                                          const std::vector<std::filesystem::path>& mounts) {
    std::vector<TrashFolder> folders;
    // Deduplicates by device and inode, so a trash reached through two mount points, or a volume
    // trash that is the home trash, is listed once. The home trash is added first, so it keeps its
    // `isHome` flag.
    std::set<std::pair<dev_t, ino_t>> seen;
    const auto add = [&](const std::filesystem::path& path, bool isHome) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && seen.insert({info.st_dev, info.st_ino}).second) {
            folders.push_back({path, isHome});
        }
    };
    struct stat homeInfo {};
    if (::stat(homeTrash.c_str(), &homeInfo) == 0 && S_ISDIR(homeInfo.st_mode)) {
        add(homeTrash, true);
    }
    const std::string uid = std::to_string(::geteuid());
    const std::string own = ".Trash-" + uid;
    for (const auto& top : mounts) {
        const Fd topFd(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!topFd) {
            continue;
        }
        // The shared "$uid" trash and ".Trash-$uid" are checked independently, so one volume may
        // contribute both.
        if (isOurRealFolder(topFd.get(), ".Trash", true)) {
            const Fd sharedFd(
                ::openat(topFd.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sharedFd && isOurRealFolder(sharedFd.get(), uid.c_str(), false)) {
                add(top / ".Trash" / uid, false);
            }
        }
        if (isOurRealFolder(topFd.get(), own.c_str(), false)) {
            add(top / own, false);
        }
    }
    return folders;
}

Status emptyTrashFolder(const std::filesystem::path& folder, bool isHome, MoveGate& gate) {
    // The home trash may be reached through a link; a volume trash may not.
    const Fd trashFd(
        ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | (isHome ? 0 : O_NOFOLLOW)));
    if (!trashFd) {
        return SystemError::fromErrno("open " + folder.string());
    }
    const Fd filesFd(
        ::openat(trashFd.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!filesFd) {
        // A missing "files" folder means there is nothing to empty, which counts as success.
        return errno == ENOENT ? Status(Ok{}) : SystemError::fromErrno("open files");
    }
    // This descriptor may be invalid; removals still proceed, but their info files then stay.
    const Fd infoFd(::openat(trashFd.get(), "info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));

    std::vector<std::string> names;
    // The descriptor is duplicated because closedir closes the one it was given, while filesFd is
    // still needed for the removals.
    if (DIR* dir = ::fdopendir(::dup(filesFd.get()))) {
        // Names are collected in full before any removal, so that deleting entries does not
        // disturb the directory reading.
        while (const dirent* entry = ::readdir(dir)) {
            if (isTrashedItemName(entry->d_name)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    } else {
        return SystemError::fromErrno("list " + folder.string());
    }
    Status first = Ok{};
    for (const auto& name : names) {
        // The entry's last removal and its info file's go under one pass.
        MoveGate::Pass pass;
        // For every call but the last, the lambda only asks whether the gate is still open. On the
        // last, it enters the gate and stores the pass in `pass`. That pass lives to the end of
        // this iteration, so the info file's unlink below is covered by it too.
        Status removed = removeEntry(filesFd.get(), name, [&gate, &pass](bool last) {
            if (!last) {
                return !gate.isClosed();
            }
            pass = gate.enter();
            return static_cast<bool>(pass);
        });
        // The info file is removed only once its entry is gone; a failure to unlink it is ignored.
        if (removed && infoFd) {
            ::unlinkat(infoFd.get(), (name + ".trashinfo").c_str(), 0);
        } else if (!removed && first) {
            first = removed;
        }
        // ECANCELED means the gate closed, so no later entry is tried.
        if (!removed && removed.error().code == ECANCELED) {
            break;
        }
    }
    return first;
}

} // namespace fernwick::trashfs

namespace fernwick {
namespace {

// An empty string fails, so a bare ".Trash-" does not count as a user's trash.
bool isDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Given the components that follow a trash folder: nothing, "files" or "info" is the trash's own
// folder; anything deeper is inside it.
TrashPlace placeBelowTrash(const std::vector<std::string>& rest) {
    // Examples: {} or {"info"} gives trashFolder, while {"files","a"} or {"notes"} gives
    // insideTrash.
    if (rest.empty() || (rest.size() == 1 && (rest[0] == "files" || rest[0] == "info"))) {
        return TrashPlace::trashFolder;
    }
    return TrashPlace::insideTrash;
}

std::vector<std::string> componentsOf(const std::filesystem::path& path) {
    std::vector<std::string> components;
    for (const auto& part : path) {
        // Skips the root component and the empty component that a trailing slash produces.
        if (part != "/" && !part.empty()) {
            components.push_back(part.native());
        }
    }
    return components;
}

// A volume trash found by its folder names: ".Trash-<uid>", or ".Trash" and "<uid>" below it.
TrashPlace volumeTrashPlace(const std::vector<std::string>& components) {
    // The leftmost match decides. For "/mnt/.Trash-1000/files/x", trashEnd is 2, the rest is
    // {"files","x"}, and the result is insideTrash. A ".Trash" followed by a non-numeric name is
    // skipped and the scan continues.
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& name = components[i];
        std::size_t trashEnd = 0; // one past the trash folder's last component
        // 7 is the length of ".Trash-".
        if (name.starts_with(".Trash-") && isDigits(name.substr(7))) {
            trashEnd = i + 1;
        } else if (name == ".Trash") {
            if (i + 1 == components.size()) {
                return TrashPlace::trashFolder; // the shared folder of every user's trash
            }
            if (isDigits(components[i + 1])) {
                trashEnd = i + 2;
            }
        }
        if (trashEnd != 0) {
            return placeBelowTrash(
                {components.begin() + static_cast<std::ptrdiff_t>(trashEnd), components.end()});
        }
    }
    return TrashPlace::none;
}

} // namespace

TrashPlace trashPlace(const std::filesystem::path& path,
                      const std::vector<std::filesystem::path>& homeTrashForms) {
    const std::filesystem::path standardized = paths::standardize(path);
    for (const auto& homeTrash : homeTrashForms) {
        const std::filesystem::path trash = paths::standardize(homeTrash);
        // Home trash forms are tried in order, before any volume trash name. An empty form is
        // skipped so that it cannot match every path.
        if (!trash.empty() && paths::isAtOrUnder(standardized.native(), trash.native())) {
            // The remainder is empty or starts with "/"; componentsOf drops that leading root.
            const std::string rest = standardized.native().substr(trash.native().size());
            return placeBelowTrash(componentsOf(std::filesystem::path(rest)));
        }
    }
    return volumeTrashPlace(componentsOf(standardized));
}

} // namespace fernwick
