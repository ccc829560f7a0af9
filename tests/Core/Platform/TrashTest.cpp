/*
 * Exercises Trash against a temporary tree: moving items into a files/ folder with a .trashinfo
 * record in info/, name collisions, restoring, emptying, and per-volume Trash folders at a
 * volume's top. Each Trash is built from an Environment and a sources bundle. The bundle holds a
 * function mapping a folder to its volume top (left empty in TrashTest, so everything goes to the
 * home Trash), a function listing the tops that emptying visits, and, in one test, a hook run
 * while a move sits between writing its info file and its rename. Tests check that nothing outside
 * is touched: links are not followed, the failures tested leave no info file, and remaining
 * entries keep theirs. Some tests fork, bind-mount or run external tools, and skip where the
 * system cannot.
 */
#include "FernwickCore/Platform/Trash.h"

#include "FernwickCore/Platform/AtomicFile.h"
#include "FernwickCore/Platform/UniqueFd.h"
#include "tests/Support/BindMount.h"
#include "tests/Support/TempTree.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fernwick {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// Returns a marker instead of failing, so a missing or unreadable file shows up as a mismatch in
// the calling EXPECT.
std::string contentsOf(const fs::path& file) {
    auto bytes = readWholeFile(file);
    return bytes ? *bytes : std::string("<unreadable>");
}

// Records a failed lstat as a test failure but still returns the zeroed struct, so the caller's
// checks go on.
struct stat lstatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Uses lstat rather than stat, so a link counts as present even when its target is gone.
bool entryExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Members are initialised in declaration order: the tree exists before env and top are made inside
// it, and trash is built after top, which its lambda reads each time emptying asks for volumes.
class TrashTest : public ::testing::Test {
protected:
    TempTree tree;
    Environment env = Environment::forHome(tree.folder("home"));
    // No test may reach a real volume's trash, so emptying sees only the test's own volume.
    fs::path top = tree.folder("volume");
    // The first source is left empty, so no folder maps to a volume top and every move goes to the
    // home Trash; the second limits emptying to top.
    Trash trash{env, {{}, [this] { return std::vector<fs::path>{top}; }}};
    fs::path files = env.dataHome / "Trash" / "files";
    fs::path info = env.dataHome / "Trash" / "info";
};

TEST_F(TrashTest, RoundTripRestoresContentModeAndTimeAndWritesAnInfoFile) {
    // A zone far from UTC, so that a date written in UTC would show.
    const std::string savedZone = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "XYZ-5", 1);
    ::tzset();
    // A space and a percent sign, which the info file must write as %20 and %25.
    const auto item = tree.file("home/Work/q3 report%.txt", "figures\n");
    ::chmod(item.c_str(), 0640);
    TempTree::setModificationTime(item, 1700000000);
    const auto folder = tree.folder("home/Work/build");
    tree.file("home/Work/build/a.o", "object");

    auto moved = trash.moveToTrash(item);
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, files / "q3 report%.txt");
    EXPECT_FALSE(entryExists(item));
    const std::string text = contentsOf(info / "q3 report%.txt.trashinfo");
    // Path is the absolute original location, percent-encoded. DeletionDate carries no zone, so it
    // is read back as local time.
    const std::regex expected("\\[Trash Info\\]\nPath=" + tree.root().string() +
                              "/home/Work/q3%20report%25.txt\n"
                              "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
    // The date is local time: read back as local time, it is now.
    std::tm local{};
    // 13 is the length of "DeletionDate=", so the parse starts at the date itself.
    ASSERT_NE(::strptime(text.substr(text.find("DeletionDate=") + 13).c_str(), "%Y-%m-%dT%H:%M:%S",
                         &local),
              nullptr);
    // Lets mktime decide whether daylight saving applies, instead of assuming either way.
    local.tm_isdst = -1;
    EXPECT_LE(std::abs(std::difftime(std::mktime(&local), std::time(nullptr))), 60.0);
    // Puts back the saved zone, or removes TZ when there was none, before the remaining checks.
    savedZone.empty() ? ::unsetenv("TZ") : ::setenv("TZ", savedZone.c_str(), 1);
    ::tzset();
    // The info file is private to the user, mode 0600.
    EXPECT_EQ(lstatOf(info / "q3 report%.txt.trashinfo").st_mode & 0777, 0600u);

    auto movedFolder = trash.moveToTrash(folder);
    ASSERT_TRUE(movedFolder) << movedFolder.error().message();
    // A file and a folder each count once, however many entries the folder holds.
    EXPECT_EQ(trash.itemCount(), 2);

    // restore takes the entry in files/ and the original path; its info file is removed with it.
    ASSERT_TRUE(trash.restore(*moved, item));
    ASSERT_TRUE(trash.restore(*movedFolder, folder));
    EXPECT_EQ(contentsOf(item), "figures\n");
    EXPECT_EQ(lstatOf(item).st_mode & 07777, 0640u);
    EXPECT_EQ(lstatOf(item).st_mtim.tv_sec, 1700000000);
    EXPECT_EQ(contentsOf(folder / "a.o"), "object");
    EXPECT_FALSE(entryExists(info / "q3 report%.txt.trashinfo"));
    EXPECT_FALSE(entryExists(info / "build.trashinfo"));
    EXPECT_EQ(trash.itemCount(), 0);
}

