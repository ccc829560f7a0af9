#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick {

/// One line of the mount table: where a file system is mounted, its type and the mount's id
/// (the reusable kind, as statx(2)'s STATX_MNT_ID gives it).
struct MountEntry {
    std::filesystem::path mountPoint;
    std::string type;
    std::uint64_t id = 0;
};

/// The mount table in the format of /proc/self/mountinfo (proc(5)); lines that do not parse are
/// skipped, escapes ("\040" for a space) are undone. Pure: no file-system access.
std::vector<MountEntry> parseMountTable(std::string_view text);

/// This process's mount table, read from /proc/self/mountinfo; empty when it cannot be read.
std::vector<MountEntry> readMountTable();

} // namespace fernwick
