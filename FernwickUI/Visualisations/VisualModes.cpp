/*
 * Builds, for each storage visual mode, the page that shows it: a view, alone or inside a scroll
 * area, together with a callback that sets its root. kModes maps each mode to a builder, in the
 * enum's order, and visualModeEntry looks one up by the mode's value. passRequests forwards a
 * view's select, drill-down, reveal and trash requests to AppState; the treemap canvas and the
 * generic view pages both use it. The list page forwards only reveal, and the treemap page also
 * refreshes its inspector when shown again.
 */
#include "FernwickUI/Visualisations/VisualModes.h"

#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Visualisations/BubbleNodeView.h"
#include "FernwickUI/Visualisations/FlameGraphHierarchyView.h"
#include "FernwickUI/Visualisations/FolderCardView.h"
#include "FernwickUI/Visualisations/KelvaneNestedTileView.h"
#include "FernwickUI/Visualisations/ListCanvas.h"
#include "FernwickUI/Visualisations/MindMapBranchView.h"
#include "FernwickUI/Visualisations/NestedTilePainter.h"
#include "FernwickUI/Visualisations/SunburstRadialView.h"
#include "FernwickUI/Visualisations/TreemapCanvas.h"

#include <QScrollArea>

#include <array>

namespace fernwick::ui {

namespace {

enum class Scrolling { none, vertical, both };

// Returns either the content itself or a new scroll area holding it; the caller places whichever
// comes back.
QWidget* inScrollArea(QWidget* content, Scrolling scrolling) {
    if (scrolling == Scrolling::none) {
        // A click takes the keys from the search field, as it does in the scrolled canvases.
        content->setFocusPolicy(Qt::ClickFocus);
        return content;
    }
    auto* area = new QScrollArea;
    // A click into the canvas lets the keys scroll it; Tab passes by (it would show nothing).
    area->setFocusPolicy(Qt::ClickFocus);
    area->setFrameShape(QFrame::NoFrame);
    // The content is sized to the viewport, and it scrolls only once it asks for more room than
    // that.
    area->setWidgetResizable(true);
    // Horizontal scrolling only for the flame and mind map pages; the others never scroll
    // sideways.
    area->setHorizontalScrollBarPolicy(scrolling == Scrolling::both ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // None of the three fill their background, so whatever lies behind the scroll area shows
    // through the view.
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    return area;
}

// One page builder for every view type that needs only its requests forwarded and its root set;
// the view itself fills the three places after the page widget.
template <typename View, Scrolling scrolling> ModePage viewPage(AppState& state) {
    auto* view = new View;
    passRequests(view, state);
    return {inScrollArea(view, scrolling),
            view,
            view,
            view,
            [view](const DiskNodePtr& root) { view->setRoot(root); },
            nullptr};
}

// The canvas forwards its tiles' requests itself in its constructor, so no passRequests call is
// needed here.
ModePage treemapPage(AppState& state) {
    auto* canvas = new TreemapCanvas(state);
    // A click on a tile or on the inspector takes the keys from the search field.
    canvas->setFocusPolicy(Qt::ClickFocus);
    // Shown again, only the inspector follows what was selected meanwhile; the tiles stand.
    return {canvas,
            canvas,
            nullptr,
            canvas->tileView(),
            [canvas](const DiskNodePtr& root) { canvas->setRoot(root); },
            [canvas] { canvas->updateInspector(); }};
}

// The list forwards only reveal requests; it has no select, drill-down or trash connection.
ModePage listPage(AppState& state) {
    auto* list = new ListCanvas;
    QObject::connect(list, &ListCanvas::revealRequested, list,
                     [&state](const DiskNodePtr& node) { state.revealInFinder(node->url()); });
    return {inScrollArea(list, Scrolling::vertical),
            list,
            nullptr,
            nullptr,
            [list](const DiskNodePtr& root) { list->setRoot(root); },
            nullptr};
}

// In the order of StorageVisualMode.
constexpr std::array<VisualModeEntry, 7> kModes = {{
    {StorageVisualMode::folders, viewPage<FolderCardView, Scrolling::vertical>},
    {StorageVisualMode::treemap, treemapPage},
    {StorageVisualMode::sunburst, viewPage<SunburstRadialView, Scrolling::none>},
    {StorageVisualMode::bubbles, viewPage<BubbleNodeView, Scrolling::vertical>},
    {StorageVisualMode::flame, viewPage<FlameGraphHierarchyView, Scrolling::both>},
    {StorageVisualMode::mindmap, viewPage<MindMapBranchView, Scrolling::both>},
    {StorageVisualMode::list, listPage},
}};

// Ties the number of entries to the number of modes: a mode added without an entry stops the
// build.
static_assert(kModes.size() ==
              std::tuple_size_v<std::remove_cvref_t<decltype(allStorageVisualModes())>>);

} // namespace

const VisualModeEntry& visualModeEntry(StorageVisualMode mode) {
    // at() throws std::out_of_range for a value past the last entry, rather than reading beyond
    // the array.
    return kModes.at(static_cast<std::size_t>(mode));
}

// The connections are made against state as the context object, so they last as long as both the
// view and the state.
void passRequests(VisualisationView* view, AppState& state) {
    QObject::connect(view, &VisualisationView::selectRequested, &state,
                     &AppState::setSelectedNodeForInspection);
    QObject::connect(view, &VisualisationView::drillDownRequested, &state,
                     &AppState::drillDownIntoNode);
    QObject::connect(view, &VisualisationView::revealRequested, &state,
                     [&state](const DiskNodePtr& node) { state.revealInFinder(node->url()); });
    QObject::connect(view, &VisualisationView::trashRequested, &state,
                     [&state](const DiskNodePtr& node) { state.trashNode(node); });
}

// Runs the warm-ups of five painters, one after the other, on the calling thread; the list and
// mind map views have no warm-up here.
void warmUpVisualModes() {
    NestedTilePainter::warmUp();
    FlameGraphHierarchyView::warmUp();
    BubbleNodeView::warmUp();
    SunburstRadialView::warmUp();
    FolderCardView::warmUp();
}

} // namespace fernwick::ui
