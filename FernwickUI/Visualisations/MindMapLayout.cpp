/*
 * Places the mind map for one view width. compute sizes the root card from the measured text and
 * picks one card width for all branches. It then stacks up to kMaximumBranches rows of connector
 * and card beside the root and records the content size, and branchAt hit-tests the finished
 * cards.
 */
#include "FernwickUI/Visualisations/MindMapLayout.h"

#include "FernwickUI/Visualisations/SizeOrdering.h"

#include <algorithm>

namespace fernwick::ui {

MindMapLayout MindMapLayout::compute(const DiskNodePtr& root, double viewWidth,
                                     double rootTextWidth) {
    MindMapLayout layout;
    if (!root) {
        return layout;
    }
    auto kids = childrenBySize(*root);
    if (kids.size() > kMaximumBranches) {
        kids.resize(kMaximumBranches);
    }
    // Take a root text 100 wide: the root card is 128 wide and fixed is 40 + 128 + 40 + 20 + 12 =
    // 240. A 600-wide view then gives cards of clamp(360, 200, 300) = 300 and a map 500 wide,
    // placed at left = max(20, 50) = 50.
    const double rootWidth = std::max(kBadgeSize, rootTextWidth) + 2 * kRootPadding;
    const double rootHeight =
        2 * kRootPadding + kBadgeSize + kRootNameLine + kRootSizeLine + 2 * kRootSpacing;
    const double fixed = 2 * kPadding + rootWidth + kColumnGap + kConnectorWidth + kConnectorGap;
    const double cardWidth = std::clamp(viewWidth - fixed, kMinimumCardWidth, kMaximumCardWidth);
    // Gives the map width without padding for a given card width. With no children the gap,
    // connector and connector gap are dropped too, leaving just the root card.
    const auto widthWith = [&](double cards) {
        return fixed - 2 * kPadding +
               (kids.empty() ? -kColumnGap - kConnectorWidth - kConnectorGap : cards);
    };
    const double mapWidth = widthWith(cardWidth);
    const auto rows = static_cast<double>(kids.size());
    // Ten rows make 10 × 42 + 9 × 12 = 528.
    const double columnHeight = kids.empty() ? 0 : rows * kCardHeight + (rows - 1) * kRowSpacing;
    const double mapHeight = std::max(rootHeight, columnHeight);

    const double left = std::max(kPadding, (viewWidth - mapWidth) / 2);
    const double top = kPadding;
    layout.m_rootCard = {left, top + (mapHeight - rootHeight) / 2, rootWidth, rootHeight};
    const double columnLeft = left + rootWidth + kColumnGap;
    double rowTop = top + (mapHeight - columnHeight) / 2;
    for (const auto& kid : kids) {
        Branch branch;
        branch.node = kid;
        branch.connector = {columnLeft, rowTop + (kCardHeight - kConnectorHeight) / 2,
                            kConnectorWidth, kConnectorHeight};
        branch.card = {columnLeft + kConnectorWidth + kConnectorGap, rowTop, cardWidth,
                       kCardHeight};
        layout.m_branches.push_back(branch);
        rowTop += kCardHeight + kRowSpacing;
    }
    // Never taken from the view's width: a bar the scroll area shows beside the map leaves the
    // view narrower, and the map then lays itself out narrower, not wider than the view.
    layout.m_contentWidth = widthWith(kMinimumCardWidth) + 2 * kPadding;
    layout.m_contentHeight = mapHeight + 2 * kPadding;
    return layout;
}

int MindMapLayout::branchAt(double x, double y) const {
    // The first card containing the point wins. The cards sit in separate rows 12 apart, so at
    // most one contains it.
    for (std::size_t i = 0; i < m_branches.size(); ++i) {
        if (m_branches[i].card.contains(x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace fernwick::ui