TEST_F(TrashTest, TakenNamesGetACounterBeforeTheExtension) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        for (const char* name : {"report.txt", "notes", "archive.tar.gz"}) {
            auto moved = trash.moveToTrash(tree.file(std::string("home/") + name, name));
            ASSERT_TRUE(moved) << moved.error().message();
            names.push_back(moved->filename().string());
        }
    }
    // The counter goes before the last extension only, so archive.tar.gz becomes archive.tar.2.gz;
    // a name without an extension gets the counter at the end.
    const std::vector<std::string> expected = {"report.txt",   "notes",   "archive.tar.gz",
                                               "report.2.txt", "notes.2", "archive.tar.2.gz",
                                               "report.3.txt", "notes.3", "archive.tar.3.gz"};
    EXPECT_EQ(names, expected);
    for (const auto& name : expected) {
        EXPECT_TRUE(entryExists(info / (name + ".trashinfo"))) << name;
    }
    // An entry in files/ without an info file (left by another program) is never replaced.
    tree.file("home/.local/share/Trash/files/orphan", "old");
    // files/orphan is taken even though info/orphan.trashinfo is free, so a name counts as free
    // only when both are.
    auto moved = trash.moveToTrash(tree.file("home/orphan", "new"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->filename(), "orphan.2");
    EXPECT_EQ(contentsOf(files / "orphan"), "old");
    // No info file is made for the orphan either.
    EXPECT_FALSE(entryExists(info / "orphan.trashinfo"));
}

TEST_F(TrashTest, RestoreOntoATakenPathIsRefusedAndLosesNothing) {
    const auto item = tree.file("home/a.txt", "first");
    auto moved = trash.moveToTrash(item);
    ASSERT_TRUE(moved);
    tree.file("home/a.txt", "second");
    // A taken original path is refused with EEXIST instead of being overwritten.
    const Status restored = trash.restore(*moved, item);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().code, EEXIST);
    EXPECT_EQ(contentsOf(item), "second");
    EXPECT_EQ(contentsOf(*moved), "first");
    EXPECT_TRUE(entryExists(info / "a.txt.trashinfo"));
    // The folder it came from is gone: refused as well, still in the Trash.
    EXPECT_FALSE(trash.restore(*moved, tree.root() / "home/gone/a.txt"));
    EXPECT_TRUE(entryExists(*moved));
}

// A folder on the way back replaced by a link to a folder anyone may write to: nothing is put
// there, the entry keeps its place and its info file, and the reason names the link.
TEST_F(TrashTest, RestoreNeverGoesThroughALink) {
    const auto item = tree.file("home/notes/deep/er/a.txt", "mine");
    // A folder anyone may write to, with the same inner folders as the item's path, as a place a
    // link could redirect the restore to.
    const fs::path open = tree.folder("open");
    tree.folder("open/deep/er");
    ::chmod(open.c_str(), 0777);
    // Each round replaces one level of the path with a link, from the deepest folder up to the top
    // one.
    for (const std::string linked : {"home/notes/deep/er", "home/notes/deep", "home/notes"}) {
        // The item is moved again each round, since the round before brought it back.
        auto moved = trash.moveToTrash(item, FileIdentity::of(lstatOf(item)));
        ASSERT_TRUE(moved) << moved.error().message();
        // The identity of the entry inside the Trash, which restore holds the entry to.
        const FileIdentity trashed = FileIdentity::of(lstatOf(*moved));
        fs::rename(tree / linked, tree / "aside");
        // For home/notes/deep/er this is /deep/er, and the link points at open/deep/er; for
        // home/notes it is empty, and the link points at open itself.
        const std::string rest = linked.substr(std::string("home/notes").size());
        tree.symlink(linked, rest.empty() ? open : open / rest.substr(1));

        const Status restored = trash.restore(*moved, item, trashed);
        ASSERT_FALSE(restored) << linked;
        EXPECT_NE(
            restored.error().message().find((tree / linked).string() + " is now a symbolic link"),
            std::string::npos)
            << restored.error().message();
        // Nothing reached the world-writable folder through the link.
        EXPECT_FALSE(entryExists(open / "deep/er/a.txt"));
        EXPECT_TRUE(entryExists(info / "a.txt.trashinfo"));
        // The real folder back in its place: the same entry comes home.
        fs::remove(tree / linked);
        fs::rename(tree / "aside", tree / linked);
        // With the real folder back, the same entry and identity restore normally.
        ASSERT_TRUE(trash.restore(*moved, item, trashed));
        EXPECT_EQ(contentsOf(item), "mine");
    }
}

