/*
 * Runs disk scans and the treemap navigation and search built on the scanned tree. startScan bumps
 * m_scanGeneration and queues the scan onto the m_longWork pool; the closure the worker returns
 * calls finishScan. Any progress report or result whose generation no longer matches is dropped. A
 * finished scan goes through publishScanResults, which derives the cleanup plan, large files and
 * category breakdown on a worker from a view of the tree, and applies them only if the tree
 * generation is unchanged. The navigation methods keep m_currentTreemapRoot, m_treemapBreadcrumbs
 * and the selection in step, then lay out again; drilling into a folder with no listed children
 * first grafts a rescan of it into the tree.
 */
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/State/TreeSearch.h"

#include "FernwickCore/Scanning/AsyncDiskScanner.h"

#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace fernwick::ui {

// Filled on the worker and read by finishScan. A non-null root means success; without one,
// `cancelled` leads to the idle state and otherwise `error` (a generic message when empty) to the
// error state. `seconds` covers the whole attempt.
struct AppState::ScanOutcome {
    DiskNodePtr root;
    std::shared_ptr<Listing> listing;
    bool cancelled = false;
    std::string error;
    double seconds = 0;
};

namespace {

// Bytes per category display name over the non-directory nodes at and below `root`.
std::map<std::string, std::int64_t> categoryBreakdown(const DiskNodePtr& root) {
    std::map<std::string, std::int64_t> breakdown;
    if (!root) {
        return breakdown;
    }
    // Explicit stack instead of recursion; visiting order does not matter because only sums are
    // kept. Directories are walked for their children but add nothing themselves.
    std::vector<const DiskNode*> stack{root.get()};
    while (!stack.empty()) {
        const DiskNode* node = stack.back();
        stack.pop_back();
        if (!node->isDirectory()) {
            auto& sum = breakdown[std::string(displayName(node->category))];
            // saturatingAdd keeps a category total from overflowing on huge trees.
            sum = saturatingAdd(sum, node->size);
        }
        for (const auto& child : node->children) {
            stack.push_back(child.get());
        }
    }
    return breakdown;
}

} // namespace

void AppState::startScan(const std::optional<std::filesystem::path>& targetURL) {
    // With no target given, the scan starts at the services' home folder.
    const std::filesystem::path target = targetURL.value_or(m_services.home);
    // A superseded scan is stopped too: nothing it finds could be published any more.
    if (m_scanner) {
        m_scanner->cancel();
    }
    // Every closure below captures this value, and cancelScan also increments the counter, so any
    // later check against m_scanGeneration drops this scan's work.
    const std::uint64_t generation = ++m_scanGeneration;
    std::shared_ptr<DiskScanning> scanner = m_services.makeScanner();
    // The older scanner is still held by its own closures; only the newest one is reachable here
    // for the next cancel.
    m_scanner = scanner;
    setScanState(ScanState::scanning(kPreparingScanText, 0, 0));

    queue([this, scanner, target, generation] {
        // Catches a cancelScan or a newer startScan that ran between queueing and this call.
        if (generation != m_scanGeneration) {
            return; // cancelled or replaced before it began
        }
        runOnPool(
            m_longWork,
            [this, scanner, target, generation, lifeline = m_lifeline]() -> std::function<void()> {
                // Shared so the outcome can outlive this lambda and be handed to the finishing
                // closure.
                auto outcome = std::make_shared<ScanOutcome>();
                const auto started = std::chrono::steady_clock::now();
                // One queued call per report; a report of an older scan is dropped on arrival.
                auto onProgress = [this, generation, lifeline](const ScanProgress& progress) {
                    // Each report is posted through the captured lifeline, and the generation is
                    // checked again when it arrives.
                    lifeline->post([this, generation, progress] {
                        if (generation == m_scanGeneration) {
                            setScanState(ScanState::scanning(progress.currentPath,
                                                             progress.scannedBytes,
                                                             progress.scannedFiles));
                        }
                    });
                };
                try {
                    // The listing is begun before the scan and given to the scanner, so it travels
                    // with the root into publishScanResults and setRootNode.
                    outcome->listing = Listing::begin(Listing::Kind::scan);
                    scanner->listInto(outcome->listing);
                    // Throws ScanCancelled when the scanner is cancelled; any other std::exception
                    // becomes the outcome's error text.
                    outcome->root = scanner->scan(target, kScanDepth, onProgress);
                } catch (const ScanCancelled&) {
                    outcome->cancelled = true;
                } catch (const std::exception& error) {
                    outcome->error = error.what();
                }
                // Measured even after a failure, although it is printed only for a scan that
                // produced a root.
                outcome->seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
                        .count();
                return [this, generation, outcome] { finishScan(generation, outcome); };
            });
    });
}

