// Scans one folder with the application's scanner and prints what it found and what it cost:
//   fernwick-scan-bench [--checksum] ROOT [MAXDEPTH]   (MAXDEPTH defaults to 6, the app's depth)
// --checksum also prints a SHA-256 over the whole tree (each node's path below the root, size,
// allocated size, item count, kind and accessibility, in the tree's order), to show that a change
// to the scanner builds the same tree as before. The digest is taken by sha256sum, so that a
// timed run does not load the crypto library: loading it cost every run 5 to 8 ms. It also
// counts the nodes, a walk over the tree that a timed run leaves out (5 ms on /usr).
// Environment: FERNWICK_SCAN_WORKERS=N runs the walk on N threads instead of one per core.
#include "FernwickCore/Scanning/AsyncDiskScanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

long peakResidentKiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::int64_t countNodes(const fernwick::DiskNode& root) {
    std::int64_t count = 0;
    std::vector<const fernwick::DiskNode*> stack{&root};
    while (!stack.empty()) {
        const fernwick::DiskNode* node = stack.back();
        stack.pop_back();
        ++count;
        for (const auto& child : node->children) {
            stack.push_back(child.get());
        }
    }
    return count;
}

// Pre-order over the tree; every field is fed with its length or at a fixed width, so two
// different trees cannot give the same stream of bytes. The digest goes to standard output.
bool printTreeChecksum(const fernwick::DiskNode& root) {
    std::fflush(stdout);
    FILE* const digest = ::popen("sha256sum | cut -d' ' -f1", "w");
    if (digest == nullptr) {
        return false;
    }
    struct Item {
        const fernwick::DiskNode* node;
        std::string relative;
    };
    std::vector<Item> stack{{&root, std::string()}};
    while (!stack.empty()) {
        Item item = std::move(stack.back());
        stack.pop_back();
        const fernwick::DiskNode& node = *item.node;
        const std::int64_t fields[] = {static_cast<std::int64_t>(item.relative.size()),
                                       node.size,
                                       node.allocatedSize,
                                       node.itemCount,
                                       node.isDirectory() ? 1 : 0,
                                       node.isAccessible ? 1 : 0,
                                       static_cast<std::int64_t>(node.children.size())};
        std::fwrite(fields, sizeof fields, 1, digest);
        std::fwrite(item.relative.data(), 1, item.relative.size(), digest);
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) {
            stack.push_back({it->get(), item.relative + "/" + (*it)->name()});
        }
    }
    return ::pclose(digest) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool checksum = argc > 1 && std::strcmp(argv[1], "--checksum") == 0;
    if (checksum) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fernwick-scan-bench [--checksum] ROOT [MAXDEPTH]\n");
        return 2;
    }
    const int maxDepth = argc == 3 ? std::atoi(argv[2]) : 6;
    const long before = peakResidentKiB();
    fernwick::ScanProgress final;
    // Progress reports: how many, when the first came and the longest wait between two.
    std::int64_t reports = 0;
    double firstReport = -1;
    double lastReport = 0;
    double longestGap = 0;
    // FERNWICK_SCAN_WORKERS overrides the pool size, to see how the walk scales.
    fernwick::ScannerSeams seams;
    if (const char* workers = std::getenv("FERNWICK_SCAN_WORKERS")) {
        seams.workerCount = static_cast<unsigned>(std::atoi(workers));
    }
    fernwick::AsyncDiskScanner scanner({}, seams);
    // As the application scans: into a listing that notes the volume of each device met.
    const auto listing = fernwick::Listing::begin(fernwick::Listing::Kind::scan);
    const auto start = std::chrono::steady_clock::now();
    const fernwick::DiskNodePtr root = scanner.scan(
        argv[1], maxDepth,
        [&](const fernwick::ScanProgress& progress) {
            if (progress.isComplete) {
                final = progress;
                return;
            }
            // Reports may come from several workers at once.
            static std::mutex mutex;
            const std::lock_guard lock(mutex);
            const double at =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ++reports;
            firstReport = firstReport < 0 ? at : firstReport;
            longestGap = std::max(longestGap, at - lastReport);
            lastReport = at;
        },
        listing.get());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    longestGap = std::max(longestGap, seconds - lastReport);
    const long peak = peakResidentKiB();
    const struct mallinfo2 heap = ::mallinfo2();
    std::printf("malloc in use   %.1f MiB (mapped %.1f MiB, arena %.1f MiB)\n",
                static_cast<double>(heap.uordblks) / 1048576.0,
                static_cast<double>(heap.hblkhd) / 1048576.0,
                static_cast<double>(heap.arena) / 1048576.0);
    std::printf("items           %lld\n", static_cast<long long>(final.scannedFiles));
    std::printf("logical bytes   %lld\n", static_cast<long long>(root->size));
    std::printf("allocated bytes %lld\n", static_cast<long long>(root->allocatedSize));
    std::printf("errors          %lld\n", static_cast<long long>(final.errorCount));
    std::printf("seconds         %.3f\n", seconds);
    std::printf("progress        %lld reports, the first after %.3f s, longest wait %.3f s\n",
                static_cast<long long>(reports), firstReport, longestGap);
    std::printf("peak RSS        %.1f MiB\n", static_cast<double>(peak) / 1024.0);
    const auto perCount = [&](std::int64_t count) {
        return static_cast<double>(peak - before) * 1024.0 / static_cast<double>(count);
    };
    std::printf("bytes per item  %.0f (peak RSS growth over items)\n",
                perCount(std::max<std::int64_t>(final.scannedFiles, 1)));
    if (checksum) {
        const std::int64_t nodes = countNodes(*root);
        std::printf("nodes           %lld\n", static_cast<long long>(nodes));
        std::printf("bytes per node  %.0f (peak RSS growth over nodes)\n", perCount(nodes));
        std::printf("tree checksum   ");
        if (!printTreeChecksum(*root)) {
            std::fprintf(stderr, "fernwick-scan-bench: sha256sum could not be run\n");
            return 1;
        }
    }
    // The tree's teardown is not part of the scan: leave without it, as the other tools do.
    std::fflush(stdout);
    std::_Exit(0);
}
