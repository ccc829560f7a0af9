#include "FernwickCore/Platform/Listing.h"

#include "FernwickCore/Engines/AppUninstallerEngine.h"
#include "FernwickCore/Engines/DuplicateFinderEngine.h"
#include "FernwickCore/Engines/SafetyEngine.h"
#include "FernwickCore/Platform/Trash.h"
#include "FernwickCore/Scanning/AsyncDiskScanner.h"
#include "tests/Support/BindMount.h"
#include "tests/Support/IdentitySeams.h"
#include "tests/Support/TempTree.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace fernwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempTree;

TimePoint at(std::chrono::nanoseconds sinceEpoch) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch));
}

std::uint64_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_dev) : 0;
}

// Each listing tells the user what to redo in its own words, and refusals in those words are
// none of a protected place.
TEST(ListingTest, EachListingSaysWhatToRedo) {
    using Kind = Listing::Kind;
    EXPECT_EQ(Listing::changedReason(Kind::scan), "Changed since the scan — scan again.");
    EXPECT_EQ(Listing::remountedReason(Kind::scan),
              "The volume was mounted again since the scan — scan again.");
    EXPECT_EQ(Listing::changedReason(Kind::duplicateSearch),
              "Changed since the duplicates were found — scan duplicates again.");
    EXPECT_EQ(Listing::changedReason(Kind::developerListing),
              "Changed since the dev tools were scanned — rescan dev tools.");
    EXPECT_EQ(Listing::changedReason(Kind::appListing),
              "Changed since the list was made — refresh the list.");
    EXPECT_EQ(Listing::remountedReason(Kind::appListing),
              "The volume was mounted again since the list was made — refresh the list.");
    for (const Kind kind :
         {Kind::scan, Kind::duplicateSearch, Kind::developerListing, Kind::appListing}) {
        for (const std::string& reason :
             {Listing::changedReason(kind), Listing::remountedReason(kind)}) {
            EXPECT_TRUE(Listing::isListingReason(reason)) << reason;
            EXPECT_FALSE(SafetyEngine::refusesAsProtected(
                SafetyValidationResult::rejected(reason, RiskLevel::high)))
                << reason;
        }
    }
    EXPECT_FALSE(Listing::isListingReason(Trash::kIdentityMismatchReason));
}

// The start as a later moment sees it: moved back by as much as the wall clock went back
// against the boot clock; times up to where the wall clock would be without the step are not
// ahead of it. A step forward moves nothing.
TEST(ListingTest, TheStartMovesBackWithTheWallClock) {
    const Listing listing(Listing::Kind::scan, {at(1000s), 10s});
    const Listing::Window back = listing.window({at(905s), 15s});
    EXPECT_EQ(back.start, at(900s));
    EXPECT_EQ(back.horizon, at(1005s));
    const Listing::Window forward = listing.window({at(2000s), 15s});
    EXPECT_EQ(forward.start, at(1000s));
    EXPECT_EQ(forward.horizon, at(2000s));
    const Listing::Window steady = listing.window({at(1005s), 15s});
    EXPECT_EQ(steady.start, at(1000s));
    EXPECT_EQ(steady.horizon, at(1005s));
}

// A scan reads the volume of each device it meets once, however many items lie on it: the
// root's, and a mounted volume's below it.
TEST(ListingTest, AScanNotesEachVolumeOnceNeverPerItem) {
    TempTree tree;
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 10; ++file) {
            tree.file("scan/f" + std::to_string(folder) + "/x" + std::to_string(file), "x");
        }
    }
    test::VolumeSeam volumes;
    volumes.set(7, test::VolumeSeam::kGoneMount);
    const auto listing = Listing::begin(Listing::Kind::scan);
    AsyncDiskScanner scanner;
    (void)scanner.scan(tree / "scan", 64, {}, listing.get());
    EXPECT_EQ(volumes.reads(), 1);
    ASSERT_TRUE(listing->volumeOf(deviceOf(tree / "scan")).has_value());
    EXPECT_EQ(listing->volumeOf(deviceOf(tree / "scan"))->fileSystemId, 7u);

    const fs::path card = tree.folder("scan/card");
    const test::TmpfsMount mounted(card);
    if (!mounted.mounted()) {
        GTEST_SKIP() << "Cannot mount a tmpfs here; a second volume is not tried";
    }
    tree.file("scan/card/photo", "p");
    const auto again = Listing::begin(Listing::Kind::scan);
    (void)scanner.scan(tree / "scan", 64, {}, again.get());
    EXPECT_EQ(volumes.reads(), 3);
    EXPECT_TRUE(again->volumeOf(deviceOf(card)).has_value());
}

// The duplicate search and the uninstaller's list note the volumes of what they read, each in
// its own listing.
TEST(ListingTest, TheSearchAndTheAppListNoteTheirVolumes) {
    TempTree tree;
    const std::string bytes(60000, 'd');
    tree.file("home/dups/a.bin", bytes);
    tree.file("home/dups/b.bin", bytes);
    tree.file("home/Applications/Tool-1.0-x86_64.AppImage", "image");
    test::VolumeSeam volumes;
    volumes.set(9, test::VolumeSeam::kGoneMount);
    AsyncDiskScanner scanner;
    const auto clusters = DuplicateFinderEngine().findDuplicates(
        scanner.scan(tree / "home", 64, {}), 51200, DuplicateResolutionRule::keepOldest);
    ASSERT_EQ(clusters.size(), 1u);
    ASSERT_NE(clusters[0].listing, nullptr);
    EXPECT_EQ(clusters[0].listing->kind(), Listing::Kind::duplicateSearch);
    EXPECT_EQ(clusters[0].listing->volumeOf(deviceOf(tree / "home"))->fileSystemId, 9u);
    EXPECT_EQ(volumes.reads(), 1);

    const Environment env = Environment::forHome(tree / "home");
    const auto safety = std::make_shared<SafetyEngine>(env, nullptr);
    const AppUninstallerEngine uninstaller(env, safety, std::make_shared<Trash>(env),
                                           RunningPrograms(tree.folder("proc")),
                                           tree.folder("system-apps"));
    const auto apps = uninstaller.scanInstalledApplications();
    ASSERT_EQ(apps.size(), 1u);
    ASSERT_NE(apps[0].listing, nullptr);
    EXPECT_EQ(apps[0].listing->kind(), Listing::Kind::appListing);
    EXPECT_TRUE(apps[0].listing->volumeOf(apps[0].bundleDeviceID).has_value());
}

} // namespace
} // namespace fernwick