// Both ways of reaching a folder without links (openat2, and one component at a time where the
// kernel lacks it) open the real folder and name the component that stops them.
TEST_F(TrashTest, FoldersAreReachedWithoutLinksEitherWay) {
    const fs::path real = tree.folder("home/a/b/c");
    tree.symlink("home/link", tree / "home/a");
    tree.file("home/a/file", "x");
    // kernelFirst uses openat2; byComponent opens one name at a time. Both must give the same
    // results.
    for (const LinkFreeWalk walk : {LinkFreeWalk::kernelFirst, LinkFreeWalk::byComponent}) {
        auto opened = openFolderWithoutLinks(real, walk);
        ASSERT_TRUE(opened) << opened.error().message();
        struct stat facts {};
        // Compared by inode with the real folder, so a path that merely looked right would not
        // pass.
        ASSERT_EQ(::fstat(opened->get(), &facts), 0);
        EXPECT_EQ(facts.st_ino, lstatOf(real).st_ino);
        // Each refusal names, in error().operation, the first component that stops the walk, with
        // the errno in code: a link is ELOOP wherever it stands, a missing name ENOENT, a file
        // ENOTDIR.
        const struct {
            fs::path folder;
            fs::path stop;
            int code;
        } refused[] = {{tree / "home/link/b/c", tree / "home/link", ELOOP},
                       {tree / "home/link", tree / "home/link", ELOOP},
                       {tree / "home/a/gone/c", tree / "home/a/gone", ENOENT},
                       {tree / "home/a/file/c", tree / "home/a/file", ENOTDIR}};
        for (const auto& r : refused) {
            auto stopped = openFolderWithoutLinks(r.folder, walk);
            ASSERT_FALSE(stopped) << r.folder;
            EXPECT_EQ(stopped.error().operation, r.stop.string());
            EXPECT_EQ(stopped.error().code, r.code) << r.folder;
        }
    }
}

TEST_F(TrashTest, NamesThatAreLongOrNotUtf8KeepTheirOriginalPath) {
    // 250 bytes plus ".txt" is 254, so ".trashinfo" (10 bytes) cannot be appended without
    // shortening the name.
    const std::string longName(250, 'n');
    auto movedLong = trash.moveToTrash(tree.file("home/" + longName + ".txt", "x"));
    ASSERT_TRUE(movedLong) << movedLong.error().message();
    const std::string kept = movedLong->filename().string();
    // The info file's name, the kept name plus .trashinfo, must fit in 255 bytes.
    EXPECT_LE(kept.size() + 10, 255u);
    EXPECT_TRUE(kept.ends_with(".txt"));
    // Only the name in files/ is shortened; the info file still records the full original path.
    EXPECT_NE(contentsOf(info / (kept + ".trashinfo")).find("/home/" + longName + ".txt\n"),
              std::string::npos);

    // 0xE9 is not valid UTF-8 on its own. It, the space, the newline, # and ? are each
    // percent-encoded in Path, while the entry keeps the raw bytes as its name.
    const std::string odd = "caf\xE9 \n#?";
    auto movedOdd = trash.moveToTrash(tree.file("home/" + odd, "x"));
    ASSERT_TRUE(movedOdd) << movedOdd.error().message();
    EXPECT_NE(contentsOf(info / (odd + ".trashinfo")).find("/home/caf%E9%20%0A%23%3F\n"),
              std::string::npos);
}

