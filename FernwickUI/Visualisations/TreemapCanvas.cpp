/*
 * Combines the nested tile view with an inspector bar along its bottom and, while no node is
 * inspected, a small idle handle in its place. The tile view reports the hovered tile through a
 * signal, and AppState reports the selected node and the theme; each change ends in
 * updateInspector, which picks the hovered node over the selected one, sets the tiles' bottom
 * inset and shows either the bar or the handle. placeInspector then lays out both at the bottom
 * edge, on every resize and every inspector update.
 */
#include "FernwickUI/Visualisations/TreemapCanvas.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Visualisations/InspectorBar.h"
#include "FernwickUI/Visualisations/KelvaneNestedTileView.h"
#include "FernwickUI/Visualisations/VisualModes.h"

namespace fernwick::ui {

namespace {
// Bottom inset given to the tiles: room for the inspector bar while it shows, and the idle offset
// otherwise.
constexpr double kInspectorOffset = 56;
constexpr double kIdleOffset = 14;
} // namespace

TreemapCanvas::TreemapCanvas(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_tileView(new KelvaneNestedTileView(this)),
      m_inspector(new InspectorBar(this)),
      m_idleHandle(makeRoundedBar(QSize(34, 4), whiteAt(0.18), 2, this)) {
    // Hidden until a node is inspected; placeInspector skips laying it out while it stays hidden.
    m_inspector->hide();
    passRequests(m_tileView, m_state);
    connect(m_tileView, &KelvaneNestedTileView::hoveredNodeChanged, this,
            &TreemapCanvas::setHoveredNode);
    connect(m_inspector, &InspectorBar::revealRequested, this,
            [this](const DiskNodePtr& node) { m_state.revealInFinder(node->url()); });
    connect(m_inspector, &InspectorBar::trashRequested, this,
            [this](const DiskNodePtr& node) { m_state.trashNode(node); });
    connect(m_inspector, &InspectorBar::drillDownRequested, this,
            [this](const DiskNodePtr& node) { m_state.drillDownIntoNode(node); });
    connect(&m_state, &AppState::selectedNodeForInspectionChanged, this,
            &TreemapCanvas::updateInspector);
    connect(&m_state, &AppState::currentThemeChanged, this,
            [this] { m_tileView->setTheme(m_state.currentTheme()); });
    // The theme signal fires only on later changes, so the current theme is applied once here.
    m_tileView->setTheme(m_state.currentTheme());
}

DiskNodePtr TreemapCanvas::inspectedNode() const {
    if (m_hoveredNode) {
        return m_hoveredNode;
    }
    return m_state.selectedNodeForInspection();
}

void TreemapCanvas::setHoveredNode(DiskNodePtr node) {
    // The same node again leaves the inset, the bar and its layout as they are.
    if (node == m_hoveredNode) {
        return;
    }
    m_hoveredNode = std::move(node);
    updateInspector();
}

void TreemapCanvas::setRoot(const DiskNodePtr& root) {
    // Cleared first, so the inspector falls back to the selected node rather than a tile the new
    // layout no longer has.
    m_hoveredNode.reset();
    m_tileView->setRoot(root);
    updateInspector();
}

void TreemapCanvas::updateInspector() {
    const DiskNodePtr inspected = inspectedNode();
    const bool shown = inspected != nullptr;
    m_tileView->setBottomInset(shown ? kInspectorOffset : kIdleOffset);
    m_inspector->setNode(inspected);
    m_inspector->setVisible(shown);
    m_idleHandle->setVisible(!shown);
    placeInspector();
}

void TreemapCanvas::placeInspector() {
    // Centred, 6 points above the bottom: in an 800 by 600 canvas the 34 by 4 handle lands at
    // (383, 590).
    m_idleHandle->move((width() - m_idleHandle->width()) / 2,
                       height() - 6 - m_idleHandle->height());
    m_idleHandle->raise();
    if (m_inspector->isHidden()) {
        return;
    }
    // The bar's frame holds room for its shadow: 8 points at the sides and 11 below, so that
    // the bar itself keeps 16 points from the sides and 8 from the bottom.
    const int height = m_inspector->sizeHint().height();
    // For an 800 by 600 canvas and a bar 60 high this gives (8, 543, 784, 60).
    m_inspector->setGeometry(16 - 8, this->height() - 8 + 11 - height,
                             std::max(0, width() - 2 * (16 - 8)), height);
    m_inspector->raise();
}

void TreemapCanvas::resizeEvent(QResizeEvent* /*event*/) {
    m_tileView->setGeometry(rect());
    placeInspector();
}

} // namespace fernwick::ui
