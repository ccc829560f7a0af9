#include "FernwickCore/Platform/MountTable.h"

#include <gtest/gtest.h>

namespace fernwick {
namespace {

// Each line gives its mount id (the first field), its mount point with the escapes undone, and
// its type; a line without the " - " separator is skipped.
TEST(MountTableTest, LinesGiveTheirIdPlaceAndType) {
    const auto table =
        parseMountTable("28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                        "46 28 7:0 / /media/my\\040card rw,nosuid - vfat /dev/loop0 rw\n"
                        "47 28 0:42 / /broken rw\n");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].id, 28u);
    EXPECT_EQ(table[0].mountPoint, "/");
    EXPECT_EQ(table[0].type, "ext4");
    EXPECT_EQ(table[1].id, 46u);
    EXPECT_EQ(table[1].mountPoint, "/media/my card");
    EXPECT_EQ(table[1].type, "vfat");
}

} // namespace
} // namespace fernwick