void AppState::finishScan(std::uint64_t generation, const std::shared_ptr<ScanOutcome>& outcome) {
    // The timing line is written before the generation check, so a superseded scan that still
    // finished also reports its time.
    if (outcome->root) {
        const std::string line = scanFinishedLine(outcome->seconds) + "\n";
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }
    if (generation != m_scanGeneration) {
        return; // cancelled or superseded: nothing of it reaches the state
    }
    if (outcome->root) {
        publishScanResults(outcome->root, outcome->listing);
    } else if (outcome->cancelled) {
        setScanState(ScanState::idle());
    } else {
        setScanState(
            ScanState::error(outcome->error.empty() ? "The scan failed." : outcome->error));
    }
}

void AppState::publishScanResults(const DiskNodePtr& root, std::shared_ptr<const Listing> listing) {
    setRootNode(root, std::move(listing));
    setCurrentTreemapRoot(root);
    setTreemapBreadcrumbs({root});
    setSelectedNodeForInspection(root);
    setScanState(ScanState::completed());

    // The worker works from these copies and the pre-converted threshold rather than reading
    // m_services or the threshold setting itself.
    auto generatePlan = m_services.generateSmartCleanupPlan;
    auto findLarge = m_services.findLargeFiles;
    const std::int64_t threshold = bytes(m_selectedLargeFileThreshold);
    // The request's generation is compared with m_tree.generation() when the results come back.
    const LargeFilesRequest request = newLargeFilesRequest();
    runOnPool(m_longWork,
              [this, view = m_tree.view(), request, generatePlan, findLarge,
               threshold]() mutable -> std::function<void()> {
                  const DiskNodePtr& tree = view.root();
                  // An unset service yields an empty plan or an empty large-file list instead of a
                  // failure.
                  CleanupPlan plan = generatePlan ? generatePlan(tree) : CleanupPlan{};
                  std::vector<DiskNodePtr> large =
                      findLarge ? findLarge(tree, threshold) : std::vector<DiskNodePtr>{};
                  std::map<std::string, std::int64_t> breakdown = categoryBreakdown(tree);
                  view = {}; // read: changes may work in place again
                  return [this, request, plan = std::move(plan), large = std::move(large),
                          breakdown = std::move(breakdown)]() mutable {
                      // Results for a tree that a newer scan has replaced are dropped.
                      if (m_tree.generation() == request.generation) {
                          setCleanupPlan(std::move(plan));
                          acceptLargeFiles(request, std::move(large));
                          // Laid out only after the derived results are set, and only for the
                          // current tree.
                          computeTreemapLayout(kLayoutBounds);
                          recordSnapshot(std::move(breakdown));
                      }
                  };
              });
}

void AppState::recordSnapshot(std::map<std::string, std::int64_t> breakdown) {
    // Before the monitor's first sample the disk figures are still zero: take them directly.
    const bool haveSample = m_hasMetricsSample;
    const SystemMetrics latest = m_systemMetrics;
    auto sample = m_services.sampleMetrics;
    auto record = m_services.recordSnapshot;
    runOnPool(m_longWork,
              [haveSample, latest, sample, record,
               breakdown = std::move(breakdown)]() -> std::function<void()> {
                  // With no monitor sample yet and a sampler available, the disk figures are
                  // sampled on the worker; otherwise the copied latest values are used, which are
                  // still zero if neither exists.
                  const SystemMetrics metrics = haveSample || !sample ? latest : sample();
                  if (record) {
                      record(metrics.diskUsedBytes, metrics.diskFreeBytes, breakdown);
                  }
                  // An empty function: nothing has to run after the snapshot is recorded.
                  return {};
              });
}

