/*
 * Tests SafetyEngine's deletion checks end to end: the user's protected-path list (standardizing,
 * storage in PreferencesStore, reading back, removal, concurrent edits),
 * validateTargetForDeletion's refusals and approvals, and moveToTrashChecked, which checks and
 * then moves into a Trash. The fixture builds a temporary home inside a TempTree, an Environment
 * for it, a shared PreferencesStore at that environment's preferences file, and an engine whose
 * read-only probe reports only what a test puts in readOnlyMounts. expectRefused and
 * expectApproved run validateTargetForDeletion and compare whole reason strings, so any change to
 * the engine's wording breaks these tests. Tests that need birth times or bind mounts skip
 * themselves when the file system or privileges lack them.
 */
#include "FernwickCore/Engines/SafetyEngine.h"

#include "FernwickCore/Platform/PathUtils.h"
#include "tests/Support/BindMount.h"
#include "tests/Support/TempTree.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fernwick {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// Exact reason for a target that cannot be found; it comes with medium risk, where most other
// refusals are high.
constexpr const char* kMissing =
    "Target no longer exists or is inaccessible (may have been moved or removed)";
// Exact reason when a target is at or under a user entry; for an ancestor of an entry, ": " and
// the entry are appended.
constexpr const char* kUserList = "Path is in your custom Protected Items list";

// Members are initialized in declaration order, and each one uses those above it: home needs tree,
// env needs home, preferences needs env, probe reads readOnlyMounts through this, and engine takes
// env, preferences and probe. Reordering them would read members before they are built.
class SafetyEngineTest : public ::testing::Test {
protected:
    TempTree tree;
    // The home folder sits directly under the tree's root, so tree.root() is its parent, which the
    // ancestor test relies on.
    fs::path home = tree.folder("home");
    Environment env = Environment::forHome(home);
    // Shared with the engine so tests can read what it wrote, or plant raw values before building
    // another engine on the same store.
    std::shared_ptr<PreferencesStore> preferences =
        std::make_shared<PreferencesStore>(env.preferencesFile());
    // Empty by default, so every path reads as writable; a test pushes a folder here to make
    // everything at or under it read-only.
    std::vector<std::string> readOnlyMounts;
    // Returns true for a path whose resolved form is at or under a listed mount, otherwise false;
    // it never returns nullopt, which a test uses separately to stand for an unknown answer.
    SafetyEngine::ReadOnlyVolumeProbe probe = [this](const fs::path& path) -> std::optional<bool> {
        // statfs(2) follows links, so the probe does too.
        for (const auto& mount : readOnlyMounts) {
            if (paths::isAtOrUnder(paths::resolveSymlinks(path).string(), mount)) {
                return true;
            }
        }
        return false;
    };
    SafetyEngine engine{env, preferences, probe};

    // Appends rest to the home path as text, so rest must start with "/": h("/Projects") gives
    // "<home>/Projects".
    std::string h(const std::string& rest) const { return home.string() + rest; }

    // Besides the reason and risk, every refusal must leave canonicalPath empty and inode and
    // deviceID zero. recorded is passed through as the identity the caller last saw.
    void expectRefused(const fs::path& url, const std::string& reason, RiskLevel risk,
                       std::optional<FileIdentity> recorded = {}) const {
        const auto result = engine.validateTargetForDeletion(url, recorded);
        EXPECT_FALSE(result.isSafe) << url;
        EXPECT_EQ(result.reason, reason) << url;
        EXPECT_EQ(result.riskLevel, risk) << url;
        EXPECT_FALSE(result.canonicalPath.has_value()) << url;
        EXPECT_EQ(result.inode, 0u) << url;
        EXPECT_EQ(result.deviceID, 0u) << url;
    }
    // Only isSafe is checked; the reason is streamed so a failure shows why the target was
    // refused.
    void expectApproved(const fs::path& url) const {
        const auto result = engine.validateTargetForDeletion(url);
        EXPECT_TRUE(result.isSafe) << url << ": " << result.reason;
    }
};

// ---- The user's list ---------------------------------------------------------------------

TEST_F(SafetyEngineTest, UserListIsStandardizedPersistedAndReadBackByAFreshEngine) {
    // "~/Projects/" and h("/Projects") standardize to the same text (tilde expanded, trailing
    // slash dropped), so the list keeps one entry.
    engine.addProtectedPath("~/Projects/");
    engine.addProtectedPath(h("/Projects"));
    EXPECT_EQ(engine.getProtectedPaths(), std::vector<std::string>{h("/Projects")});
    EXPECT_EQ(preferences->stringArray("Fernwick_UserProtectedPaths"),
              std::vector<std::string>{h("/Projects")});

    // A new PreferencesStore on the same file proves the entry reached disk and was not merely
    // held in the shared store's memory.
    SafetyEngine fresh(env, std::make_shared<PreferencesStore>(env.preferencesFile()));
    EXPECT_EQ(fresh.getProtectedPaths(), std::vector<std::string>{h("/Projects")});

    engine.removeProtectedPath("~/Projects");
    EXPECT_TRUE(engine.getProtectedPaths().empty());
    // Removing what is not there still writes the whole (empty) list.
    ASSERT_TRUE(preferences->remove("Fernwick_UserProtectedPaths"));
    engine.removeProtectedPath("/not/there");
    EXPECT_EQ(preferences->stringArray("Fernwick_UserProtectedPaths"), std::vector<std::string>{});
}

