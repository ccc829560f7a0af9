#include "FernwickCore/Platform/Listing.h"

#include "FernwickCore/Engines/AppUninstallerEngine.h"
#include "FernwickCore/Engines/DuplicateFinderEngine.h"
#include "FernwickCore/Engines/SafetyEngine.h"
#include "FernwickCore/Platform/Trash.h"
#include "FernwickCore/Scanning/AsyncDiskScanner.h"
#include "tests/Support/IdentitySeams.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace fernwick {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

std::uint64_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_dev) : 0;
}

// Each listing tells the user what to redo in its own words, and a refusal in those words is
// none of a protected place.
TEST(ListingTest, EachListingSaysWhatToRedo) {
    using Kind = Listing::Kind;
    const std::pair<Kind, std::string> expected[] = {
        {Kind::scan, "since the scan — scan again."},
        {Kind::duplicateSearch, "since the duplicates were found — scan duplicates again."},
        {Kind::developerListing, "since the dev tools were scanned — rescan dev tools."},
        {Kind::appListing, "since the list was made — refresh the list."}};
    for (const auto& [kind, words] : expected) {
        EXPECT_EQ(Listing::changedReason(kind), "Changed " + words);
        EXPECT_EQ(Listing::remountedReason(kind), "The volume was mounted again " + words);
        EXPECT_FALSE(SafetyEngine::refusesAsProtected(
            SafetyValidationResult::rejected(Listing::remountedReason(kind), RiskLevel::high)));
    }
    EXPECT_FALSE(Listing::isListingReason(Trash::kIdentityMismatchReason));
}

// A step back of the wall clock moves the start back by the step, a millisecond as an hour; a
// wall clock that ran on ahead of the boot clock moves nothing.
TEST(ListingTest, OnlyAStepBackMovesTheStartBack) {
    using std::chrono::duration_cast;
    using namespace std::chrono_literals;
    const TimePoint begun{duration_cast<TimePoint::duration>(1'000'000s)};
    const Listing listing(Listing::Kind::scan, ClockReading{begun, 50s});
    const auto startSeenAt = [&](std::chrono::nanoseconds wallSince) {
        return listing.window({begun + duration_cast<TimePoint::duration>(wallSince), 60s}).start;
    };
    EXPECT_EQ(startSeenAt(10s), begun);
    EXPECT_EQ(startSeenAt(10s + 30ms), begun);
    EXPECT_EQ(startSeenAt(10s - 1ms), begun - 1ms);
    EXPECT_EQ(startSeenAt(10s - 1h), begun - 1h);
}

// Each listing reads the volume of each device it meets once, however many items lie on it: the
// scan, the duplicate search and the uninstaller's list.
TEST(ListingTest, EachListingNotesEachVolumeOnce) {
    TempTree tree;
    for (int file = 0; file < 200; ++file) {
        tree.file("home/f" + std::to_string(file % 20) + "/x" + std::to_string(file), "x");
    }
    tree.file("home/dups/a.bin", std::string(60000, 'd'));
    tree.file("home/dups/b.bin", std::string(60000, 'd'));
    tree.file("home/Applications/Tool-1.0-x86_64.AppImage", "image");
    const std::uint64_t device = deviceOf(tree / "home");
    test::VolumeSeam volumes;
    volumes.set(7, test::VolumeSeam::kGoneMount);
    const auto listing = Listing::begin(Listing::Kind::scan);
    AsyncDiskScanner scanner;
    const DiskNodePtr scanned = scanner.scan(tree / "home", 64, {}, listing.get());
    EXPECT_EQ(volumes.reads(), 1);
    EXPECT_EQ(listing->volumeOf(device)->fileSystemId, 7u);
    const auto clusters =
        DuplicateFinderEngine().findDuplicates(scanned, 51200, DuplicateResolutionRule::keepOldest);
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_EQ(clusters[0].listing->kind(), Listing::Kind::duplicateSearch);
    EXPECT_TRUE(clusters[0].listing->volumeOf(device).has_value());
    const Environment env = Environment::forHome(tree / "home");
    const auto apps =
        AppUninstallerEngine(env, std::make_shared<SafetyEngine>(env, nullptr),
                             std::make_shared<Trash>(env), RunningPrograms(tree.folder("proc")),
                             tree.folder("system-apps"))
            .scanInstalledApplications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].listing->kind(), Listing::Kind::appListing);
    EXPECT_TRUE(apps[0].listing->volumeOf(device).has_value());
    EXPECT_EQ(volumes.reads(), 3);
}

} // namespace
} // namespace fernwick
