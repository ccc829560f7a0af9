/*
 * Creates one temporary folder per test and builds fixtures below it, and points the home-related
 * environment at a test folder for a scope. The TempTree constructor makes a unique folder with
 * mkdtemp, and each helper then creates folders, files, links or times relative to that root. The
 * destructor opens up folder modes and deletes the whole tree. ScopedHome copies whichever of the
 * four variables exist, sets all four under the given folder, and restores or unsets each one when
 * it is destroyed.
 */
#include "tests/Support/TempTree.h"

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fernwick::test {
namespace {

// Walks the tree first and gives every real folder mode 0700, so that remove_all can list and
// delete folders a test left unreadable. A walk error ends the pass quietly.
void removeTree(const std::filesystem::path& root) {
    // Make everything writable and listable first, so that tests that restrict modes clean up.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Links to folders are skipped because chmod follows links and would change a folder
        // outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    ::chmod(root.c_str(), 0700);
    // The error_code overload keeps failures from throwing out of the destructor.
    std::filesystem::remove_all(root, ec);
}

// The index of each name is the slot used in ScopedHome's m_saved and m_had.
constexpr const char* kVariables[4] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                       "XDG_CACHE_HOME"};

} // namespace

TempTree::TempTree() {
    const char* base = std::getenv("TMPDIR");
    // TMPDIR is used only when it is absolute; a relative or missing value gives the pattern
    // "/tmp/fernwick-XXXXXX".
    std::string pattern = std::string(base && base[0] == '/' ? base : "/tmp") + "/fernwick-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_root = name.data();
}

TempTree::~TempTree() {
    removeTree(m_root);
}

std::filesystem::path TempTree::folder(std::string_view relative) const {
    const auto path = m_root / std::string(relative);
    std::filesystem::create_directories(path);
    return path;
}

std::filesystem::path TempTree::file(std::string_view relative, std::string_view contents,
                                     std::int64_t logicalSize) const {
    const auto path = m_root / std::string(relative);
    std::filesystem::create_directories(path.parent_path());
    // O_TRUNC empties a file that already exists, so a second call replaces the file rather than
    // adding to it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path.string());
    }
    if (!contents.empty() &&
        ::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        ::close(fd);
        throw std::runtime_error("cannot write " + path.string());
    }
    // A size of -1 keeps the written length. With contents "abc" and a size of 1 GiB, the file
    // holds 3 bytes and then a hole up to 1 GiB; a size below the contents' length cuts the
    // contents.
    if (logicalSize >= 0 && ::ftruncate(fd, logicalSize) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot size " + path.string());
    }
    ::close(fd);
    return path;
}

std::filesystem::path TempTree::denseFile(std::string_view relative, std::int64_t size,
                                          char fill) const {
    // Every byte is written out, so the file has no hole. The default size of -1 skips the
    // ftruncate.
    return file(relative, std::string(static_cast<std::size_t>(size), fill));
}

std::filesystem::path TempTree::symlink(std::string_view relative,
                                        const std::filesystem::path& target) const {
    const auto path = m_root / std::string(relative);
    std::filesystem::create_directories(path.parent_path());
    // The target text is stored as given; a path that already exists makes the call fail, which
    // throws.
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot link " + path.string());
    }
    return path;
}

void TempTree::setModificationTime(const std::filesystem::path& path,
                                   std::int64_t secondsSinceEpoch) {
    timespec times[2];
    times[0].tv_sec = secondsSinceEpoch;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    // Access and modification time are set alike. AT_SYMLINK_NOFOLLOW changes a link itself, not
    // its target.
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot set time of " + path.string());
    }
}

void TempTree::rewriteWithTimeSetBack(const std::filesystem::path& path) {
    struct stat before {};
    // The file is opened without O_TRUNC so it keeps its inode, and pwrite writes st_size '#'
    // bytes at offset 0 so the length stays the same.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool done =
        fd >= 0 && ::fstat(fd, &before) == 0 &&
        ::pwrite(fd, std::string(static_cast<std::size_t>(before.st_size), '#').data(),
                 static_cast<std::size_t>(before.st_size), 0) == before.st_size;
    // The times are taken before the write and set back after it. Setting them updates the change
    // time, which is therefore the only sign of the rewrite.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (fd >= 0) {
        ::close(fd);
    }
    if (!done || ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        throw std::runtime_error("cannot rewrite " + path.string());
    }
}

ScopedHome::ScopedHome(const std::filesystem::path& home) {
    for (int i = 0; i < 4; ++i) {
        // The value is copied at once, since the pointer getenv returns need not stay valid after
        // setenv.
        if (const char* value = std::getenv(kVariables[i])) {
            m_had[i] = true;
            m_saved[i] = value;
        }
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
}

ScopedHome::~ScopedHome() {
    for (int i = 0; i < 4; ++i) {
        // A variable that was absent is unset, not left empty, so the environment matches what it
        // was before.
        if (m_had[i]) {
            ::setenv(kVariables[i], m_saved[i].c_str(), 1);
        } else {
            ::unsetenv(kVariables[i]);
        }
    }
}

} // namespace fernwick::test
