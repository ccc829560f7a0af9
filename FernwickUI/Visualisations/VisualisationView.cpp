/*
 * Shows a view's scenes through numbered presents: each present raises m_generation (and m_data
 * when the root or tree changed), and the scene is either adopted at once or handed to the
 * renderer through requestPicture, whose answer is adopted only if no newer present came since.
 * adopt swaps in the new picture, gives the old scene to the renderer's retire, and moves the
 * hover to the same node in the new scene. paintEvent draws the shown picture, stretched while the
 * size differs from the one it was drawn for, fills rows scrolled into view beyond it, and draws
 * the live hover on top. Hit tests go through toScene and yield nothing once m_data has moved past
 * the shown picture's.
 */
#include "FernwickUI/Visualisations/VisualisationView.h"

#include "FernwickUI/Kit/PaintedItemsAccessible.h"
#include "FernwickUI/Visualisations/HoverAnimator.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fernwick::ui {

VisualisationView::VisualisationView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMouseTracking(true);
    // The picture may cover only a band of a tall view, so the widget is not declared opaque.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &VisualisationView::clickTimedOut);
    installAccessibleInterface<VisualisationView, PaintedItemsAccessible>();
}

VisualisationView::~VisualisationView() {
    // Makes the renderer forget this view before it goes.
    setRenderer(nullptr);
}

void VisualisationView::setRoot(const DiskNodePtr& root) {
    m_root = root;
    relayout(true);
    if (hasHeightForWidth()) {
        updateGeometry();
    }
}

void VisualisationView::resizeEvent(QResizeEvent* event) {
    // With Stretch::width only a change of width lays out again. Example: drawn for 800x600 and
    // resized to 800x900, a width-stretched view keeps its layout, while Stretch::both lays out
    // again.
    if (m_stretch == Stretch::width ? width() != m_drawnFor.width() : size() != m_drawnFor) {
        relayout(false);
    }
    QWidget::resizeEvent(event);
}

void VisualisationView::setRenderer(CanvasRenderer* renderer) {
    if (m_renderer != nullptr) {
        m_renderer->forget(this);
    }
    m_renderer = renderer;
    // A new renderer has not been asked for anything yet, so the next requestPicture asks it even
    // for the current generation.
    m_requested = 0;
}

void VisualisationView::present(std::shared_ptr<const ViewScene> scene, bool newData) {
    presentMade([scene] { return scene; }, newData);
    // After presentMade, because presentMade clears m_latest.
    m_latest = std::move(scene);
}

void VisualisationView::presentMade(std::function<std::shared_ptr<const ViewScene>()> make,
                                    bool newData) {
    ++m_generation;
    if (newData) {
        ++m_data;
    }
    m_latest.reset();
    // The size this scene is laid out for: resizeEvent compares against it, and the request's
    // callback carries it into adopt.
    m_drawnFor = size();
    // Without a renderer, or when drawn directly, the scene is adopted at once with a null image.
    // paintEvent then draws it on the GUI thread or through drawPlain.
    if (m_renderer == nullptr || m_drawnDirectly) {
        // Drawn when painted.
        adopt({make(), QImage(), QRectF(), m_generation}, size(), m_data);
        return;
    }
    m_make = std::move(make);
    update();
    // Once the events that follow a new root (the scroll area's new size) have come.
    QMetaObject::invokeMethod(this, &VisualisationView::requestPicture, Qt::QueuedConnection);
}

QRect VisualisationView::visiblePart() const {
    const QWidget* parent = parentWidget();
    if (parent == nullptr) {
        return rect();
    }
    // The view's rectangle clipped to its parent's, both in view coordinates. Example: a view 1000
    // tall in a 300-tall viewport scrolled down 200 gives rows 200 to 499.
    return rect() & QRect(mapFrom(parent, QPoint(0, 0)), parent->size());
}

