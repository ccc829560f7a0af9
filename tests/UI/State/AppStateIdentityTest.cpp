// What the removals driven through AppState make of another volume at a scanned place, a wall
// clock set back and times stamped ahead of it: volumes and clocks through their seams, files
// real.

#include "FernwickCore/Platform/Trash.h"
#include "tests/Support/IdentitySeams.h"
#include "tests/UI/State/AppStateHarness.h"
#include "tests/UI/State/RealEngines.h"

#include <chrono>

using fernwick::test::alertMessage;
using fernwick::test::nodeAt;
using fernwick::test::Real;
using fernwick::test::runToCompletion;
using fernwick::test::writeFile;
using namespace fernwick;
using namespace fernwick::ui;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kCopySize = 60000;
constexpr std::int64_t kModulesSize = 60LL * 1024 * 1024;

} // namespace

class AppStateIdentityTest : public QObject {
    Q_OBJECT

private slots:
    // A card scanned, searched and planned, then another card in the same port (same device
    // and inode numbers, another file system): the single move, the cleanup and the duplicates
    // clean move nothing of it. The first card mounted again is refused as that.
    void anotherVolumeAtTheScannedPlaceLosesNothing() {
        Real r;
        writeFile(r.h.tree / "photo.jpg", 100, 'p');
        r.h.tree.file("code/node_modules/big.js", "x", kModulesSize);
        writeFile(r.h.tree / "dups/original.bin", kCopySize, 'd');
        writeFile(r.h.tree / "dups/copy.bin", kCopySize, 'd');
        test::TempTree::setModificationTime(r.h.tree / "dups/original.bin", 1'000'000);
        test::VolumeSeam volumes;
        volumes.set(7, test::VolumeSeam::kGoneMount);
        auto state = r.scanned();
        QVERIFY(runToCompletion([&](auto done) { state->scanDuplicates(done); }));
        QCOMPARE(state->duplicateClusters().size(), std::size_t{1});
        for (const auto& item : state->duplicateClusters()[0].items) {
            state->setDuplicateSelected(state->duplicateClusters()[0].id, item.id,
                                        !item.isOriginal);
        }
        for (const auto& candidate : state->cleanupPlan().candidates) {
            state->setCandidateSelected(candidate.id, true);
        }
        QCOMPARE(state->cleanupPlan().candidates.size(), std::size_t{1});

        volumes.set(8, test::VolumeSeam::kGoneMount);
        QVERIFY(runToCompletion(
            [&](auto done) { state->trashNode(nodeAt(*state, r.h.tree / "photo.jpg"), done); }));
        QCOMPARE(alertMessage(*state), std::string(Trash::kIdentityMismatchReason));
        QVERIFY(runToCompletion([&](auto done) { state->runCleanup(false, done); }));
        QVERIFY(runToCompletion([&](auto done) { state->cleanDuplicates(done); }));
        // The copy that stays is on the other volume too: the group holds back.
        const std::string groupHeld = "copy.bin: Not moved: the copy that stays changed since the "
                                      "search (" +
                                      (r.h.tree / "dups/original.bin").string() + ")";
        QVERIFY2(alertMessage(*state) == groupHeld, alertMessage(*state).c_str());
        for (const char* item : {"photo.jpg", "code/node_modules/big.js", "dups/copy.bin"}) {
            QVERIFY2(fs::exists(r.h.tree / item), item);
        }

        volumes.set(7, test::VolumeSeam::kGoneMount + 1);
        QVERIFY(runToCompletion(
            [&](auto done) { state->trashNode(nodeAt(*state, r.h.tree / "photo.jpg"), done); }));
        QCOMPARE(alertMessage(*state),
                 std::string("The volume was mounted again since the scan — scan again."));
        QVERIFY(fs::exists(r.h.tree / "photo.jpg"));
    }

    // A scan begun while the wall clock ran an hour ahead, which was then set back: a file
    // rewritten afterwards with its time set back is refused; one left alone goes.
    void aScanBeforeTheClockWentBackStillCatchesARewrite() {
        Real r;
        writeFile(r.h.tree / "notes/report.txt", 100, 'r');
        writeFile(r.h.tree / "notes/other.txt", 100, 'o');
        std::unique_ptr<AppState> state;
        {
            const test::WallClockShift ahead(1h);
            state = r.scanned();
        }
        test::TempTree::rewriteWithTimeSetBack(r.h.tree / "notes/report.txt");
        for (const char* item : {"notes/report.txt", "notes/other.txt"}) {
            QVERIFY(runToCompletion(
                [&](auto done) { state->trashNode(nodeAt(*state, r.h.tree / item), done); }));
        }
        QVERIFY(fs::exists(r.h.tree / "notes/report.txt"));
        QVERIFY(!fs::exists(r.h.tree / "notes/other.txt"));
        QCOMPARE(alertMessage(*state), std::string("Changed since the scan — scan again."));
    }

    // A card whose files and folders were stamped by a clock an hour ahead of this machine's:
    // a file and a folder on it go, the folder never called replaced.
    void aFileAndAFolderStampedAnHourAheadGo() {
        const test::WallClockShift behind(-1h);
        Real r;
        writeFile(r.h.tree / "card/DCIM/photo.jpg", 100, 'p');
        writeFile(r.h.tree / "card/Music/song.ogg", 100, 's');
        auto state = r.scanned();
        for (const char* item : {"card/DCIM/photo.jpg", "card/Music"}) {
            QVERIFY(runToCompletion(
                [&](auto done) { state->trashNode(nodeAt(*state, r.h.tree / item), done); }));
            QVERIFY2(!fs::exists(r.h.tree / item), alertMessage(*state).c_str());
        }
        QVERIFY(!state->userAlert().has_value());
    }
};

QTEST_MAIN(AppStateIdentityTest)
#include "AppStateIdentityTest.moc"