TEST_F(TrashTest, IdentityIsConfirmedBeforeTheMove) {
    const auto item = tree.file("home/cache.bin", "original");
    const auto before = lstatOf(item);
    // The identity is taken as a check would take it, before the swap.
    const FileIdentity approved = FileIdentity::of(before);
    // Swapped for another file of the same name after the check.
    const auto impostor = tree.file("impostor", "impostor");
    // rename puts another file, with its own inode, at the same path.
    ASSERT_EQ(::rename(impostor.c_str(), item.c_str()), 0);
    auto moved = trash.moveToTrash(item, approved);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(),
              "Filesystem identity mismatch: target was replaced since last scan");
    // The impostor stays in place and no info file is left behind.
    EXPECT_EQ(contentsOf(item), "impostor");
    EXPECT_FALSE(entryExists(info / "cache.bin.trashinfo"));

    const auto now = lstatOf(item);
    // An identity matching what now sits at the path lets the move go ahead.
    auto matching = trash.moveToTrash(item, FileIdentity::of(now));
    EXPECT_TRUE(matching) << matching.error().message();
}

TEST_F(TrashTest, AFolderReachedThroughALinkIsMovedFromItsRealPlace) {
    tree.file("home/real/data.bin", "d");
    const auto link = tree.symlink("home/via", tree.root() / "home/real");
    // A link in the middle of the path is resolved, so Path records home/real, not home/via.
    auto moved = trash.moveToTrash(link / "data.bin");
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_NE(contentsOf(info / "data.bin.trashinfo").find("/home/real/data.bin\n"),
              std::string::npos);
    // A final link is moved as the link, never what it points to.
    auto movedLink = trash.moveToTrash(link);
    ASSERT_TRUE(movedLink);
    // lstat shows the trashed entry is itself a link.
    EXPECT_TRUE(S_ISLNK(lstatOf(*movedLink).st_mode));
    EXPECT_TRUE(entryExists(tree.root() / "home/real"));
}

TEST_F(TrashTest, MovesOfTheSameNameAtOnceNeverShareAName) {
    constexpr int kThreads = 8;
    constexpr int kEach = 20;
    // 160 files, all named dup.txt, so every thread competes with every other for the same names
    // in files/.
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            tree.file("home/t" + std::to_string(t) + "/" + std::to_string(i) + "/dup.txt", "x");
        }
    }
    std::vector<std::vector<fs::path>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own results vector, so no lock is needed. A failed move is
        // dropped, which shows as a short count below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto moved = trash.moveToTrash(tree.root() / ("home/t" + std::to_string(t)) /
                                               std::to_string(i) / "dup.txt");
                if (moved) {
                    results[t].push_back(*moved);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<fs::path> names;
    for (const auto& list : results) {
        names.insert(list.begin(), list.end());
    }
    // Equals 8 * 20 only if no two moves got the same name and none failed.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(trash.itemCount(), kThreads * kEach);
    for (const auto& name : names) {
        EXPECT_TRUE(entryExists(info / (name.filename().string() + ".trashinfo"))) << name;
    }
}

TEST_F(TrashTest, AnUnusableHomeTrashIsAFailureWithAReason) {
    // A file where the data folder should be stops the Trash folder from being made; the message
    // names the Trash path and ENOTDIR's text.
    tree.file("home/.local/share", "a file where the data folder should be");
    const auto item = tree.file("home/keep.txt", "k");
    auto moved = trash.moveToTrash(item);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), "Cannot move to the Trash: the Trash folder " +
                                           (env.dataHome / "Trash").string() +
                                           " cannot be used (Not a directory)");
    EXPECT_EQ(contentsOf(item), "k");
}

TEST_F(TrashTest, AFailedMoveLeavesNoInfoFile) {
    // A folder cannot move into its own Trash, which lies below it.
    fs::create_directories(info);
    // dataHome holds the Trash, so this asks to move a folder into itself; it fails with EINVAL
    // and keeps no info file.
    auto moved = trash.moveToTrash(env.dataHome);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().code, EINVAL);
    EXPECT_TRUE(fs::is_empty(info));
    auto missing = trash.moveToTrash(tree.root() / "home/none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_TRUE(fs::is_empty(info));
}

