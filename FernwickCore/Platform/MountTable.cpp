/*
 * Turns the text of /proc/self/mountinfo into mount entries. Each line is split into whitespace
 * fields; the fifth is the mount point, which is unescaped, and the type is the first field after
 * the " - " separator, since the optional fields before it vary in number. readMountTable reads
 * the file and hands it to parseMountTable, giving an empty table when it cannot be read.
 */
#include "FernwickCore/Platform/MountTable.h"

#include "FernwickCore/Platform/AtomicFile.h"

#include <cstdlib>
#include <sstream>

namespace fernwick {
namespace {

// proc(5): space, tab, newline and backslash in a path are written as \ooo.
std::string unescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The escape is a backslash and three octal digits: "\040" gives 0*64 + 4*8 + 0 = 32, a
        // space; a backslash without them is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                const int value =
                    (digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0');
                out += static_cast<char>(value & 0xFF);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

std::vector<MountEntry> parseMountTable(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string line(text.substr(start, end - start));
        // Skips the newline; after a last line with none, start passes the end and the loop stops.
        start = end + 1;
        // "id parent major:minor root mount-point options [optional fields] - type source ..."
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point;
        fields >> id >> parent >> numbers >> root >> point;
        const auto dash = line.find(" - ");
        // Lines with fewer than five fields or no separator are skipped.
        if (point.empty() || dash == std::string::npos) {
            continue;
        }
        std::istringstream tail(line.substr(dash + 3));
        std::string type;
        tail >> type;
        entries.push_back(
            {unescapeMountField(point), type, std::strtoull(id.c_str(), nullptr, 10)});
    }
    return entries;
}

std::vector<MountEntry> readMountTable() {
    const auto text = readWholeFile("/proc/self/mountinfo");
    return text ? parseMountTable(*text) : std::vector<MountEntry>{};
}

} // namespace fernwick