QRectF VisualisationView::wantedArea(const ViewScene* scene) const {
    const QRect visible = visiblePart();
    const qreal ratio = devicePixelRatioF();
    // Rounded up to whole device pixels. Example: height 101 at ratio 1.5 gives ceil(151.5) / 1.5
    // = 101.333.
    const double bottom = std::ceil(height() * ratio) / ratio;
    if (visible.isEmpty() || scene == nullptr) {
        // With nothing in view, or no scene built on this thread to ask for its cuts, the whole
        // view is asked for.
        return {0, 0, static_cast<double>(width()), bottom};
    }
    // Half as many rows above and below are drawn too, so that a scroll finds them ready; in
    // whole device rows, so that every item lies on the pixel grid as in a picture of the whole
    // view.
    const int margin = visible.height() / 2;
    // Example: visible rows 200 to 499 give a margin of 150, so the cuts are asked around 50 and
    // 650. The scene may widen that band to where it can be cut.
    const auto [cutTop, cutBottom] =
        scene->cutsAround(visible.top() - margin, visible.bottom() + 1 + margin);
    const double top = std::floor(std::max(cutTop, 0.0) * ratio) / ratio;
    const double end = std::min(std::ceil(std::min(cutBottom, bottom) * ratio) / ratio, bottom);
    return {0, top, static_cast<double>(width()), end - top};
}

void VisualisationView::requestPicture() {
    if (m_renderer == nullptr || m_drawnDirectly || !m_make || !isVisible()) {
        return;
    }
    // The newest scene asked for, over an area that holds what is in view with room to scroll.
    const QRect visible = visiblePart();
    const double reach = visible.height() / 4.0;
    // A request of this generation is kept while it still reaches a quarter of the visible height
    // beyond the view. Example: visible rows 200 to 499 give a reach of 75, so the request must
    // span 125 to 575. Since it was made for 50 to 650, a scroll of up to 75 rows asks for nothing
    // new.
    if (m_requested == m_generation &&
        m_requestedArea.top() <= std::max(0.0, visible.top() - reach) &&
        m_requestedArea.bottom() >= std::min<double>(height(), visible.bottom() + 1 + reach)) {
        return;
    }
    m_requested = m_generation;
    // m_latest is null for a scene made on the renderer's thread, so the whole view is asked for
    // then.
    m_requestedArea = wantedArea(m_latest.get());
    // The callback carries the size and data count of the present it belongs to, not those current
    // when the picture arrives.
    m_renderer->request(
        this, {m_make, m_requestedArea, devicePixelRatioF(), m_generation},
        [this, drawnFor = m_drawnFor, forData = m_data](CanvasRenderer::Picture picture) {
            // A newer scene is on its way: its older one is dropped.
            if (picture.generation == m_generation) {
                adopt(std::move(picture), drawnFor, forData);
            }
        });
}

void VisualisationView::adopt(CanvasRenderer::Picture picture, QSizeF drawnFor,
                              std::uint64_t forData) {
    // A picture counts as new data when its data count differs from the shown one, or when nothing
    // was shown before.
    const bool newData = forData != m_shown.data || !m_shown.scene;
    // Read before the swap, from the old scene, so the hover can be found again by node in the new
    // one.
    const DiskNodePtr hovered = hoveredNode();
    Shown previous = std::exchange(m_shown, {std::move(picture.scene), std::move(picture.image),
                                             picture.area, drawnFor, picture.generation, forData});
    if (m_renderer != nullptr && previous.scene) {
        m_renderer->retire(std::move(previous.scene));
    }
    // Found by node id, so the hover stays on the same node even if its index moves; -1 if that
    // node is gone.
    m_hoveredItem = indexOfNode(hovered);
    // Only new data restarts the hover animations; a picture for a mere resize keeps them running.
    if (newData && m_animator != nullptr) {
        m_animator->reset();
        m_animator->setHovered(m_hoveredItem);
    }
    sceneShown(newData);
    update();
    emit pictureShown();
}

