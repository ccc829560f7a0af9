#include "FernwickUI/MainWindow/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

namespace fernwick::ui {

bool InstanceLock::fail(std::string why) {
    m_failure = std::move(why);
    return false;
}

InstanceLock::State InstanceLock::take() {
    if (!m_fd && !open()) {
        return State::failed;
    }
    // flock(2): held by this open file until it is closed, by the kernel when the process ends;
    // a descriptor opened for reading only is enough.
    if (::flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0) {
        return State::taken;
    }
    if (errno == EWOULDBLOCK) {
        return State::busy;
    }
    fail("cannot lock " + path().string() + ": " + std::strerror(errno));
    return State::failed;
}

InstanceLock::State InstanceLock::retake() {
    UniqueFd held = std::move(m_fd);
    const State state = take();
    if (state != State::taken) {
        m_fd = std::move(held);
    }
    return state;
}

bool InstanceLock::open() {
    std::error_code ignored;
    if (std::filesystem::create_directories(m_folder, ignored)) {
        ::chmod(m_folder.c_str(), 0700);
    }
    // The folder is opened once, checked and closed to others through that descriptor, and the
    // lock file is reached only through it: a folder swapped meanwhile redirects neither.
    const UniqueFd folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0) {
        return fail("cannot open " + m_folder.string() + ": " + std::strerror(errno));
    }
    if (info.st_uid != ::geteuid()) {
        return fail(m_folder.string() + " is not your own folder (it belongs to user " +
                    std::to_string(info.st_uid) + ")");
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), info.st_mode & 0700) != 0) {
        return fail("cannot close " + m_folder.string() + " to others: " + std::strerror(errno));
    }
    // Another user's file under the name (whoever holds its lock would keep every start out):
    // it goes, and the new file is made afresh, never opened if it appeared meanwhile.
    struct stat file {};
    const bool exists = ::fstatat(folder.get(), kFileName, &file, AT_SYMLINK_NOFOLLOW) == 0;
    const bool foreign = exists && file.st_uid != ::geteuid();
    if (foreign && ::unlinkat(folder.get(), kFileName, 0) != 0) {
        return fail("cannot replace " + path().string() + ", which belongs to user " +
                    std::to_string(file.st_uid) + ": " + std::strerror(errno));
    }
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    UniqueFd fd(::openat(folder.get(), kFileName,
                         O_RDWR | O_CREAT | kFlags | (foreign ? O_EXCL : 0), 0600));
    if (!fd && errno == EACCES && exists && !foreign && S_ISREG(file.st_mode)) {
        // The user's own file left without write access: its mode is mended where it can be, and
        // otherwise it is locked as it is (the record then cannot be written).
        (void)::fchmodat(folder.get(), kFileName, 0600, 0);
        fd = UniqueFd(::openat(folder.get(), kFileName, O_RDWR | kFlags));
        if (!fd) {
            fd = UniqueFd(::openat(folder.get(), kFileName, O_RDONLY | kFlags));
        }
    }
    if (!fd || ::fstat(fd.get(), &file) != 0) {
        return fail("cannot open " + path().string() + ": " + std::strerror(errno));
    }
    if (!S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
        return fail(path().string() + " is not a file of your own");
    }
    m_fd = std::move(fd);
    return true;
}

struct stat InstanceLock::identity() const {
    struct stat info {};
    if (m_fd) {
        ::fstat(m_fd.get(), &info);
    }
    return info;
}

bool InstanceLock::isHeldAtItsPath() const {
    struct stat held {};
    struct stat named {};
    return m_fd && ::fstat(m_fd.get(), &held) == 0 && ::lstat(path().c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// The running copy writes its socket's path, and a newline, into the lock file.
std::filesystem::path InstanceLock::recordedSocket() const {
    char text[sizeof(sockaddr_un::sun_path) + 1];
    const ssize_t size = ::pread(m_fd.get(), text, sizeof(text), 0);
    if (size <= 1 || text[size - 1] != '\n') {
        return {};
    }
    return std::string(text, static_cast<std::size_t>(size - 1));
}

bool InstanceLock::record(const std::filesystem::path& socket) {
    const std::string text = socket.empty() ? std::string() : socket.native() + '\n';
    return ::ftruncate(m_fd.get(), 0) == 0 &&
           ::pwrite(m_fd.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

} // namespace fernwick::ui