// A relative path names no place the user chose: refused, nothing stored or written. An entry
// that cannot be written holds for the run and the caller hears why.
TEST_F(SafetyEngineTest, RelativePathsAreRefusedAndUnwrittenEntriesAreReported) {
    // Each input is relative once standardized: "~user/x" is not expanded, only a leading "~/" is,
    // and the empty string names nothing. Each gets EINVAL and a message quoting the input as
    // given.
    for (const std::string relative : {"relp", "", "./x", "../up", "~user/x"}) {
        const auto refused = engine.addProtectedPath(relative);
        ASSERT_TRUE(refused) << relative;
        EXPECT_EQ(refused->code, EINVAL);
        EXPECT_EQ(refused->message(), "Not an absolute path, so it protects nothing: " + relative);
    }
    EXPECT_TRUE(engine.getProtectedPaths().empty());
    // Refused adds create no preferences file at all.
    EXPECT_FALSE(fs::exists(env.preferencesFile()));
    // A successful add returns an empty result, so it tests false.
    EXPECT_FALSE(engine.addProtectedPath("~/Projects"));

    // With "unwritable" a regular file, the preferences path below it cannot be created, so every
    // save fails.
    tree.file("unwritable", "a file, not a folder");
    SafetyEngine unsaved(env, std::make_shared<PreferencesStore>(tree / "unwritable/prefs.json"));
    const auto failure = unsaved.addProtectedPath(h("/Photos"));
    ASSERT_TRUE(failure);
    // The failure is still reported, the entry stays in memory for this run, and the later removal
    // also reports its failed save.
    EXPECT_TRUE(failure->detail.empty());
    EXPECT_EQ(unsaved.getProtectedPaths(), std::vector<std::string>{h("/Photos")});
    EXPECT_TRUE(unsaved.removeProtectedPath(h("/Photos")));
}

TEST_F(SafetyEngineTest, AnEntryThatIsNotUtf8ProtectsTheSameBytesAfterARestart) {
    // The name holds a byte that is not valid UTF-8; the second folder's name differs only in
    // those bytes.
    const std::string odd = h("/caf\xE9");
    tree.file("home/caf\xE9/menu.txt", "m");
    tree.file("home/caf\xEF\xBF\xBD/other.txt", "o"); // what a lossy write would read back
    engine.addProtectedPath(odd);
    expectRefused(odd + "/menu.txt", kUserList, RiskLevel::high);
    SafetyEngine restarted(env, std::make_shared<PreferencesStore>(env.preferencesFile()), probe);
    EXPECT_EQ(restarted.getProtectedPaths(), std::vector<std::string>{odd});
    EXPECT_FALSE(restarted.validateTargetForDeletion(odd + "/menu.txt").isSafe);
    // If the entry were stored lossily, the restarted engine would protect the second folder
    // instead of the first; approving it shows the stored bytes came back unchanged.
    EXPECT_TRUE(restarted.validateTargetForDeletion(h("/caf\xEF\xBF\xBD/other.txt")).isSafe);
}

TEST_F(SafetyEngineTest, StoredListIsTakenAsItStandsAndSortedByBytes) {
    // A raw list written straight into the store, with a duplicate and a trailing slash, as if
    // another writer had left it.
    ASSERT_TRUE(preferences->setStringArray(
        "Fernwick_UserProtectedPaths",
        {"/Volumes/Data", "/Users/me/a", "/Users/me/A/", "/Users/me/a"}));
    SafetyEngine fresh(env, preferences);
    // On load the engine keeps entries as stored ("/Users/me/A/" keeps its slash), drops the exact
    // duplicate and sorts by bytes, so 'A' (0x41) comes before 'a' (0x61).
    const std::vector<std::string> sorted = {"/Users/me/A/", "/Users/me/a", "/Volumes/Data"};
    EXPECT_EQ(fresh.getProtectedPaths(), sorted);

    // The key holding a string instead of an array loads as an empty list rather than failing.
    ASSERT_TRUE(preferences->setString("Fernwick_UserProtectedPaths", "/not/an/array"));
    EXPECT_TRUE(SafetyEngine(env, preferences).getProtectedPaths().empty());
}