void VisualisationView::drawLive(QPainter& painter, const ViewScene& scene) const {
    if (m_animator == nullptr) {
        // The index may come from an older scene, so it is checked against this scene's item
        // count.
        if (m_hoveredItem >= 0 && m_hoveredItem < scene.itemCount()) {
            scene.drawHovered(painter, m_hoveredItem, 1);
        }
        return;
    }
    std::vector<int> moving = m_animator->items();
    // Sorted for a fixed drawing order, then the hovered item is moved last so it is drawn on top.
    // Example: items {7, 3, 5} with 3 hovered end up drawn as 5, 7, 3.
    std::sort(moving.begin(), moving.end());
    std::stable_partition(moving.begin(), moving.end(),
                          [this](int item) { return item != m_hoveredItem; });
    for (const int item : moving) {
        const double hover = m_animator->progress(item);
        const bool onTop = item == m_hoveredItem && m_hoveredOnTop == HoveredOnTop::atOnce;
        // An item at rest is skipped, except the hovered one when it must lie on top at once.
        if ((hover != 0 || onTop) && item < scene.itemCount()) {
            scene.drawHovered(painter, item, hover);
        }
    }
}

void VisualisationView::animateHover(int durationMs, QEasingCurve curve, double reach,
                                     HoveredOnTop onTop) {
    m_hoverReach = reach;
    m_hoveredOnTop = onTop;
    m_animator = new HoverAnimator(this, durationMs, std::move(curve),
                                   [this](int item) { repaintItem(item); });
}

QRectF VisualisationView::placeOfPicture() const {
    const QSizeF now = size();
    const QSizeF& was = m_shown.drawnFor;
    // The picture stands where it was drawn unless the size changed, or, for a width-stretched
    // view, only the height changed.
    if (was.isEmpty() || (now == was) ||
        (m_stretch == Stretch::width && now.width() == was.width())) {
        return m_shown.area;
    }
    // Example: drawn for 400x300 and now 800x300 under Stretch::both gives x = 2 and y = 1, so
    // area (0, 50, 400, 200) stands at (0, 50, 800, 200).
    const double x = now.width() / was.width();
    const double y = m_stretch == Stretch::both ? now.height() / was.height() : 1.0;
    const QRectF& area = m_shown.area;
    return {area.x() * x, area.y() * y, area.width() * x, area.height() * y};
}

QPointF VisualisationView::toScene(const QPointF& pos) const {
    const QRectF place = placeOfPicture();
    const QRectF& area = m_shown.area;
    if (place == area || place.isEmpty()) {
        return pos;
    }
    // The inverse of placeOfPicture. Example: place (0, 0, 800, 600) over area (0, 0, 400, 300)
    // maps pos (200, 100) to (100, 50).
    return {area.x() + (pos.x() - place.x()) * area.width() / place.width(),
            area.y() + (pos.y() - place.y()) * area.height() / place.height()};
}

void VisualisationView::paintEvent(QPaintEvent* event) {
    // A paint after a scroll is what asks for a band of rows newly in view.
    requestPicture();
    if (!m_shown.scene) {
        return;
    }
    if (m_drawnDirectly) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawPlain(painter);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // A null image means the picture was adopted without a renderer. It is drawn here once,
    // synchronously, and kept.
    if (m_shown.image.isNull()) {
        m_shown.drawnFor = size();
        const CanvasRenderer::Picture drawn =
            CanvasRenderer::draw(m_shown.scene, wantedArea(m_shown.scene.get()), ratio);
        m_shown.image = drawn.image;
        m_shown.area = drawn.area;
    }
    QPainter painter(this);
    const QRectF place = placeOfPicture();
    // A stretched picture is drawn scaled, with no live items and no rows filled in.
    if (place != m_shown.area) {
        painter.drawImage(place, m_shown.image);
        return;
    }
    painter.drawImage(place.topLeft(), m_shown.image);
    // Scrolled past a band of a tall view before its successor came: those rows are drawn now.
    // (A picture of a whole view lacks at most rows the view grew by, below all items.)
    const QRect missing = (QRegion(event->rect()) - place.toAlignedRect()).boundingRect();
    const auto [top, bottom] = m_shown.scene->cutsAround(missing.top(), missing.bottom() + 1);
    // Rows are drawn only if something is missing and the scene gives a finite lower cut.
    if (!missing.isEmpty() && std::isfinite(bottom)) {
        const double from = std::floor(std::max(top, 0.0) * ratio) / ratio;
        const double to = std::ceil(std::min<double>(bottom, height()) * ratio) / ratio;
        const CanvasRenderer::Picture rows =
            CanvasRenderer::draw(m_shown.scene, QRectF(0, from, width(), to - from), ratio);
        painter.drawImage(rows.area.topLeft(), rows.image);
    }
    // Live items are drawn only over a picture whose items still stand for the current tree.
    if (m_shown.data == m_data) {
        painter.setRenderHint(QPainter::Antialiasing);
        drawLive(painter, *m_shown.scene);
    }
}

