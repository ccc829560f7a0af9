#pragma once

#include "FernwickCore/Platform/UniqueFd.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace fernwick::ui {

/// The advisory lock that makes one copy of the program the running one, in a folder beside the
/// preferences, and the record in its file that tells later starts where that copy listens.
/// Only what is this user's own is trusted: the folder must be the user's, and is closed to its
/// group and others when it is not already (another user's folder is refused); a lock file of
/// another user, which could be held to keep every start out, is replaced by one of the user's
/// own; the user's own lock file left without write access is still locked. One thread.
class InstanceLock {
public:
    enum class State {
        /// This copy holds the lock.
        taken,
        /// Another copy holds it.
        busy,
        /// No lock can be made: `failure()` says why.
        failed,
    };

    static constexpr const char* kFileName = "tarnbrook-ridar.lock";

    /// The lock in `folder`, made (mode 0700) when missing.
    explicit InstanceLock(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    /// Opens the lock file (once) and tries the lock without waiting. The kernel keeps it until
    /// this object goes or the process ends, crashed or not.
    State take();
    /// Takes the lock again at path() once the file there is no longer the one held (see
    /// isHeldAtItsPath): on the file found there, or on a new one where none is. On `taken` the
    /// file held before is let go; otherwise it stays held.
    State retake();
    /// Why the lock could not be made, naming the folder or file; empty unless take() failed.
    const std::string& failure() const { return m_failure; }

    std::filesystem::path path() const { return m_folder / kFileName; }
    /// The lock file as opened (device and inode); zero before take().
    struct stat identity() const;
    /// Whether the file at path() is the one this lock opened (same device and inode): false
    /// once it was removed, alone or with its folder, or another file took its name.
    bool isHeldAtItsPath() const;
    /// The socket the running copy recorded; empty when none or unreadable.
    std::filesystem::path recordedSocket() const;
    /// Records `socket` (empty: none) in place of what was recorded; false when it cannot be
    /// written.
    bool record(const std::filesystem::path& socket);

private:
    bool open();
    bool fail(std::string why);

    std::filesystem::path m_folder;
    UniqueFd m_fd;
    std::string m_failure;
};

} // namespace fernwick::ui