// Removal first looks for the argument exactly as stored; only if that misses does it standardize
// the argument and remove that form.
TEST_F(SafetyEngineTest, RemovalTakesTheExactStoredStringFirstThenTheStandardizedForm) {
    ASSERT_TRUE(preferences->setStringArray("Fernwick_UserProtectedPaths",
                                            {"/Users/me/A/", "/Users/me/A", h("/Projects")}));
    SafetyEngine fresh(env, preferences);
    // The exact entry goes; its standardized twin stays.
    fresh.removeProtectedPath("/Users/me/A/");
    // Sorted here because the temporary home may fall on either side of "/Users" in byte order.
    std::vector<std::string> left = {h("/Projects"), "/Users/me/A"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(fresh.getProtectedPaths(), left);
    // After each removal the stored array equals the list in memory.
    EXPECT_EQ(preferences->stringArray("Fernwick_UserProtectedPaths"), fresh.getProtectedPaths());
    // Not held as given: the standardized form is removed.
    fresh.removeProtectedPath("~/Projects");
    fresh.removeProtectedPath("/Users/me/./A//");
    EXPECT_TRUE(fresh.getProtectedPaths().empty());
    EXPECT_EQ(preferences->stringArray("Fernwick_UserProtectedPaths"), std::vector<std::string>{});
}

// Four writer threads each add 25 distinct paths and remove the even-numbered ones (i = 0, 2, …,
// 24: 13 of them), leaving 12 each, 48 in all; four reader threads validate an unrelated file
// meanwhile.
TEST_F(SafetyEngineTest, ChangesFromManyThreadsLeaveTheStoredListEqualToMemory) {
    const auto file = tree.file("home/Work/a.txt", "a");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is copied into each thread so its paths stay distinct; everything else is shared by
        // reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string path = h("/P" + std::to_string(t) + "-" + std::to_string(i));
                engine.addProtectedPath(path);
                if (i % 2 == 0) {
                    engine.removeProtectedPath(path);
                }
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                // None of the added "P…" paths covers home/Work, so every check must approve even
                // while the list is changing.
                EXPECT_TRUE(engine.validateTargetForDeletion(file).isSafe);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(engine.getProtectedPaths().size(), 4u * 12u);
    // The file must end equal to memory, so no save may be overtaken by an older one.
    EXPECT_EQ(preferences->stringArray("Fernwick_UserProtectedPaths"), engine.getProtectedPaths());
}

// At-or-under means equal to an entry or below it at a component boundary: "/Projects2" shares the
// text prefix of "/Projects" but is not under it. isProtected does not cover ancestors, so "/usr"
// passes here even though validateTargetForDeletion refuses it as an ancestor.
TEST_F(SafetyEngineTest, IsProtectedFollowsTheAtOrUnderRule) {
    engine.addProtectedPath(h("/Projects"));
    EXPECT_TRUE(engine.isProtected(h("/Projects")));
    EXPECT_TRUE(engine.isProtected(h("/Projects/app/build")));
    EXPECT_FALSE(engine.isProtected(h("/Projects2")));
    for (const char* path : {"/bin/ls", "/usr/libexec", "/etc/passwd", "/usr/lib/x"}) {
        EXPECT_TRUE(engine.isProtected(path)) << path;
    }
    for (const char* path : {"/usr/local/bin/tool", "/binaries", "/usr", "/var/cache"}) {
        EXPECT_FALSE(engine.isProtected(path)) << path;
    }
    EXPECT_TRUE(engine.isProtected(h("/.ssh")));
    EXPECT_TRUE(engine.isProtected(h("/.ssh/id_ed25519")));
    EXPECT_TRUE(engine.isProtected(h("/.gitconfig")));
    // No Work folder exists in this test, so the ".." is resolved in the text, giving home/.ssh.
    EXPECT_TRUE(engine.isProtected(h("/Work/../.ssh")));

    const auto snapshot = engine.getProtectedPrefixesSnapshot();
    // The system half of the snapshot is exactly a default ProtectedPathRegistry's prefix list.
    EXPECT_EQ(snapshot.system, ProtectedPathRegistry().systemProtectedPrefixes);
    EXPECT_EQ(snapshot.user, std::vector<std::string>{h("/Projects")});

    // "/" as a user entry puts every absolute path at or under a protected entry.
    engine.addProtectedPath("/");
    EXPECT_TRUE(engine.isProtected("/srv/anything"));
}

// Not a fixture test: the home is given through a link ("home" → var/home) and with a trailing
// slash, and the engine is built with no preferences store.
TEST(SafetyEngineHome, SymlinkedHomeProtectsPersonalLocationsInBothForms) {
    TempTree tree;
    const auto real = tree.folder("var/home/me");
    tree.folder("var/home/me/Documents");
    tree.file("var/home/me/Documents/plan.txt", "p");
    tree.symlink("home", tree.root() / "var/home");
    const auto env = Environment::forHome(tree.root().string() + "/home/me/");
    SafetyEngine engine(env, nullptr);

    // Personal locations match both in the real form and in the form through the link.
    EXPECT_TRUE(engine.isProtected(real / ".ssh/config"));
    EXPECT_TRUE(engine.isProtected(env.home / ".ssh/config"));
    for (const auto& path : {real / "Documents/plan.txt", env.home / "Documents/plan.txt"}) {
        const auto result = engine.validateTargetForDeletion(path);
        EXPECT_FALSE(result.isSafe) << path;
        EXPECT_EQ(result.reason, "Protected sensitive user location: /Documents");
    }
    // Real path, linked path and linked path with "/./" are all recognized as the home root
    // itself.
    for (const auto& path : {real, env.home, fs::path(env.home.string() + "/./")}) {
        EXPECT_EQ(engine.validateTargetForDeletion(path).reason,
                  "User home root cannot be modified")
            << path;
    }
}

// ---- The ten steps -------------------------------------------------------------------------

TEST_F(SafetyEngineTest, RefusesTheRootTheHomeAndSystemLocationsNamingTheEntry) {
    // Root and home come first, ahead of every other check.
    expectRefused("/", "Root filesystem path cannot be modified", RiskLevel::high);
    expectRefused(home, "User home root cannot be modified", RiskLevel::high);
    // No Work folder exists here, so "Work/.." folds back to the home in the text.
    expectRefused(h("/Work/.."), "User home root cannot be modified", RiskLevel::high);
    // Each pair gives a target and the registry entry its reason must name; the reason quotes the
    // matching entry, not the target.
    const std::pair<const char*, const char*> system[] = {
        {"/usr/bin/true", "/usr/bin"},
        {"/bin/ls", "/bin"},
        {"/System/Library/Kernels/kernel", "/System"},
        {"/usr/libexec", "/usr/libexec"},
        {"/Volumes/Macintosh HD/Users", "/Volumes/Macintosh HD"},
        {"/etc/hostname", "/etc"},
        {"/var/log/syslog", "/var/log"},
    };
    for (const auto& [path, entry] : system) {
        expectRefused(path, std::string("Path is a protected system component: ") + entry,
                      RiskLevel::high);
    }
    // A link in the home folder into a system location: caught through its resolved path.
    tree.symlink("home/tool", "/usr/bin/true");
    // The link itself lives in the home, but its resolved path is /usr/bin/true, so the system
    // entry decides.
    expectRefused(h("/tool"), "Path is a protected system component: /usr/bin", RiskLevel::high);
}

// Personal entries are named relative to the home, with a leading "/".
TEST_F(SafetyEngineTest, RefusesPersonalLocationsAndTheUserList) {
    tree.file("home/.ssh/id_ed25519", "key");
    tree.file("home/Documents/letter.txt", "x");
    expectRefused(h("/.ssh"), "Protected sensitive user location: /.ssh", RiskLevel::high);
    expectRefused(h("/.ssh/id_ed25519"), "Protected sensitive user location: /.ssh",
                  RiskLevel::high);
    expectRefused(h("/Documents/letter.txt"), "Protected sensitive user location: /Documents",
                  RiskLevel::high);
    // hosts.yml is never created, yet the personal-location reason wins over the missing-target
    // one, so this check runs before the existence check.
    expectRefused(h("/.config/gh/hosts.yml"), "Protected sensitive user location: /.config/gh",
                  RiskLevel::high);

    tree.file("home/Projects/app/main.c", "int main;");
    engine.addProtectedPath("~/Projects");
    // The entry itself and anything below it get the plain reason, with no entry appended.
    expectRefused(h("/Projects"), kUserList, RiskLevel::high);
    expectRefused(h("/Projects/app/main.c"), kUserList, RiskLevel::high);
    // The user's entry reached through a link to it.
    tree.symlink("home/shortcut", home / "Projects");
    // The link's resolved path falls under the user entry.
    expectRefused(h("/shortcut/app"), kUserList, RiskLevel::high);
}

// Deleting a folder would take the protected entries inside it, so an ancestor of an entry is
// refused and the reason names one entry beneath it; the expected strings fix which one.
TEST_F(SafetyEngineTest, RefusesAnAncestorOfAProtectedLocationOrOfTheHome) {
    expectRefused("/usr", "Path is a protected system component: /usr/bin", RiskLevel::high);
    expectRefused("/Library", "Path is a protected system component: /Library/Apple",
                  RiskLevel::high);
    expectRefused("/var", "Path is a protected system component: /var/lib", RiskLevel::high);
    expectRefused(h("/Library"), "Protected sensitive user location: /Library/Keychains",
                  RiskLevel::high);
    expectRefused(h("/.config"), "Protected sensitive user location: /.config/gh", RiskLevel::high);
    // tree.root() is the home's parent, so it is refused as an ancestor of the home, with the
    // home-root reason.
    expectRefused(tree.root(), "User home root cannot be modified", RiskLevel::high);
    engine.addProtectedPath(h("/Work/keep"));
    // For an ancestor of a user entry the reason gets ": " and that entry appended.
    expectRefused(h("/Work"), std::string(kUserList) + ": " + h("/Work/keep"), RiskLevel::high);
    // A link to an ancestor is judged by what it reaches.
    tree.folder("home/Library");
    tree.symlink("home/lib-link", home / "Library");
    expectRefused(h("/lib-link"), "Protected sensitive user location: /Library/Keychains",
                  RiskLevel::high);
    // Siblings are fine.
    tree.file("home/.config/ghost/x", "x");
    // "ghost" shares the text prefix "gh" but is a sibling of ".config/gh", so the ancestor check
    // compares whole components.
    expectApproved(h("/.config/ghost"));
}

TEST_F(SafetyEngineTest, RefusesAMissingItemAndAReplacedOne) {
    // A missing target is refused with medium risk.
    expectRefused(h("/gone.txt"), kMissing, RiskLevel::medium);
    const auto file = tree.file("home/cache.bin", "x");
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    const std::string mismatch =
        "Filesystem identity mismatch: target was replaced since last scan";
    // Device 0 is treated as unknown, so only the wrong inode (one more than the real one)
    // triggers the mismatch; the same device 0 with the right inode passes below.
    expectRefused(file, mismatch, RiskLevel::high,
                  FileIdentity{0, info.st_ino + 1, std::nullopt, std::nullopt, nullptr});
    EXPECT_TRUE(engine
                    .validateTargetForDeletion(
                        file, FileIdentity{0, info.st_ino, std::nullopt, std::nullopt, nullptr})
                    .isSafe);
    // An all-zero identity, or none at all, sets no expectation, so the file passes.
    EXPECT_TRUE(engine.validateTargetForDeletion(file, FileIdentity{}).isSafe);
    EXPECT_TRUE(engine.validateTargetForDeletion(file, std::nullopt).isSafe);
    // Another device is another item; a file with equal numbers and another time is the file,
    // changed since it was listed (rewritten in place), whatever is known of its numbers.
    const std::string changed = "Changed since the scan — scan again.";
    // of() takes device, inode and modification time from the stat, and that full identity passes.
    const FileIdentity seen = FileIdentity::of(info);
    EXPECT_TRUE(engine.validateTargetForDeletion(file, seen).isSafe);
    // Right inode on another device counts as a different item: replaced, not changed.
    expectRefused(file, mismatch, RiskLevel::high,
                  FileIdentity{seen.device + 1, seen.inode, std::nullopt, std::nullopt, nullptr});
    // Equal numbers with a modification time 1 ns different means the same file rewritten, which
    // gets the "changed" reason.
    expectRefused(file, changed, RiskLevel::high,
                  FileIdentity{seen.device, seen.inode,
                               *seen.modified + std::chrono::nanoseconds(1), std::nullopt,
                               nullptr});
    // With both numbers 0 (unknown), a different time alone still gives "changed".
    expectRefused(
        file, changed, RiskLevel::high,
        FileIdentity{0, 0, *seen.modified - std::chrono::seconds(1), std::nullopt, nullptr});
}

// A folder is a container: entries coming and going after its listing leave it the folder
// listed; one born after its listing began is another. A file is its contents: written to
// after its listing began it has changed, even with its old time set back; made just before a
// listing it has not.
TEST_F(SafetyEngineTest, FoldersGoWithWhatTheyHoldAndFilesAreHeldToTheirListing) {
    const fs::path folder = tree.folder("home/cache");
    const fs::path file = tree.file("home/notes.txt", "before");
    // Both identities below are tied to this listing, whose start time the engine can compare
    // against.
    const auto listed = Listing::begin(Listing::Kind::scan);
    struct stat folderInfo {};
    struct stat fileInfo {};
    ASSERT_EQ(::lstat(folder.c_str(), &folderInfo), 0);
    ASSERT_EQ(::lstat(file.c_str(), &fileInfo), 0);
    const FileIdentity folderSeen = FileIdentity::of(folderInfo).listedBy(listed);
    const FileIdentity fileSeen = FileIdentity::of(fileInfo).listedBy(listed);
    EXPECT_TRUE(engine.validateTargetForDeletion(file, fileSeen).isSafe);

    tree.file("home/cache/written-after", "x");
    // New entries and a new folder time do not make the folder a different item; it is still
    // accepted.
    test::TempTree::setModificationTime(folder, 2'000'000);
    const auto kept = engine.validateTargetForDeletion(folder, folderSeen);
    EXPECT_TRUE(kept.isSafe) << kept.reason;

    // Opened in/out without truncation and writing six bytes over six, so the size stays the same;
    // then the old time is set back.
    std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << "rewrit";
    const timespec back[2] = {fileInfo.st_mtim, fileInfo.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), back, AT_SYMLINK_NOFOLLOW), 0);
    // Even with size and modification time restored, the write after the listing began is caught,
    // so the check rests on more than those two values.
    expectRefused(file, "Changed since the scan — scan again.", RiskLevel::high, fileSeen);

    // Reads the folder's current state; without a birth time the replaced-folder case cannot be
    // told apart, so the test stops.
    const auto now = EntryState::at(AT_FDCWD, folder.native());
    ASSERT_TRUE(now.has_value());
    if (!now->born) {
        GTEST_SKIP() << "This file system keeps no birth time; device and inode decide";
    }
    // Swapped in: the old folder's numbers and time, but born after the listing began.
    fs::rename(folder, home / "cache-away");
    tree.folder("home/cache");
    struct stat swapped {};
    ASSERT_EQ(::lstat(folder.c_str(), &swapped), 0);
    // The identity matches the new folder's own numbers and time, so only its birth after the
    // listing began can refuse it.
    FileIdentity sameNumbers = FileIdentity::of(swapped).listedBy(listed);
    expectRefused(folder, "Filesystem identity mismatch: target was replaced since last scan",
                  RiskLevel::high, sameNumbers);
    sameNumbers.listing = nullptr;
    // With no listing attached there is nothing to compare the birth time against, and the folder
    // passes.
    EXPECT_TRUE(engine.validateTargetForDeletion(folder, sameNumbers).isSafe);
}