TEST_F(TrashTest, EmptyNeverFollowsALinkAndRemovesInfoFiles) {
    const auto outside = tree.file("outside/keep/precious.txt", "keep me");
    tree.symlink("home/shortcut", tree.root() / "outside/keep");
    tree.file("home/tree/deep/er/file", "x");
    // The link is trashed, not the folder it points to.
    ASSERT_TRUE(trash.moveToTrash(tree.root() / "home/shortcut"));
    ASSERT_TRUE(trash.moveToTrash(tree.root() / "home/tree"));
    // A read-only folder inside a trashed tree (module caches are made so) still goes.
    ::chmod((files / "tree/deep").c_str(), 0555);
    // A trashed dot-folder is an item like any other: counted, and emptied with its info file.
    tree.file("home/.npm/_cacache/index", "cache");
    ASSERT_TRUE(trash.moveToTrash(tree.root() / "home/.npm"));
    // Three items: the link, the tree and the dot-folder.
    EXPECT_EQ(trash.itemCount(), 3);

    ASSERT_TRUE(trash.empty());
    // Emptying removed the link without going through it to outside/keep.
    EXPECT_EQ(contentsOf(outside), "keep me");
    EXPECT_FALSE(entryExists(files / "shortcut"));
    EXPECT_FALSE(entryExists(files / "tree"));
    EXPECT_FALSE(entryExists(info / "shortcut.trashinfo"));
    EXPECT_FALSE(entryExists(info / "tree.trashinfo"));
    EXPECT_FALSE(entryExists(files / ".npm"));
    EXPECT_FALSE(entryExists(info / ".npm.trashinfo"));
    EXPECT_EQ(trash.itemCount(), 0);
}

// As the program ends: a move held between its info file and its rename finishes whole, and
// after endMoves() no move, restore or emptying begins; every entry keeps its info file.
TEST_F(TrashTest, AtTheEndAMoveUnderWayFinishesWholeAndNothingElseBegins) {
    tree.file("home/left.txt", "left");
    tree.file("home/held.txt", "held");
    const auto later = tree.file("home/later.txt", "later");
    const auto left = trash.moveToTrash(tree.root() / "home/left.txt");
    ASSERT_TRUE(left);
    // reached tells the test that the move is inside the hook; release lets the move go on.
    std::promise<void> reached;
    std::promise<void> release;
    const std::shared_future<void> go = release.get_future().share();
    // A second Trash on the same env and folders, whose third source blocks a move between its
    // info file and its rename.
    const Trash ending{env,
                       {{},
                        [this] { return std::vector<fs::path>{top}; },
                        [&] {
                            reached.set_value();
                            go.wait();
                        }}};
    // Runs on another thread, since the move blocks in the hook until release.
    auto moving = std::async(std::launch::async,
                             [&] { return ending.moveToTrash(tree.root() / "home/held.txt"); });
    // From here on, the held move has passed its info file and waits before its rename.
    reached.get_future().wait();
    ending.endMoves();
    // Moves have not ended while one is still in flight.
    EXPECT_FALSE(ending.movesEnded());
    const auto refused = ending.moveToTrash(later);
    ASSERT_FALSE(refused);
    // A refusal after endMoves carries Trash::kEndingReason as its detail and leaves the item
    // where it was.
    EXPECT_EQ(refused.error().detail, Trash::kEndingReason);
    EXPECT_TRUE(entryExists(later));
    EXPECT_FALSE(entryExists(info / "later.txt.trashinfo"));
    const auto notBack = ending.restore(*left, tree.root() / "home/left.txt");
    ASSERT_FALSE(notBack);
    EXPECT_EQ(notBack.error().detail, Trash::kEndingReason);

    release.set_value();
    // The held move still completes in full after endMoves.
    const auto moved = moving.get();
    ASSERT_TRUE(moved) << moved.error().message();
    // With the last move done, moves count as ended.
    EXPECT_TRUE(ending.movesEnded());
    // Emptying is refused after the end as well.
    EXPECT_FALSE(ending.empty());
    for (const char* name : {"left.txt", "held.txt"}) {
        EXPECT_TRUE(entryExists(files / name)) << name;
        EXPECT_TRUE(entryExists(info / (std::string(name) + ".trashinfo"))) << name;
    }
    // Counted through the fixture's Trash, which uses the same folders.
    EXPECT_EQ(trash.itemCount(), 2);
}

