#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fernwick::test {

/// An ext2 file system in an image file (mkfs.ext2 with 128-byte inodes: times in whole
/// seconds, no birth time), mounted through a loop device at `target` for the object's life.
/// Needs root, mount(8), a free loop device and e2fsprogs; `mounted()` is false where any of
/// them is missing (CI makes no mounts), and the test should then skip.
class LoopVolume {
public:
    LoopVolume(const std::filesystem::path& image, const std::filesystem::path& target)
        : m_target(target) {
        m_mounted = run("mount -o loop '" + image.string() + "' '" + target.string() + "'");
    }
    ~LoopVolume() { unmount(); }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool mounted() const { return m_mounted; }
    /// Takes the volume down; its loop device is let go with it.
    void unmount() {
        if (m_mounted) {
            ::umount2(m_target.c_str(), 0);
            m_mounted = false;
        }
    }

    /// A new, empty image of 2 MiB at `image`; false when it cannot be made.
    static bool makeImage(const std::filesystem::path& image) {
        return run("mkfs.ext2 -q -F -I 128 '" + image.string() + "' 2048");
    }
    /// `to`: a copy of the image `from`, byte for byte (the same items with the same numbers
    /// and times) but another file system, as tune2fs gives it a new UUID.
    static bool copyAsAnotherVolume(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
        std::error_code error;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                   error);
        return !error && run("tune2fs -U random '" + to.string() + "'");
    }
    static std::string skipReason() {
        return "No ext2 volume can be mounted here (needs root, mount(8), a loop device and "
               "e2fsprogs; CI makes no mounts)";
    }

private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::filesystem::path m_target;
    bool m_mounted = false;
};

} // namespace fernwick::test
