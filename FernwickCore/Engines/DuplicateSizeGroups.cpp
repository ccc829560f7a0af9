/*
 * Runs the first three phases of a search: a walk of the tree into a flat candidate list in tree
 * order, groups of candidates of one size, then the removal of extra hard links from each group.
 * The surviving groups become either whole-group jobs or entries of m_toPartialHash. Each phase
 * reads what the one before it left (m_candidates, then m_sizeGroups), so they must run in this
 * order. Groups hold indices into m_candidates, so that vector must not be reordered afterwards.
 */
#include "FernwickCore/Engines/DuplicateSearch.h"

#include <set>
#include <thread>

namespace fernwick::duplicates {

// hardware_concurrency may report 0, so the max keeps at least one worker when workerCount is not
// positive.
DuplicateSearch::DuplicateSearch(const DuplicateFinderEngine::Options& options,
                                 std::stop_token cancel, Listing* listing)
    : m_options(options), m_reader(options.read, listing), m_cancel(std::move(cancel)),
      m_workers(options.workerCount > 0 ? options.workerCount
                                        : std::max(1U, std::thread::hardware_concurrency())) {}

bool DuplicateSearch::collectCandidates(const DiskNode& root, std::int64_t minFileSize) {
    // The tree's item count bounds the candidates: one allocation instead of a chain of
    // copies.
    m_candidates.reserve(
        static_cast<std::size_t>(std::clamp<std::int64_t>(root.itemCount, 1, 1 << 26)));
    // Each entry: a node and the number of the folder holding it.
    std::vector<std::pair<const DiskNode*, std::uint32_t>> stack{{&root, kNoFolder}};
    // Children are pushed in reverse so that they pop in their own order: children A, B, C are
    // pushed as C, B, A, and A pops next, which gives the root, then its descendants depth first.
    while (!stack.empty()) {
        const auto [node, folder] = stack.back();
        stack.pop_back();
        if (!node->isDirectory() && !node->isPackage() && node->size >= minFileSize) {
            m_candidates.push_back(Candidate{node,
                                             node->size,
                                             node->inode,
                                             node->deviceID,
                                             folder,
                                             {},
                                             std::nullopt,
                                             std::nullopt});
        }
        const auto& children = node->children.get();
        if (children.empty()) {
            continue;
        }
        // Only nodes with children get a folder number, in the order they are popped; a childless
        // folder uses none.
        const auto number = m_folderCount++;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            stack.emplace_back(child->get(), number);
        }
    }
    // Cancellation is looked at only once, after the whole walk.
    return !stopped();
}

bool DuplicateSearch::groupBySize() {
    std::vector<std::pair<std::int64_t, std::size_t>> bySize;
    bySize.reserve(m_candidates.size());
    for (std::size_t i = 0; i < m_candidates.size(); ++i) {
        bySize.emplace_back(m_candidates[i].size, i);
    }
    // Sorting (size, index) pairs keeps the indices of one size ascending, so each group's members
    // stay in tree order.
    std::sort(bySize.begin(), bySize.end());
    for (std::size_t start = 0, end = 0; start < bySize.size(); start = end) {
        for (end = start + 1; end < bySize.size() && bySize[end].first == bySize[start].first;
             ++end) {
        }
        if (end - start >= 2) {
            auto& group = m_sizeGroups.emplace_back();
            for (std::size_t k = start; k < end; ++k) {
                group.push_back(bySize[k].second);
            }
        }
    }
    // With sizes 10, 5, 10, 5, 7 for candidates 0 to 4, the groups come out as {1,3} then {0,2};
    // this sort puts {0,2} first, since candidate 0 precedes candidate 1.
    std::sort(m_sizeGroups.begin(), m_sizeGroups.end(),
              [](const auto& a, const auto& b) { return a.front() < b.front(); });
    return !stopped();
}

bool DuplicateSearch::collapseHardLinks() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seenMany;
    m_wholeGroup.assign(m_sizeGroups.size(), false);
    for (std::size_t g = 0; g < m_sizeGroups.size(); ++g) {
        auto& group = m_sizeGroups[g];
        if (stopped()) {
            return false;
        }
        // Most groups are small: a short list beats a tree there.
        const bool small = group.size() <= 64;
        seen.clear();
        seenMany.clear();
        // Members are visited in tree order, so the first link of each device and inode pair
        // survives; inode 0 is never dropped as a link.
        std::erase_if(group, [&](std::size_t i) {
            const Candidate& file = m_candidates[i];
            if (file.inode == 0) {
                return false;
            }
            const std::pair<std::uint64_t, std::uint64_t> identity{file.deviceID, file.inode};
            if (!small) {
                return !seenMany.insert(identity).second;
            }
            if (std::find(seen.begin(), seen.end(), identity) != seen.end()) {
                return true;
            }
            seen.push_back(identity);
            return false;
        });
        // A group left with one file keeps its slot, so that m_wholeGroup stays indexed like
        // m_sizeGroups, but it is neither a whole-group job nor hashed.
        if (group.size() < 2) {
            continue;
        }
        // Four files of 100,000 bytes become one whole-group job; forty such files, or files of
        // 65,536 bytes or fewer, go to the first-pass list.
        if (m_candidates[group.front()].size > kWholeReadLimit && group.size() <= kMaxSideBySide) {
            m_wholeGroup[g] = true;
        } else {
            m_toPartialHash.insert(m_toPartialHash.end(), group.begin(), group.end());
        }
    }
    return true;
}

} // namespace fernwick::duplicates
