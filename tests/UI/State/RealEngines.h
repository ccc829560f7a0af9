#pragma once

// AppState over the real scanner and engines in a temporary home, and what the tests that drive
// removals through it share.

#include "FernwickCore/Engines/AppUninstallerEngine.h"
#include "FernwickCore/Engines/CleanupEngine.h"
#include "FernwickCore/Engines/DeveloperStorageEngine.h"
#include "FernwickCore/Engines/DuplicateFinderEngine.h"
#include "tests/UI/State/AppStateHarness.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fernwick::test {

namespace fs = std::filesystem;
using ui::AppState;

/// The harness with the real scanner and engines in place of the fakes.
struct Real {
    Harness h;
    std::shared_ptr<CleanupEngine> cleanup =
        std::make_shared<CleanupEngine>(h.safety, h.trash, h.clock);
    std::shared_ptr<DuplicateFinderEngine> finder = std::make_shared<DuplicateFinderEngine>();
    std::shared_ptr<AppUninstallerEngine> uninstaller = std::make_shared<AppUninstallerEngine>(
        h.env, h.safety, h.trash, RunningPrograms(h.tree / "no-proc"), h.tree / "no-system-apps");
    std::vector<DeveloperStorageItem> developerItems;

    Real() {
        auto safety = h.safety;
        h.services.makeScanner = [safety] {
            return ui::makeDiskScanner([safety] { return safety->getProtectedPrefixesSnapshot(); });
        };
        h.services.generateSmartCleanupPlan = [c = cleanup](const DiskNodePtr& root) {
            return c->generateSmartCleanupPlan(root);
        };
        h.services.executeCleanup = [c = cleanup](const CleanupPlan& plan, bool dry,
                                                  const CheckedTrashMover& mover) {
            return c->executeCleanup(plan, dry, mover);
        };
        h.services.getAuditHistory = [c = cleanup] { return c->getAuditHistory(); };
        h.services.findDuplicates = [f = finder](const DiskNodePtr& root, std::int64_t min,
                                                 DuplicateResolutionRule rule) {
            return f->findDuplicates(root, min, rule);
        };
        h.services.scanInstalledApplications = [u = uninstaller] {
            return u->scanInstalledApplications();
        };
        h.services.uninstallApp = [u = uninstaller](const InstalledApp& app, bool related,
                                                    const CheckedTrashMover& mover) {
            u->uninstallApp(app, related, mover);
        };
        h.services.scanDeveloperStorage = [this] {
            std::vector<DeveloperStorageItem> left;
            for (const auto& item : developerItems) {
                if (fs::exists(fs::symlink_status(item.path))) {
                    left.push_back(item);
                }
            }
            return left;
        };
    }

    // A state over a completed scan of the home folder.
    std::unique_ptr<AppState> scanned() {
        auto state = h.make();
        state->startScan();
        h.settle();
        return state;
    }

    fs::path trashFiles() const { return h.env.dataHome / "Trash/files"; }
};

/// A file of `size` bytes of `fill` at `path`.
inline void writeFile(const fs::path& path, std::int64_t size, char fill) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(static_cast<std::size_t>(size), fill);
}

/// The node of the state's tree at `path`; null when there is none.
inline DiskNodePtr nodeAt(const AppState& state, const fs::path& path) {
    return state.scanTree().find(path.native());
}

/// The alert's message and title, or "(none)" when there is no alert.
inline std::string alertMessage(const AppState& state) {
    return state.userAlert() ? state.userAlert()->message : "(none)";
}
inline std::string alertTitle(const AppState& state) {
    return state.userAlert() ? state.userAlert()->title : "(none)";
}

} // namespace fernwick::test