TEST_F(SafetyEngineTest, RefusesLinksIntoSystemLocationsAndUnreadableLinks) {
    // Dangling, so resolution leaves the link in place and only its stored text tells.
    tree.symlink("home/dangling", "/bin/no-such-tool-here");
    expectRefused(h("/dangling"), "Symlink points to protected system component", RiskLevel::high);
    // The stored text starts with "~/", which is expanded and folded through the ".." steps to
    // reach /etc.
    tree.symlink("home/tilde", "~/../../../../etc/no-such-file");
    expectRefused(h("/tilde"), "Symlink points to protected system component", RiskLevel::high);

    tree.symlink("home/unreadable", "somewhere");
    // The fourth argument replaces reading a link's text; this one always fails with EACCES.
    SafetyEngine failing(env, preferences, probe, [](const fs::path& path) -> Result<std::string> {
        return SystemError{"readlink " + path.string(), EACCES};
    });
    const auto result = failing.validateTargetForDeletion(h("/unreadable"));
    // The reason carries the error's text, and risk is medium.
    EXPECT_EQ(result.reason, "Failed to verify symlink destination: Permission denied");
    EXPECT_EQ(result.riskLevel, RiskLevel::medium);
}

TEST_F(SafetyEngineTest, RefusesItemsOnAReadOnlyVolume) {
    const auto mount = tree.folder("home/media/disc");
    const auto file = tree.file("home/media/disc/track.flac", "x");
    // The link's target is created on the next line; a link can exist before what it names.
    tree.symlink("home/media/disc/link", home / "notes.txt");
    tree.file("home/notes.txt", "n");
    // Nothing is read-only yet, so the file passes.
    expectApproved(file);
    readOnlyMounts.push_back(mount.string());
    expectRefused(file, "Volume is mounted read-only; operations refused", RiskLevel::high);
    // A link on the read-only volume, pointing to a writable one, cannot be moved either.
    expectRefused(mount / "link", "Volume is mounted read-only; operations refused",
                  RiskLevel::high);
    // A failing statfs does not refuse.
    SafetyEngine unknown(env, preferences, [](const fs::path&) { return std::optional<bool>(); });
    // A probe answering nullopt means unknown, and unknown does not refuse.
    EXPECT_TRUE(unknown.validateTargetForDeletion(file).isSafe);
}

