#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/mount.h>

namespace fernwick::bench {

/// An ext2 file system in an image file (128-byte inodes: times in whole seconds, no birth
/// time) mounted through a loop device at `target` for the object's life. Needs root, mount(8),
/// a free loop device and e2fsprogs: where `make` gives null, the bench goes through the seams.
class LoopVolume {
public:
    LoopVolume(const std::filesystem::path& image, const std::filesystem::path& target)
        : m_target(target),
          m_mounted(run("mount -o loop '" + image.string() + "' '" + target.string() + "'")) {}
    ~LoopVolume() {
        if (m_mounted) {
            ::umount2(m_target.c_str(), 0);
        }
    }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool mounted() const { return m_mounted; }

    /// A new, empty volume of 2 MiB at `image`, mounted at `target`; null where that fails.
    static std::unique_ptr<LoopVolume> make(const std::filesystem::path& image,
                                            const std::filesystem::path& target) {
        if (!run("mkfs.ext2 -q -F -I 128 '" + image.string() + "' 2048")) {
            return nullptr;
        }
        auto volume = std::make_unique<LoopVolume>(image, target);
        return volume->mounted() ? std::move(volume) : nullptr;
    }
    /// `to`: the image `from` byte for byte (the same items, numbers and times) but another
    /// file system, as tune2fs gives it a new UUID.
    static bool copyAsAnotherVolume(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
        return run("cp '" + from.string() + "' '" + to.string() + "' && tune2fs -U random '" +
                   to.string() + "'");
    }

private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    std::filesystem::path m_target;
    bool m_mounted;
};

} // namespace fernwick::bench
