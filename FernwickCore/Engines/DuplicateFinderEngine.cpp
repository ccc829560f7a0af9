/*
 * Maps resolution rules to their display text and back, and computes a cluster's recoverable size.
 * It also runs a duplicate search: findDuplicates opens a Listing before any file is read, then
 * chains the DuplicateSearch phases, and any phase that sees cancellation stops the chain. The
 * clusters come back largest recoverable size first, each holding the same listing.
 */
#include "FernwickCore/Engines/DuplicateFinderEngine.h"

#include "FernwickCore/Engines/DuplicateSearch.h"
#include "FernwickCore/Platform/ByteCountFormatter.h"

#include <algorithm>

namespace fernwick {
namespace {

constexpr std::array<DuplicateResolutionRule, 3> kAllRules = {DuplicateResolutionRule::keepOldest,
                                                              DuplicateResolutionRule::keepNewest,
                                                              DuplicateResolutionRule::unselectAll};

} // namespace

const std::array<DuplicateResolutionRule, 3>& allDuplicateResolutionRules() {
    return kAllRules;
}

std::string_view displayName(DuplicateResolutionRule rule) {
    switch (rule) {
    case DuplicateResolutionRule::keepOldest:
        return "Keep Oldest (Original)";
    case DuplicateResolutionRule::keepNewest:
        return "Keep Newest";
    case DuplicateResolutionRule::unselectAll:
        return "Review Manually (Select None)";
    }
    // Reached only for a value outside the enumerators; returns an empty view.
    return {};
}

std::optional<DuplicateResolutionRule> duplicateResolutionRuleFromName(std::string_view text) {
    // Linear search over three rules comparing exact text; no match gives nullopt.
    for (DuplicateResolutionRule rule : kAllRules) {
        if (displayName(rule) == text) {
            return rule;
        }
    }
    return std::nullopt;
}

std::int64_t DuplicateCluster::recoverableSize() const {
    const auto selected = std::count_if(items.begin(), items.end(), [](const auto& item) {
        return item.isSelectedForCleanup && !item.isHardlink;
    });
    std::int64_t out = 0;
    // Three selected items of 1 GiB give 3 GiB; a product past the int64 range saturates to
    // INT64_MAX instead of wrapping.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(selected), fileSize, &out)) {
        return INT64_MAX;
    }
    return out;
}

std::string DuplicateCluster::formattedFileSize() const {
    return formatByteCount(fileSize);
}

std::string DuplicateCluster::formattedRecoverableSize() const {
    return formatByteCount(recoverableSize());
}

DuplicateFinderEngine::DuplicateFinderEngine(Options options) : m_options(std::move(options)) {}

std::shared_ptr<DuplicateFinderEngine> DuplicateFinderEngine::shared() {
    // A function-local static is built once, with default options, even when first called from
    // several threads.
    static const auto instance = std::make_shared<DuplicateFinderEngine>();
    return instance;
}

std::vector<DuplicateCluster>
DuplicateFinderEngine::findDuplicates(const DiskNodePtr& root, std::int64_t minFileSize,
                                      DuplicateResolutionRule autoSelectionRule,
                                      std::stop_token cancel) const {
    // A null root yields no clusters and opens no listing.
    if (!root) {
        return {};
    }
    // Before any file is read: a file written after this is told by its change time.
    const std::shared_ptr<Listing> listing = Listing::begin(Listing::Kind::duplicateSearch);
    duplicates::DuplicateSearch search(m_options, std::move(cancel), listing.get());
    // Each phase returns false when it saw the cancellation.
    const bool finished = search.collectCandidates(*root, minFileSize) && search.groupBySize() &&
                          search.collapseHardLinks() && search.firstPass(autoSelectionRule) &&
                          search.secondPass() && search.buildClusters(autoSelectionRule);
    // A cancelled search returns nothing, never a partial result.
    if (!finished) {
        return {};
    }
    std::vector<DuplicateCluster> clusters = search.largestRecoverableFirst();
    for (auto& cluster : clusters) {
        // Every cluster shares this one listing, which holds the identity of each item.
        cluster.listing = listing;
    }
    return clusters;
}

} // namespace fernwick
