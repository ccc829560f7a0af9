#include "FernwickUI/Visualisations/KelvaneNestedTileView.h"

#include "FernwickUI/Kit/Painting.h"

#include <QPainter>

#include <utility>

namespace fernwick::ui {

// The tiles of one root laid out for one size, inset and theme; made and drawn on any thread.
class KelvaneNestedTileView::Scene final : public ViewScene {
public:
    Scene(const DiskNodePtr& root, const Rect& bounds, TreemapTheme theme)
        : m_layout(NestedTileLayout::compute(root, bounds)), m_theme(theme) {}

    const NestedTileLayout& layout() const { return m_layout; }

    void drawPlain(QPainter& painter, const QRectF& /*area*/) const override {
        NestedTilePainter::paint(painter, m_layout, m_theme);
    }
    int itemCount() const override { return static_cast<int>(m_layout.tiles().size()); }
    int itemAt(const QPointF& pos) const override { return m_layout.tileAt(pos.x(), pos.y()); }
    const DiskNodePtr& nodeOf(int item) const override { return tile(item).rect->node; }
    QRectF itemRect(int item) const override { return toQRect(tile(item).frame); }

private:
    const NestedTileLayout::Tile& tile(int item) const {
        return m_layout.tiles().at(static_cast<std::size_t>(item));
    }

    NestedTileLayout m_layout;
    TreemapTheme m_theme;
};

KelvaneNestedTileView::KelvaneNestedTileView(QWidget* parent) : VisualisationView(parent) {
    setMenuEntries(
        {MenuEntry::reveal, MenuEntry::trash, MenuEntry::copyPath, MenuEntry::drillDown});
}

void KelvaneNestedTileView::setTheme(TreemapTheme theme) {
    if (theme != m_theme) {
        m_theme = theme;
        relayout(false);
    }
}

void KelvaneNestedTileView::setBottomInset(double inset) {
    if (inset != m_bottomInset) {
        m_bottomInset = inset;
        relayout(false);
    }
}

const NestedTileLayout& KelvaneNestedTileView::layout() const {
    return shownLayout<Scene>();
}

const TreemapRect* KelvaneNestedTileView::hoveredTile() const {
    const int item = hoveredItem();
    return item >= 0 ? layout().tiles()[static_cast<std::size_t>(item)].rect : nullptr;
}

void KelvaneNestedTileView::relayout(bool newData) {
    // A folder of many thousand items takes a while to lay out: with a renderer, on its thread.
    presentMade([root = root(),
                 bounds = NestedTileLayout::layoutBounds(width(), height(), m_bottomInset),
                 theme = m_theme] { return std::make_shared<Scene>(root, bounds, theme); },
                newData);
}

void KelvaneNestedTileView::sceneShown(bool) {
    // The old tiles are gone: the hover stays as reported until the pointer moves again.
    clearHover();
    m_chain.clear();
}

void KelvaneNestedTileView::updateHover(const QPointF& pos) {
    if (isShownCurrent()) {
        const QPointF inScene = toScene(pos);
        layout().chainAt(inScene.x(), inScene.y(), m_probe);
    } else {
        m_probe.clear(); // tiles that may stand for what is gone are not hit
    }
    const int hovered = NestedTileLayout::hoverAfterMove(m_chain, m_probe, hoveredItem());
    std::swap(m_chain, m_probe);
    setHoveredItem(hovered);
}

void KelvaneNestedTileView::leaveEvent(QEvent* event) {
    m_chain.clear();
    VisualisationView::leaveEvent(event);
}

} // namespace fernwick::ui