TEST_F(SafetyEngineTest, ApprovalCarriesTheResolvedPathAndTheItemsOwnIdentity) {
    const auto target = tree.file("home/Downloads/setup.iso", "iso");
    const auto link = tree.symlink("home/Desktop-shortcut", target);
    // Each call adds "/./" to the path and expects the inode lstat reports for the path itself.
    const auto approve = [&](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0);
        const auto result = engine.validateTargetForDeletion(
            path.string() + "/./",
            FileIdentity{0, info.st_ino, std::nullopt, std::nullopt, nullptr});
        EXPECT_TRUE(result.isSafe) << result.reason;
        EXPECT_EQ(result.reason, "Passed 10-step deletion safety pipeline");
        EXPECT_EQ(result.riskLevel, RiskLevel::low);
        // For both the file and the link, canonicalPath is the resolved destination, while inode
        // and deviceID come from the item named; for the link that is the link's own inode.
        EXPECT_EQ(result.canonicalPath, target);
        EXPECT_EQ(result.inode, static_cast<std::uint64_t>(info.st_ino));
        EXPECT_EQ(result.deviceID, static_cast<std::uint64_t>(info.st_dev));
    };
    approve(target);
    approve(link); // the link's own inode, the destination's path
}

// ---- Check and move together ---------------------------------------------------------------