void AppState::cancelScan() {
    // Bumping first makes finishScan and any queued progress report of the running scan drop their
    // results.
    ++m_scanGeneration;
    if (auto scanner = m_scanner) {
        queue([scanner] { scanner->cancel(); });
    }
    // The state goes idle at once, without waiting for the scanner to notice the cancel.
    setScanState(ScanState::idle());
}

void AppState::computeTreemapLayout(Rect bounds) {
    // Without a drilled-into root, the tree's root is laid out; with no tree at all, nothing is
    // laid out.
    const DiskNodePtr& node = m_currentTreemapRoot ? m_currentTreemapRoot : m_tree.root();
    if (!node) {
        return;
    }
    ++m_layoutRequest; // a layout still running on a worker is older than this one
    setTreemapRectangles(TreemapLayoutEngine::shared().layout(node, bounds, 2, 6));
}

std::map<std::string, std::int64_t> AppState::getCategorySizeBreakdown() const {
    return categoryBreakdown(m_tree.root());
}

void AppState::navigateBack() {
    // The first crumb is never popped; for example [root, A, B] becomes [root, A] and A is shown.
    if (m_treemapBreadcrumbs.size() < 2) {
        return;
    }
    auto trail = m_treemapBreadcrumbs;
    trail.pop_back();
    setTreemapBreadcrumbs(trail);
    const DiskNodePtr target = trail.empty() ? m_tree.root() : trail.back();
    setCurrentTreemapRoot(target);
    setSelectedNodeForInspection(target);
    computeTreemapLayout(kLayoutBounds);
}

std::vector<DiskNodePtr> AppState::trailTo(const DiskNodePtr& node) const {
    const DiskNodePtr& shown = m_currentTreemapRoot;
    // A direct child of the shown folder is appended to the trail; any other node gets its full
    // path from the tree, and only if that path is empty is it appended anyway.
    if (!shown ||
        std::find(shown->children.begin(), shown->children.end(), node) == shown->children.end()) {
        // Appended, a folder found elsewhere would take a false place: its crumbs and Back
        // would lead to folders that do not hold it.
        std::vector<DiskNodePtr> path = m_tree.pathTo(node);
        if (!path.empty()) {
            return path;
        }
    }
    auto trail = m_treemapBreadcrumbs;
    trail.push_back(node);
    return trail;
}

void AppState::showNode(const DiskNodePtr& node) {
    std::vector<DiskNodePtr> trail = trailTo(node);
    // The tree's own node, where one held from before a change stands for it.
    const DiskNodePtr shown = trail.back();
    setCurrentTreemapRoot(shown);
    setTreemapBreadcrumbs(std::move(trail));
    setSelectedNodeForInspection(shown);
    computeTreemapLayout(kLayoutBounds);
}

void AppState::drillDownIntoNode(const DiskNodePtr& node) {
    if (!node) {
        return;
    }
    // A file cannot be drilled into; it is only selected.
    if (!node->isDirectory()) {
        setSelectedNodeForInspection(node);
        return;
    }
    // A folder with no listed children is scanned on its own first; showNode then runs when the
    // rescan's result arrives.
    if (node->children.empty()) {
        queue([this, node] { scanSubfolderAndDrillDown(node); });
        return;
    }
    showNode(node);
}

