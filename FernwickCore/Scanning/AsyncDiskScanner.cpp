/*
 * Runs one scan on the calling thread. It builds the root node from an lstat of the standardized
 * absolute path and hands it to a ScanWalk, which fills in the tree. It then sends one last
 * progress report. The scan's stop source is published under the mutex so that cancel() on another
 * thread can request a stop. A guard clears it on return, but only if no later scan has replaced
 * it.
 */
#include "FernwickCore/Scanning/AsyncDiskScanner.h"

#include "FernwickCore/Platform/PathUtils.h"
#include "FernwickCore/Scanning/ScanWalk.h"

#include <sys/resource.h>
#include <sys/stat.h>

namespace fernwick {
namespace {

constexpr const char* kCompleted = "Scan Completed";

// Each folder whose sub-folders are still waiting keeps its descriptor open; allow as many as
// the hard limit permits, once per process.
void raiseDescriptorLimit() {
    // A function-local static runs its initializer once, even when several scans start at the same
    // moment. A failing setrlimit is ignored, and the scan goes on with the current limit.
    static const bool raised = [] {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        return true;
    }();
    (void)raised;
}

} // namespace

AsyncDiskScanner::AsyncDiskScanner(std::function<ProtectedPrefixesSnapshot()> snapshotProvider,
                                   ScannerSeams seams)
    : m_snapshotProvider(std::move(snapshotProvider)), m_seams(std::move(seams)) {}

AsyncDiskScanner::~AsyncDiskScanner() = default;

void AsyncDiskScanner::cancel() {
    std::lock_guard lock(m_mutex);
    if (m_current) {
        m_current->request_stop();
    }
}

DiskNodePtr AsyncDiskScanner::scan(const std::filesystem::path& rootURL, int maxDepth,
                                   const std::function<void(const ScanProgress&)>& onProgress,
                                   Listing* listing) {
    auto source = std::make_shared<std::stop_source>();
    {
        std::lock_guard lock(m_mutex);
        m_current = source;
    }
    // The guard runs on every return path. Comparing with `source` keeps a stop source published
    // by a scan started later on another thread.
    struct SourceReset {
        AsyncDiskScanner& scanner;
        const std::shared_ptr<std::stop_source>& source;
        ~SourceReset() {
            std::lock_guard lock(scanner.m_mutex);
            if (scanner.m_current == source) {
                scanner.m_current.reset();
            }
        }
    } reset{*this, source};
    raiseDescriptorLimit();

    std::error_code ignored;
    const std::filesystem::path absolute =
        rootURL.is_absolute() ? rootURL : std::filesystem::absolute(rootURL, ignored);
    const std::string rootPath = paths::standardize(absolute.empty() ? rootURL : absolute);

    ProtectedPrefixesSnapshot snapshot;
    if (m_snapshotProvider) {
        snapshot = m_snapshotProvider();
    } else {
        snapshot.system = ProtectedPathRegistry::defaultSystemPrefixes();
    }

    const TimePoint started = std::chrono::system_clock::now();
    struct stat info {};
    const bool statted = ::lstat(rootPath.c_str(), &info) == 0;
    DiskNode::Fields fields;
    fields.id = Uuid::random();
    fields.url = rootPath;
    const std::string last = paths::lastComponent(rootPath);
    // The root "/" has an empty last component, so it is named "/".
    fields.name = last.empty() ? std::string("/") : last;
    // A folder holds what its files and links hold (as every folder of the walk): its own entry
    // adds nothing.
    const bool ownSize = statted && !S_ISDIR(info.st_mode);
    fields.size = ownSize ? static_cast<std::int64_t>(info.st_size) : 0;
    // st_blocks counts 512-byte units, so 8 blocks gives 4096 bytes.
    fields.allocatedSize = ownSize ? static_cast<std::int64_t>(info.st_blocks) * 512 : 0;
    fields.isDirectory = true;
    fields.category = StorageCategory::systemData;
    fields.riskLevel = RiskLevel::low;
    fields.confidence = 1.0;
    // When lstat failed, the date falls back to the scan's start time, and the inode and device
    // fall back to 0.
    fields.modifiedDate = statted ? modificationTime(info) : started;
    fields.inode = statted ? info.st_ino : 0;
    fields.deviceID = statted ? info.st_dev : 0;
    fields.sourceVolume = rootPath;
    DiskNodePtr root = DiskNode::make(std::move(fields));

    detail::ScanWalk walk(maxDepth, onProgress, m_seams, std::move(snapshot), source->get_token(),
                          listing);
    detail::ScanWalk::Totals totals;
    // When run answers false, the root is returned as the walk left it, with no final report.
    if (!walk.run(*root, rootPath, totals)) {
        return root;
    }
    // The walk sums the tree as its folders complete, unless it stopped early.
    if (!totals.summed) {
        root->recalculateTotalSize();
    }
    if (onProgress) {
        onProgress(ScanProgress{root->size, root->allocatedSize, totals.files, totals.inaccessible,
                                kCompleted, true, totals.errors});
    }
    return root;
}

} // namespace fernwick