TEST_F(SafetyEngineTest, CheckedMoveMovesWhatWasCheckedAndNothingElse) {
    // The Trash is rooted at env.dataHome, so moves land in dataHome/Trash/files.
    Trash trash(env);
    const auto file = tree.file("home/Caches/blob", "b");
    const auto moved = engine.moveToTrashChecked(file, std::nullopt, trash);
    ASSERT_TRUE(moved.moved()) << moved.failure << moved.validation.reason;
    EXPECT_EQ(*moved.trashedURL, env.dataHome / "Trash/files/blob");
    EXPECT_FALSE(fs::exists(file));

    const auto refused = engine.moveToTrashChecked(h("/.ssh"), std::nullopt, trash);
    // A refused move reports refused(), not moved(), and carries the validation's reason.
    EXPECT_TRUE(refused.refused());
    EXPECT_EQ(refused.validation.reason, "Protected sensitive user location: /.ssh");
    EXPECT_FALSE(refused.moved());

    // "link/.." means the link's parent to the kernel but the link's folder to the check: the
    // move takes what the check approved.
    tree.file("outside/victim", "v");
    tree.folder("outside/inner");
    tree.file("home/victim", "mine");
    tree.symlink("home/jump", tree.root() / "outside/inner");
    // The kernel would follow the link and reach outside/victim; the check folds "jump/.." in the
    // text and approves home/victim, and the move must take that same file.
    const auto lexical = engine.moveToTrashChecked(h("/jump/../victim"), std::nullopt, trash);
    ASSERT_TRUE(lexical.moved()) << lexical.failure;
    EXPECT_TRUE(fs::exists(tree.root() / "outside/victim"));
    EXPECT_FALSE(fs::exists(home / "victim"));

    // The item is swapped after the check: the approved identity stops the move.
    const auto swapped = tree.file("home/report.pdf", "real");
    const auto approval = engine.validateTargetForDeletion(swapped);
    ASSERT_TRUE(approval.isSafe);
    const auto other = tree.file("home/other.pdf", "planted");
    ASSERT_EQ(::rename(other.c_str(), swapped.c_str()), 0);
    // identity() carries what the check saw; after the rename the inode differs, so the move is
    // refused and the planted file stays.
    const auto late = trash.moveToTrash(swapped, approval.identity());
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message(),
              "Filesystem identity mismatch: target was replaced since last scan");
    EXPECT_TRUE(fs::exists(swapped));
}

