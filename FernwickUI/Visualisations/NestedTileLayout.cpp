/*
 * Turns the nested rectangles from TreemapLayoutEngine into a flat, depth-first array of tiles.
 * Each tile is shifted by kPadding and carries its parent's index and the index where its subtree
 * ends. Those indices let chainAt find the tiles under a point, outermost first, skipping whole
 * subtrees that miss it without recursion, and tileAt keeps the innermost of that chain.
 * hoverAfterMove compares two such chains to pick the new hover. Leaves get their label flags and
 * font sizes worked out once, when the array is built.
 */
#include "FernwickUI/Visualisations/NestedTileLayout.h"

#include "FernwickCore/Scanning/TreemapLayoutEngine.h"

#include <algorithm>
#include <utility>

namespace fernwick::ui {

// Bounds start at 0,0, and flatten adds kPadding back to each tile. The height never drops below
// kMinimumLayoutHeight, however little the view leaves after padding and inset.
Rect NestedTileLayout::layoutBounds(double viewWidth, double viewHeight, double inset) {
    return {0, 0, viewWidth - 2 * kPadding,
            std::max(viewHeight - 2 * kPadding - inset, kMinimumLayoutHeight)};
}

NestedTileLayout NestedTileLayout::compute(const DiskNodePtr& root, const Rect& bounds) {
    return fromRects(root ? TreemapLayoutEngine::shared().generateLayout(
                                root, bounds, kMaximumVisualDepth, kMinimumTileSize)
                          : std::vector<TreemapRect>{});
}

NestedTileLayout NestedTileLayout::fromRects(std::vector<TreemapRect> rects) {
    NestedTileLayout layout;
    layout.flatten(std::move(rects));
    return layout;
}

void NestedTileLayout::flatten(std::vector<TreemapRect> rects) {
    // m_rects owns the rectangles, and each tile's rect points into it or into its children. It
    // must therefore stay untouched while the tiles are in use.
    m_rects = std::move(rects);
    m_tiles.clear();
    // Depth first without recursion: (rect, parent index) pairs, pushed in reverse so that
    // siblings come out in layout order.
    std::vector<std::pair<const TreemapRect*, int>> stack;
    for (auto it = m_rects.rbegin(); it != m_rects.rend(); ++it) {
        stack.emplace_back(&*it, -1);
    }
    while (!stack.empty()) {
        const auto [rect, parent] = stack.back();
        stack.pop_back();
        Tile tile;
        tile.rect = rect;
        tile.frame = {rect->rect.x + kPadding, rect->rect.y + kPadding, rect->rect.width,
                      rect->rect.height};
        tile.parent = parent;
        tile.isLeaf = rect->isLeaf;
        const double width = rect->rect.width;
        const double height = rect->rect.height;
        // A leaf shows its size only when it also shows its label. A branch tile shows a header
        // only when the engine gave it a header height.
        if (tile.isLeaf) {
            tile.showsLabel = showsLabel(width, height);
            tile.showsSize = tile.showsLabel && showsSize(width, height);
            tile.nameFontSize = nameFontSize(width);
            tile.sizeFontSize = sizeFontSize(width);
        } else {
            tile.showsHeader = rect->headerHeight > 0;
        }
        // Each tile is pushed before its children, so a parent's index is always lower than each
        // of its children's.
        const int index = static_cast<int>(m_tiles.size());
        m_tiles.push_back(tile);
        for (auto it = rect->children.rbegin(); it != rect->children.rend(); ++it) {
            stack.emplace_back(&*it, index);
        }
    }
    // A tile's subtree ends where the next tile outside it begins.
    for (int i = static_cast<int>(m_tiles.size()) - 1; i >= 0; --i) {
        // Walking backwards reaches each child before its parent, so a parent's end is final by
        // the time it is visited. Take roots A and B, with A's children C and D, at indices 0 to
        // 3: D ends at 3, C at 2, A at max(1, 2, 3) = 3 and B at 4.
        auto& tile = m_tiles[static_cast<std::size_t>(i)];
        if (tile.subtreeEnd < i + 1) {
            tile.subtreeEnd = i + 1;
        }
        if (tile.parent >= 0) {
            auto& parent = m_tiles[static_cast<std::size_t>(tile.parent)];
            parent.subtreeEnd = std::max(parent.subtreeEnd, tile.subtreeEnd);
        }
    }
}

void NestedTileLayout::chainAt(double x, double y, std::vector<int>& chain) const {
    chain.clear();
    const int count = static_cast<int>(m_tiles.size());
    int i = 0;
    while (i < count) {
        const auto& tile = m_tiles[static_cast<std::size_t>(i)];
        if (tile.frame.contains(x, y)) {
            chain.push_back(i);
            ++i; // look among the nested tiles
        } else {
            i = tile.subtreeEnd; // skip everything nested in it
        }
    }
}

int NestedTileLayout::tileAt(double x, double y) const {
    std::vector<int> chain;
    chainAt(x, y, chain);
    return chain.empty() ? -1 : chain.back();
}

int NestedTileLayout::hoverAfterMove(const std::vector<int>& before, const std::vector<int>& after,
                                     int current) {
    // Before [0, 1, 2] and after [0, 1, 4] share a prefix of 2, so the hover goes to 4. Equal
    // chains keep current, and a chain that only shrinks, as from [0, 1, 2] to [0, 1], gives -1.
    std::size_t common = 0;
    while (common < before.size() && common < after.size() && before[common] == after[common]) {
        ++common;
    }
    int hovered = current;
    if (common < before.size()) {
        hovered = -1; // the tiles left report their exit
    }
    if (common < after.size()) {
        hovered = after.back(); // the tiles entered report, the innermost last
    }
    return hovered;
}

double NestedTileLayout::nameFontSize(double width) {
    // Width / 13, held between 7 and 10.5 points. A tile 100 wide gives about 7.7, 50 wide gives 7
    // and 200 wide gives 10.5.
    return std::min(std::max(width / 13, 7.0), 10.5);
}

double NestedTileLayout::sizeFontSize(double width) {
    // Width / 15, held between 6.5 and 9.5. A tile 100 wide gives about 6.7 and 200 wide gives
    // 9.5.
    return std::min(std::max(width / 15, 6.5), 9.5);
}

} // namespace fernwick::ui