TEST_F(TrashTest, ANameWithAVeryLongExtensionCanBeTrashedAgain) {
    // The counter must survive the shortening, or every later name repeats the first.
    const std::string name = "a." + std::string(253, 'e');
    std::vector<std::string> kept;
    for (int i = 0; i < 3; ++i) {
        auto moved = trash.moveToTrash(tree.file("home/" + std::to_string(i) + "/" + name, "x"));
        ASSERT_TRUE(moved) << i << ": " << moved.error().message();
        kept.push_back(moved->filename().string());
        EXPECT_LE(kept.back().size() + 10, 255U);
        EXPECT_NE(contentsOf(info / (kept.back() + ".trashinfo"))
                      .find("/home/" + std::to_string(i) + "/" + name + "\n"),
                  std::string::npos);
    }
    // The extension is cut so that name plus .trashinfo is 255 bytes: "a." and 243 bytes. With the
    // counter, "a.2." takes two more bytes, so 241 remain.
    EXPECT_EQ(kept[0], "a." + std::string(243, 'e'));
    EXPECT_EQ(kept[1], "a.2." + std::string(241, 'e'));
    EXPECT_EQ(kept[2], "a.3." + std::string(241, 'e'));
    // A long stem gives way before the extension does.
    auto moved = trash.moveToTrash(tree.file("home/" + std::string(240, 's') + ".txt", "x"));
    // 240 s plus ".txt" fits as it is (254 bytes with .trashinfo); adding ".2" would make 256, so
    // the stem loses one byte and the extension stays whole.
    auto again = trash.moveToTrash(tree.file("home/x/" + std::string(240, 's') + ".txt", "x"));
    ASSERT_TRUE(moved && again);
    EXPECT_EQ(again->filename().string(), std::string(239, 's') + ".2.txt");
}