// A folder on the way is swapped for a link to ~/Documents while items in it are checked and
// moved, with no expected inode (as the uninstaller and the screens move): whatever the timing,
// the protected file is never what moves.
TEST_F(SafetyEngineTest, AFolderSwappedForALinkNeverMovesProtectedContent) {
    Trash trash(env);
    const auto victim = tree.file("home/Documents/junk", "precious");
    struct stat victimInfo {};
    ASSERT_EQ(::lstat(victim.c_str(), &victimInfo), 0);
    const ino_t victimInode = victimInfo.st_ino;
    const auto real = tree.folder("home/tmp/x");
    const auto link = tree.symlink("home/tmp/xl", home / "Documents");
    // The descriptor follows the real folder whichever name it has at the moment, so junk can be
    // recreated inside it on each try.
    const int realFd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(realFd, 0);
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps the two names in one step, so "home/tmp/x" flips between the real
    // folder and the link to Documents.
    std::thread swapper([&] {
        while (!stop) {
            ::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    });
    int moved = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Bounded by 2000 tries or two seconds, whichever ends first.
    for (int i = 0; i < 2000 && std::chrono::steady_clock::now() < deadline; ++i) {
        ::close(::openat(realFd, "junk", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        const auto outcome = engine.moveToTrashChecked(h("/tmp/x/junk"), std::nullopt, trash);
        struct stat now {};
        // If the protected file is gone or has another inode, it was moved.
        if (::lstat(victim.c_str(), &now) != 0 || now.st_ino != victimInode) {
            ADD_FAILURE() << "the protected file was moved on try " << i;
            break;
        }
        if (outcome.moved()) {
            ++moved;
            // The trashed file and its .trashinfo are removed after each successful move, before
            // the next try.
            fs::remove(*outcome.trashedURL);
            fs::remove(env.dataHome / "Trash/info" /
                       (outcome.trashedURL->filename().string() + ".trashinfo"));
        }
    }
    stop = true;
    swapper.join();
    ::close(realFd);
    // At least one move succeeded, so the checks do not simply refuse everything while the swaps
    // run.
    EXPECT_GT(moved, 0); // the real folder's own items did go
}

// Moving a folder moves what is mounted below it; emptying the Trash would then reach into it.
TEST_F(SafetyEngineTest, RefusesAFolderAtOrAboveAMountPoint) {
    tree.file("disk/precious.txt", "p");
    const auto point = tree.folder("home/project/sub/data");
    // Bind-mounts the disk folder onto the point; without the privilege the test skips.
    test::BindMount mount(tree.root() / "disk", point);
    if (!mount.mounted()) {
        GTEST_SKIP() << test::BindMount::skipReason();
    }
    const std::string reason = "Contains a mounted file system: " + point.string();
    // The mount point and its ancestors are refused, and the reason names the mount point.
    expectRefused(h("/project"), reason, RiskLevel::high);
    expectRefused(h("/project/sub/data"), reason, RiskLevel::high);
    tree.symlink("home/via", home / "project");
    // Through a link, "via/sub" resolves to an ancestor of the mount point and is refused the same
    // way.
    expectRefused(h("/via/sub"), reason, RiskLevel::high);
    // Below the mount point, or a link to it, nothing is carried along.
    expectApproved(h("/project/sub/data/precious.txt"));
    // A link to the mount point moves only the link, so it passes.
    expectApproved(tree.symlink("home/shortcut", point));
    Trash trash(env);
    EXPECT_TRUE(engine.moveToTrashChecked(h("/project"), std::nullopt, trash).refused());
    // The refused move left the mounted content untouched.
    EXPECT_TRUE(fs::exists(tree.root() / "disk/precious.txt"));
}

// A link reached through a linked folder lives in the real folder: that is what a move takes.
TEST_F(SafetyEngineTest, JudgesALinkByTheFolderItReallyLivesIn) {
    tree.file("home/Work/todo.txt", "t");
    tree.symlink("home/Documents/todo-link", home / "Work/todo.txt");
    tree.symlink("home/docs", home / "Documents");
    // The final link is not followed, but the folder holding it is resolved: docs → Documents, so
    // the link lives in a protected location.
    expectRefused(h("/docs/todo-link"), "Protected sensitive user location: /Documents",
                  RiskLevel::high);
    // A personal location that is itself a link protects where it leads.
    tree.folder("data/keys");
    tree.file("data/keys/id", "k");
    tree.symlink("home/.gnupg", tree.root() / "data/keys");
    // Since home/.gnupg is a link, its destination is protected too: items under it, and its
    // ancestor data.
    expectRefused(tree.root() / "data/keys/id", "Protected sensitive user location: /.gnupg",
                  RiskLevel::high);
    expectRefused(tree.root() / "data", "Protected sensitive user location: /.gnupg",
                  RiskLevel::high);
}

// ---- The trashes --------------------------------------------------------------------------

// Moving a trash's own folder, or anything in it, would part trashed items from their info files
// and lose their original places: the home trash and every volume trash are refused whole.
TEST_F(SafetyEngineTest, TheTrashesAndEverythingInsideThemAreRefused) {
    const fs::path trash = env.dataHome / "Trash";
    tree.file("home/.local/share/Trash/files/node_modules/m.js", "x");
    tree.file("home/.local/share/Trash/info/node_modules.trashinfo", "[Trash Info]\n");
    constexpr const char* folder = SafetyEngine::kTrashFolderReason;
    constexpr const char* inside = SafetyEngine::kInTrashReason;
    // The trash folder and its files and info folders get one reason; anything inside them gets
    // another.
    for (const auto& own : {trash, trash / "files", trash / "info"}) {
        expectRefused(own, folder, RiskLevel::high);
    }
    expectRefused(trash / "files/node_modules", inside, RiskLevel::high);
    expectRefused(trash / "files/node_modules/m.js", inside, RiskLevel::high);
    expectRefused(trash / "info/node_modules.trashinfo", inside, RiskLevel::high);
    // Reached through a link, the home trash is still the home trash.
    const fs::path link = tree.symlink("home/trash-link", trash / "files");
    // The link resolves into the home trash's files folder, so the item is refused as inside it.
    expectRefused(link / "node_modules", inside, RiskLevel::high);

    // Volume trashes, wherever their folders stand.
    tree.file("volume/.Trash-1000/files/a.txt", "x");
    tree.file("volume/.Trash/1000/files/b.txt", "x");
    expectRefused(tree / "volume/.Trash-1000", folder, RiskLevel::high);
    expectRefused(tree / "volume/.Trash-1000/files/a.txt", inside, RiskLevel::high);
    expectRefused(tree / "volume/.Trash", folder, RiskLevel::high);
    // In the ".Trash/1000" shape the per-user folder's files folder also counts as a trash folder.
    expectRefused(tree / "volume/.Trash/1000/files", folder, RiskLevel::high);
    expectRefused(tree / "volume/.Trash/1000/files/b.txt", inside, RiskLevel::high);
    // A folder merely named like one is an ordinary item.
    expectApproved(tree.file("volume/Trash/c.txt", "x"));
    expectApproved(tree.file("volume/.Trash-old/d.txt", "x"));
    // refusesAsProtected is false for a trash refusal and for a missing target, and true for the
    // home root.
    EXPECT_FALSE(SafetyEngine::refusesAsProtected(engine.validateTargetForDeletion(trash)));
    EXPECT_FALSE(SafetyEngine::refusesAsProtected(engine.validateTargetForDeletion(h("/gone"))));
    EXPECT_TRUE(SafetyEngine::refusesAsProtected(engine.validateTargetForDeletion(home)));
}

} // namespace
} // namespace fernwick