void VisualisationView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Queued, so that the request runs after the show has been handled.
    QMetaObject::invokeMethod(this, &VisualisationView::requestPicture, Qt::QueuedConnection);
}

void VisualisationView::drawPlain(QPainter& painter) const {
    if (m_shown.scene) {
        m_shown.scene->drawPlain(painter, QRectF(rect()));
        drawLive(painter, *m_shown.scene);
    }
}

int VisualisationView::itemAt(const QPointF& pos) const {
    // -1 while the shown picture is from before the latest new root, so stale items cannot be
    // clicked.
    return isShownCurrent() ? m_shown.scene->itemAt(toScene(pos)) : -1;
}

const DiskNodePtr& VisualisationView::hoveredNode() const {
    static const DiskNodePtr kNone;
    // An empty pointer that lives on, because the result is returned by reference.
    return m_hoveredItem >= 0 && m_shown.scene ? m_shown.scene->nodeOf(m_hoveredItem) : kNone;
}

int VisualisationView::indexOfNode(const DiskNodePtr& node) const {
    if (!node || !m_shown.scene) {
        return -1;
    }
    for (int item = 0; item < m_shown.scene->itemCount(); ++item) {
        // A linear scan comparing node ids, since scenes hold their own node pointers.
        if (m_shown.scene->nodeOf(item)->id() == node->id()) {
            return item;
        }
    }
    return -1;
}

void VisualisationView::setSelectedNode(DiskNodePtr node) {
    const int before = indexOfNode(m_selected);
    m_selected = std::move(node);
    const int after = indexOfNode(m_selected);
    // Both the item losing and the item gaining the selection are announced, only when the index
    // changed and the view is visible.
    if (before != after && isVisible()) {
        QAccessible::State selected;
        selected.selected = true;
        announceItemState(this, before, selected);
        announceItemState(this, after, selected);
    }
}

PaintedItems::Item VisualisationView::paintedItem(int index) const {
    const DiskNode& node = *m_shown.scene->nodeOf(index);
    Item item = describedItem(node, m_shown.scene->itemRect(index));
    // Compared by id, like indexOfNode; focus is reported only on the selected item.
    item.selected = m_selected && m_selected->id() == node.id();
    item.focused = item.selected && hasFocus();
    item.hovered = index == m_hoveredItem;
    return item;
}

void VisualisationView::repaintItem(int item) {
    if (m_shown.scene && item >= 0 && item < m_shown.scene->itemCount()) {
        const double margin = m_hoverReach;
        // Grown by the hover's reach on each side, then rounded outward to whole pixels. Example:
        // (10.5, 20, 30, 40) with reach 2 becomes (8.5, 18, 34, 44) and then (8, 18, 35, 44).
        update(m_shown.scene->itemRect(item)
                   .adjusted(-margin, -margin, margin, margin)
                   .toAlignedRect());
    }
}

void VisualisationView::hoverChanged(int previous, int current) {
    // An animated item that lies above its neighbours only once it moves is repainted by its
    // animation alone.
    if (m_animator == nullptr || m_hoveredOnTop == HoveredOnTop::atOnce) {
        repaintItem(previous);
        repaintItem(current);
    }
    if (m_animator != nullptr) {
        m_animator->setHovered(current);
    }
}

void VisualisationView::setHoveredItem(int item) {
    // No repaint and no accessibility announcement when the hover does not move.
    if (item == m_hoveredItem) {
        return;
    }
    const int previous = m_hoveredItem;
    m_hoveredItem = item;
    hoverChanged(previous, item);
    QAccessible::State hot;
    hot.hotTracked = true;
    announceItemState(this, previous, hot);
    announceItemState(this, item, hot);
}

} // namespace fernwick::ui