TEST_F(TrashTest, EmptyingNeedsNoDescriptorPerLevelAndOpensSealedFolders) {
    // 1,500 levels (deeper than PATH_MAX allows to name), emptied under a limit of 256 files.
    constexpr int kDepth = 1500;
    tree.folder("home/deep");
    // Built one level at a time relative to the last folder, closing each descriptor, since the
    // full path is too long to name.
    int fd = ::open((tree / "home/deep").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kDepth && fd >= 0; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(::openat(fd, "bottom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ::close(fd);
    // Folders nobody may read or enter, at the top and inside, one of them holding a link.
    tree.file("home/sealed/inner/file", "x");
    tree.symlink("home/sealed/inner/link", tree.root() / "outside");
    const auto outside = tree.file("outside/keep", "keep");
    ASSERT_TRUE(trash.moveToTrash(tree / "home/deep"));
    // Sealed only after the move, with mode 0 on the folder and on one inside it.
    ASSERT_TRUE(trash.moveToTrash(tree / "home/sealed"));
    ::chmod((files / "sealed/inner").c_str(), 0);
    ::chmod((files / "sealed").c_str(), 0);

    // Root may open anything: the sealed folders are emptied as an ordinary user would.
    const bool asRoot = ::geteuid() == 0;
    // Permissions would not stop root, so the tree is handed to uid and gid 65534, and the child
    // drops to them.
    if (asRoot) {
        // -h changes links themselves, not their targets.
        const std::string command = "chown -hR 65534:65534 '" + tree.root().string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ::chmod((files / "sealed/inner").c_str(), 0);
        ::chmod((files / "sealed").c_str(), 0);
    }
    // A child process, so the lowered descriptor limit and the dropped identity leave the test
    // process as it was.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 2 marks a failure to drop root, and 1 a failed empty; _exit skips the test
        // framework's teardown in the child.
        if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        // 256 descriptors against 1,500 levels: emptying that held one descriptor per level would
        // run out.
        const rlimit few{256, 256};
        ::setrlimit(RLIMIT_NOFILE, &few);
        ::_exit(trash.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Only a normal exit with code 0 counts, meaning the child emptied the Trash within the limit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(entryExists(files / "deep"));
    EXPECT_FALSE(entryExists(files / "sealed"));
    EXPECT_FALSE(entryExists(info / "sealed.trashinfo"));
    // The link inside the sealed folder was removed, not followed.
    EXPECT_EQ(contentsOf(outside), "keep");
    EXPECT_EQ(trash.itemCount(), 0);
}

TEST_F(TrashTest, EmptyingNeverEntersAMountInsideATrashedFolder) {
    const auto disk = tree.file("disk/precious.txt", "precious");
    tree.file("home/project/notes.txt", "n");
    tree.folder("home/project/sub/data");
    // The bind mount may need privileges the run lacks; the test skips in that case.
    test::BindMount mount(tree / "disk", tree / "home/project/sub/data");
    if (!mount.mounted()) {
        GTEST_SKIP() << test::BindMount::skipReason();
    }
    // The rename carries the mount along; the safety check is what refuses this beforehand.
    ASSERT_TRUE(trash.moveToTrash(tree / "home/project"));
    // Keeps the helper tracking the mount at its new place, so it can be undone.
    mount.moveTo(files / "project/sub/data");
    const Status emptied = trash.empty();
    ASSERT_FALSE(emptied);
    // Emptying stops at the mount with EXDEV, leaving the mounted files untouched.
    EXPECT_EQ(emptied.error().code, EXDEV);
    EXPECT_EQ(contentsOf(disk), "precious");
    EXPECT_EQ(contentsOf(files / "project/sub/data/precious.txt"), "precious");
    // What lay outside the mount was still removed.
    EXPECT_FALSE(entryExists(files / "project/notes.txt"));
    // What remains is still an item, with its info file, and goes back whole.
    EXPECT_EQ(trash.itemCount(), 1);
    // The part left restores whole, mount included.
    ASSERT_TRUE(trash.restore(files / "project", tree / "home/project"));
    mount.moveTo(tree / "home/project/sub/data");
    EXPECT_EQ(contentsOf(tree / "home/project/sub/data/precious.txt"), "precious");
    EXPECT_EQ(trash.itemCount(), 0);
}

TEST_F(TrashTest, EmptyRefusesAFilesFolderThatIsALink) {
    const auto outside = tree.file("elsewhere/x", "x");
    fs::create_directories(env.dataHome / "Trash");
    // files/ itself is a link to a folder outside the Trash.
    tree.symlink("home/.local/share/Trash/files", tree.root() / "elsewhere");
    EXPECT_FALSE(trash.empty());
    EXPECT_TRUE(entryExists(outside));
}

class VolumeTrashTest : public TrashTest {
protected:
    // Any folder under top maps to top, by string prefix; other folders, such as home, map to none
    // and use the home Trash.
    Trash volumeTrash{env,
                      {[this](const fs::path& folder) -> std::optional<fs::path> {
                           return folder.native().starts_with(top.native())
                                      ? std::optional<fs::path>(top)
                                      : std::nullopt;
                       },
                       [this] { return std::vector<fs::path>{top}; }}};
    // The effective uid names the per-user folders .Trash/<uid> and .Trash-<uid>.
    std::string uid = std::to_string(::geteuid());
};

TEST_F(VolumeTrashTest, UsesTheSharedStickyFolderWithARelativePath) {
    tree.folder("volume/.Trash");
    ::chmod((top / ".Trash").c_str(), 01777);
    // With a sticky, world-writable .Trash at the top, items go under .Trash/<uid>.
    auto moved = volumeTrash.moveToTrash(tree.file("volume/photos/a b.jpg", "jpg"));
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, top / ".Trash" / uid / "files/a b.jpg");
    // On a volume, Path is relative to the volume top.
    EXPECT_TRUE(contentsOf(top / ".Trash" / uid / "info/a b.jpg.trashinfo")
                    .starts_with("[Trash Info]\nPath=photos/a%20b.jpg\nDeletionDate="));
    // The per-user folder inside the shared one is made private, mode 0700.
    EXPECT_EQ(lstatOf(top / ".Trash" / uid).st_mode & 0777, 0700u);
    ASSERT_TRUE(volumeTrash.restore(*moved, top / "photos/a b.jpg"));
    EXPECT_TRUE(entryExists(top / "photos/a b.jpg"));
}

TEST_F(VolumeTrashTest, FallsBackToItsOwnFolderWhenTheSharedOneIsUnfit) {
    // Not sticky, so not to be trusted.
    tree.folder("volume/.Trash");
    ::chmod((top / ".Trash").c_str(), 0777);
    // The shared folder is 0777 without the sticky bit, so the user's own .Trash-<uid> folder is
    // made and used.
    auto moved = volumeTrash.moveToTrash(tree.file("volume/a.txt", "a"));
    ASSERT_TRUE(moved) << moved.error().message();
    EXPECT_EQ(*moved, top / (".Trash-" + uid) / "files/a.txt");
    EXPECT_EQ(lstatOf(top / (".Trash-" + uid)).st_mode & 0777, 0700u);
    EXPECT_TRUE(contentsOf(top / (".Trash-" + uid) / "info/a.txt.trashinfo")
                    .starts_with("[Trash Info]\nPath=a.txt\n"));
}

TEST_F(VolumeTrashTest, EmptyCoversTheVolumeTrashesOfMountedFileSystems) {
    tree.folder("volume/.Trash");
    ::chmod((top / ".Trash").c_str(), 01777);
    auto shared = volumeTrash.moveToTrash(tree.file("volume/a.txt", "a"));
    ASSERT_TRUE(shared);
    ::chmod((top / ".Trash").c_str(), 0755); // from now on the own folder is used
    // With the sticky bit gone, this second move goes to .Trash-<uid>.
    auto own = volumeTrash.moveToTrash(tree.file("volume/b.txt", "b"));
    ASSERT_TRUE(own) << own.error().message();
    ASSERT_EQ(own->parent_path(), top / (".Trash-" + uid) / "files");
    auto home = volumeTrash.moveToTrash(tree.file("home/c.txt", "c"));
    ASSERT_TRUE(home);

    // Emptying covers the home Trash and the volume trashes at top, but only the folders it
    // accepts.
    ASSERT_TRUE(volumeTrash.empty());
    EXPECT_FALSE(entryExists(*own));
    EXPECT_FALSE(entryExists(*home));
    EXPECT_TRUE(fs::is_empty(top / (".Trash-" + uid) / "info"));
    // The shared folder lost its sticky bit, so it is not trusted and not emptied.
    EXPECT_TRUE(entryExists(*shared));
}

TEST_F(VolumeTrashTest, AVolumeWithoutAUsableTrashIsAFailureWithAReason) {
    // A link where the shared folder should be is not followed, and the user's own folder is
    // taken by a file: nothing may be deleted instead.
    const auto elsewhere = tree.folder("elsewhere");
    ::chmod(elsewhere.c_str(), 01777);
    // A link at .Trash to a sticky folder, which would pass the check if it were followed.
    tree.symlink("volume/.Trash", elsewhere);
    // A file takes the own folder's name, so there is nowhere to put the item, and the move fails
    // with ENOTDIR.
    tree.file("volume/.Trash-" + uid, "not a folder");
    const auto item = tree.file("volume/big.iso", "iso");
    auto moved = volumeTrash.moveToTrash(item);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), "Cannot move to the Trash: the volume at " + top.string() +
                                           " has no usable Trash folder (Not a directory)");
    EXPECT_EQ(contentsOf(item), "iso");
    // Nothing was written through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(VolumeTrashTest, RefusesAnOwnFolderOthersMayWriteTo) {
    tree.folder("volume/.Trash-" + uid);
    ::chmod((top / (".Trash-" + uid)).c_str(), 0777);
    // An own folder that others may write to is refused, and the item stays on the volume.
    auto moved = volumeTrash.moveToTrash(tree.file("volume/a.txt", "a"));
    ASSERT_FALSE(moved);
    EXPECT_TRUE(entryExists(top / "a.txt"));
}

// Debian's own tools read the home trash as we write it. gio lists the Trash through the gvfs
// daemon, which needs a session bus; the test is skipped where any of them is missing.
TEST_F(TrashTest, GioListsTheHomeTrashWithOriginalPaths) {
    if (::access("/usr/bin/gio", X_OK) != 0 || ::access("/usr/bin/dbus-run-session", X_OK) != 0 ||
        ::access("/usr/libexec/gvfsd-trash", X_OK) != 0) {
        GTEST_SKIP() << "gio, dbus-run-session or gvfsd-trash is not installed";
    }
    ASSERT_TRUE(trash.moveToTrash(tree.file("home/My File.txt", "x")));
    ASSERT_TRUE(trash.moveToTrash(tree.file("home/sub/My File.txt", "y")));
    // XDG_RUNTIME_DIR for the session bus, made private with mode 0700.
    const auto runtime = tree.folder("runtime");
    ::chmod(runtime.c_str(), 0700);
    // HOME and XDG_DATA_HOME point gio at the test's home Trash. timeout keeps a hung daemon from
    // stalling the run, and stderr is merged so that a failure shows in the output.
    const std::string command = "env HOME='" + env.home.string() + "' XDG_DATA_HOME='" +
                                env.dataHome.string() + "' XDG_RUNTIME_DIR='" + runtime.string() +
                                "' timeout 60 dbus-run-session -- gio trash --list 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        // Reads until fread returns 0, appending only the bytes actually read.
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            output.append(buffer.data(), n);
        }
        ::pclose(pipe);
    }
    // Skips when gio reports "Operation not supported" instead of a listing.
    if (output.find("Operation not supported") != std::string::npos) {
        GTEST_SKIP() << "gio has no trash backend here: " << output;
    }
    // gio prints the trash URI, a tab and the original path; the second file is listed under its
    // counted name, My File.2.txt.
    EXPECT_NE(output.find("trash:///My%20File.txt\t" + env.home.string() + "/My File.txt\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("trash:///My%20File.2.txt\t" + env.home.string() + "/sub/My File.txt\n"),
              std::string::npos)
        << output;
}

} // namespace
} // namespace fernwick
