#include "FernwickCore/Platform/FileIdentity.h"

#include "FernwickCore/Engines/SafetyEngine.h"
#include "tests/Support/IdentitySeams.h"
#include "tests/Support/TempTree.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fernwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempTree;

constexpr const char* kReplaced =
    "Filesystem identity mismatch: target was replaced since last scan";
constexpr const char* kChanged = "Changed since the scan — scan again.";
constexpr const char* kRemounted = "The volume was mounted again since the scan — scan again.";
constexpr std::int64_t kFatMagic = 0x4d44;

TimePoint at(std::chrono::nanoseconds sinceEpoch) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch));
}

class FileIdentityTest : public ::testing::Test {
protected:
    TempTree tree;
    fs::path home = tree.folder("home");
    Environment env = Environment::forHome(home);
    SafetyEngine engine{env, std::make_shared<PreferencesStore>(env.preferencesFile()),
                        [](const fs::path&) { return std::optional<bool>(false); }};

    // The item at `path` as `listing` records it: its numbers, time and size, and its volume
    // met by the listing.
    static FileIdentity seen(const fs::path& path, const std::shared_ptr<Listing>& listing) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        listing->meet(info.st_dev, AT_FDCWD, path.c_str());
        return FileIdentity::of(info).listedBy(listing);
    }
    // The check's reason for `path` held to `recorded`; empty when it may go.
    std::string refusal(const fs::path& path, const FileIdentity& recorded) const {
        const auto result = engine.validateTargetForDeletion(path, recorded);
        return result.isSafe ? std::string() : result.reason;
    }
};

// Another volume in the same port gets the device number back and, filled in the same order,
// the same inode numbers: its folder and file are other items. The same volume mounted again
// since is refused as that, and one reached through another mount that stood all along (a bind
// mount) is the volume listed. The listing reads the volume once per device.
TEST_F(FileIdentityTest, AnotherVolumeWithEqualNumbersIsReplacedAndOneMountedAgainSaysSo) {
    const fs::path folder = tree.folder("home/card/Old stuff");
    const fs::path file = tree.file("home/card/photo.jpg", "photo");
    test::VolumeSeam volumes;
    volumes.set(7, test::VolumeSeam::kGoneMount);
    const auto listing = Listing::begin(Listing::Kind::scan);
    const FileIdentity folderSeen = seen(folder, listing);
    const FileIdentity fileSeen = seen(file, listing);
    EXPECT_EQ(volumes.reads(), 1);
    const auto expectBoth = [&](const std::string& reason) {
        EXPECT_EQ(refusal(folder, folderSeen), reason);
        EXPECT_EQ(refusal(file, fileSeen), reason);
    };
    expectBoth("");
    volumes.set(8, test::VolumeSeam::kGoneMount);
    expectBoth(kReplaced);
    volumes.set(7, test::VolumeSeam::kGoneMount + 1);
    expectBoth(kRemounted);

    const std::uint64_t standing = test::VolumeSeam::liveMount();
    ASSERT_NE(standing, 0u);
    volumes.set(7, standing);
    const auto throughBind = Listing::begin(Listing::Kind::scan);
    const FileIdentity boundSeen = seen(folder, throughBind);
    volumes.set(7, standing + 1);
    EXPECT_EQ(refusal(folder, boundSeen), "");
}

// A change time with no part below the second is held against the listing's start cut to the
// whole second (to two seconds on FAT): a rewrite within the listing's second is a change. Finer
// stamps are held to the start itself.
TEST_F(FileIdentityTest, WholeSecondStampsAreHeldToTheStartCutToTheirStep) {
    const auto verdict = [](std::chrono::nanoseconds start, std::chrono::nanoseconds changed,
                            std::int64_t fileSystemType) {
        const auto listing =
            std::make_shared<Listing>(Listing::Kind::scan, ClockReading{at(start), 50s});
        // Read ten seconds later on both clocks.
        return FileIdentity{5, 9, at(500s), 100, listing}.compare(
            {.device = 5,
             .inode = 9,
             .isFolder = false,
             .modified = at(500s),
             .changed = at(changed),
             .born = std::nullopt,
             .size = 100,
             .volume = VolumeIdentity{0, false, 0, fileSystemType},
             .seenAt = {at(start + 10s), 60s}});
    };
    using Verdict = FileIdentity::Verdict;
    EXPECT_EQ(verdict(1000'400ms, 1000s, 0), Verdict::changed);
    EXPECT_EQ(verdict(1000'400ms, 999s, 0), Verdict::same);
    EXPECT_EQ(verdict(1000'400ms, 1000'100ms, 0), Verdict::same);
    EXPECT_EQ(verdict(1000'400ms, 1000'400ms + 1ns, 0), Verdict::changed);
    // FAT keeps two seconds: a start at 1001.4 is cut to 1000 there, to 1001 elsewhere.
    EXPECT_EQ(verdict(1001'400ms, 1000s, kFatMagic), Verdict::changed);
    EXPECT_EQ(verdict(1001'400ms, 1000s, 0), Verdict::same);
    EXPECT_EQ(verdict(1001'400ms, 998s, kFatMagic), Verdict::same);
}

// A listing begun while the wall clock ran an hour ahead, which was then set back: a rewrite
// with its time set back is stamped earlier than the start as it was read, and still caught.
TEST_F(FileIdentityTest, AStartReadBeforeTheClockWentBackStillCatchesARewrite) {
    const fs::path file = tree.file("home/notes/report.txt", "before");
    const fs::path other = tree.file("home/notes/other.txt", "other");
    std::shared_ptr<Listing> listing;
    {
        const test::WallClockShift ahead(1h);
        listing = Listing::begin(Listing::Kind::scan);
    }
    const FileIdentity reportSeen = seen(file, listing);
    const FileIdentity otherSeen = seen(other, listing);
    EXPECT_EQ(refusal(file, reportSeen), "");
    test::TempTree::rewriteWithTimeSetBack(file);
    EXPECT_EQ(refusal(file, reportSeen), kChanged);
    EXPECT_EQ(refusal(other, otherSeen), "");
}

// Files and folders stamped by a clock an hour ahead of this machine's (a volume written by a
// dual-boot system or a camera): their change and birth times tell nothing; the folder goes by
// its numbers and volume, never "replaced", the file by its numbers, volume, time and size.
TEST_F(FileIdentityTest, TimesAheadOfTheClockTellNothing) {
    const test::WallClockShift behind(-1h);
    const fs::path folder = tree.folder("home/card/DCIM");
    const fs::path file = tree.file("home/card/DCIM/photo.jpg", "photo");
    const auto listing = Listing::begin(Listing::Kind::scan);
    const FileIdentity folderSeen = seen(folder, listing);
    const FileIdentity fileSeen = seen(file, listing);
    tree.file("home/card/DCIM/later.jpg", "later");
    EXPECT_EQ(refusal(folder, folderSeen), "");
    EXPECT_EQ(refusal(file, fileSeen), "");

    // Longer, with its time given back: the size tells.
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    std::ofstream(file, std::ios::binary | std::ios::app) << "longer";
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(refusal(file, fileSeen), kChanged);
}

} // namespace
} // namespace fernwick