void AppState::scanSubfolderAndDrillDown(const DiskNodePtr& node) {
    std::shared_ptr<DiskScanning> scanner = m_services.makeScanner();
    // Expired entries are pruned before the new scanner is added; the worker closure below keeps
    // the scanner alive while it runs.
    std::erase_if(m_rescans, [](const auto& rescan) { return rescan.expired(); });
    m_rescans.push_back(scanner);
    // Captured so the graft is skipped if a new scan replaces the tree before the rescan ends.
    const std::uint64_t generation = m_tree.generation();
    const std::filesystem::path url = node->url();
    runOnPool(m_longWork, [this, scanner, node, generation, url]() -> std::function<void()> {
        DiskNodePtr found;
        const std::shared_ptr<Listing> listing = Listing::begin(Listing::Kind::scan);
        try {
            scanner->listInto(listing);
            found = scanner->scan(url, kRescanDepth, {});
        } catch (const std::exception&) {
            // Any failure, cancellation included, leaves only the selection to update.
            found = nullptr;
        }
        return [this, node, generation, found, listing] {
            // A newer scan replaced the tree meanwhile: the user is elsewhere now.
            if (m_tree.generation() != generation) {
                return;
            }
            if (!found) {
                // current() maps the possibly stale node to the tree's node for it.
                setSelectedNodeForInspection(m_tree.current(node));
                return;
            }
            // The graft puts the rescanned children under the tree's own node; showNode falls back
            // to current(node) when the change names no node.
            const ScanTree::Change change = m_tree.graft(node, *found, listing);
            finishTreeChange(change, false);
            showNode(change.node ? change.node : m_tree.current(node)); // lays out
        };
    });
}

void AppState::navigateBreadcrumb(int index) {
    // An index outside the trail is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= m_treemapBreadcrumbs.size()) {
        return;
    }
    const DiskNodePtr target = m_treemapBreadcrumbs[static_cast<std::size_t>(index)];
    setCurrentTreemapRoot(target);
    // Keeps crumbs 0 through index; for example index 1 of [root, A, B] leaves [root, A] and shows
    // A.
    setTreemapBreadcrumbs(std::vector<DiskNodePtr>(m_treemapBreadcrumbs.begin(),
                                                   m_treemapBreadcrumbs.begin() + index + 1));
    setSelectedNodeForInspection(target);
    computeTreemapLayout(kLayoutBounds);
}

std::vector<DiskNodePtr> AppState::searchMatchingNodes(const std::string& query) const {
    std::vector<DiskNodePtr> matches;
    const QString needle = QString::fromStdString(query).trimmed();
    // A query of only whitespace trims to empty and finds nothing.
    if (needle.isEmpty() || !m_tree.root()) {
        return matches;
    }
    // Pre-order: the root, then each child followed by its own descendants.
    std::vector<DiskNodePtr> stack{m_tree.root()};
    // The walk stops as soon as kSearchLimit matches are found.
    while (!stack.empty() && matches.size() < static_cast<std::size_t>(kSearchLimit)) {
        DiskNodePtr node = std::move(stack.back());
        stack.pop_back();
        if (QString::fromStdString(node->name()).contains(needle, Qt::CaseInsensitive) ||
            QString::fromStdString(node->path()).contains(needle, Qt::CaseInsensitive)) {
            matches.push_back(node);
        }
        // Children are pushed in reverse so the first child is popped first; children [a, b] are
        // pushed b, a and a is visited next.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back(*child);
        }
    }
    return matches;
}

void AppState::searchAsync(const std::string& query,
                           std::function<void(std::vector<DiskNodePtr>)> done) {
    // m_searchGeneration is shared with the worker, so a newer search can stop this one early
    // through the predicate below.
    const std::uint64_t generation = ++*m_searchGeneration;
    const std::uint64_t treeGeneration = m_tree.generation();
    runOnPool(
        m_longWork,
        [this, view = m_tree.view(), query, generation, treeGeneration, done = std::move(done),
         latest = m_searchGeneration]() mutable -> std::function<void()> {
            auto found = searchTree(view.root(), query, static_cast<std::size_t>(kSearchLimit),
                                    [&] { return latest->load() != generation; });
            view = {}; // read: changes may work in place again
            return [this, generation, treeGeneration, done, found = std::move(found)]() mutable {
                // Results are delivered only if no newer search has started and the tree is still
                // the one searched; currentNodes then maps the matches onto that tree.
                if (m_searchGeneration->load() == generation &&
                    m_tree.generation() == treeGeneration && done) {
                    done(currentNodes(std::move(found)));
                }
            };
        });
}

} // namespace fernwick::ui
