#pragma once

#include "FernwickCore/Model/DiskNode.h"
#include "FernwickUI/Kit/PaintedItems.h"
#include "FernwickUI/Visualisations/CanvasRenderer.h"
#include "FernwickUI/Visualisations/ViewScene.h"

#include <QEasingCurve>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class QMenu;

namespace fernwick::ui {

class HoverAnimator;

/// The contract of every visual mode's view: it is given a root to show (setRoot), lays it out
/// with its own pure layout into a scene (ViewScene) and shows the scene's picture. It shares the
/// behaviour of all modes: hover tracking, a single click that selects, a double click that
/// enters a folder (files ignore it), and the item context menus. The view owns no application
/// logic: it emits requests, which the main window connects to AppState (select, drill down, move
/// to Trash) and to the file viewer (reveal). "Copy Path" is done by the view itself (it only puts
/// the path on the clipboard). GUI thread only.
///
/// Pictures: with a renderer (setRenderer) each new scene is drawn on the renderer's thread and
/// shown when its picture arrives; until then the view shows the picture it has (stretched to
/// the view while its size changes) and hit-tests the scene that picture was drawn from, whose
/// items stand for what the user sees. Once the view was given a root again (a navigation, a
/// change of the tree), the older picture stays on screen but none of its items is hit (they
/// may stand for something gone). Without a renderer a scene is shown at once and drawn when
/// painted. Over the picture, the hovered item is drawn live on every frame (drawLive).
///
/// A click selects at once (on release); a double click then asks for the drill-down, which
/// also selects the folder, so the result equals a recogniser that waits for the second click.
/// A mode that recognises the double click first (setDoubleClickFirst) holds a click back for
/// the double-click interval instead: a double click then selects nothing, not even a file.
///
/// The items of the shown scene are known to assistive technology (PaintedItems).
class VisualisationView : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    explicit VisualisationView(QWidget* parent = nullptr);
    ~VisualisationView() override;

    /// Shows `root` (its children, or the node and its children, as the mode draws them);
    /// nothing for null. Lays the view out again: called after every navigation step and every
    /// change of the tree. A view whose height follows its width asks for its new height.
    void setRoot(const DiskNodePtr& root);
    /// The node shown; null for none.
    const DiskNodePtr& root() const { return m_root; }

    /// The context menu for the item at `pos` (view coordinates); null where the view offers
    /// none. The caller owns it; the actions emit this view's signals when triggered.
    std::unique_ptr<QMenu> contextMenuAt(const QPoint& pos);

    /// Has the pictures drawn on `renderer`'s thread (null: at once, when painted). The renderer
    /// must outlive the view or be set back to null first.
    void setRenderer(CanvasRenderer* renderer);
    /// Whether the newest scene's picture is still to come.
    bool isPicturePending() const { return m_shown.generation != m_generation; }
    /// The node the user selected, which a reader hears as the selected item; null for none.
    void setSelectedNode(DiskNodePtr node);

    /// The shown scene drawn whole at rest and its live items over it: what a frame shows.
    void drawPlain(QPainter& painter) const;

    /// The item under the pointer (an index into the shown scene), -1 for none.
    int hoveredItem() const { return m_hoveredItem; }
    /// The node of the hovered item; null for none.
    const DiskNodePtr& hoveredNode() const;
    /// Whether a click is being held back until the double-click interval has passed.
    bool hasPendingClick() const { return m_clickTimer.isActive(); }

    int paintedItemCount() const override { return m_shown.scene ? m_shown.scene->itemCount() : 0; }
    Item paintedItem(int index) const override;
    int focusedPaintedItem() const override { return hasFocus() ? indexOfNode(m_selected) : -1; }
    int paintedItemAt(const QPoint& point) const override { return itemAt(point); }
    std::uint64_t paintedItemsVersion() const override { return m_shown.generation; }

signals:
    /// A single click (or "Inspect Details") on the node: make it the inspected node.
    void selectRequested(fernwick::DiskNodePtr node);
    /// A double click on a folder (or "Drill Down Into Folder"): enter the node.
    void drillDownRequested(fernwick::DiskNodePtr node);
    /// "Show in File Manager": show the node in the file viewer.
    void revealRequested(fernwick::DiskNodePtr node);
    /// "Move to Trash": no confirmation; the receiver checks safety and offers the undo.
    void trashRequested(fernwick::DiskNodePtr node);
    /// The newest scene is shown.
    void pictureShown();

protected:
    /// The entries an item menu may hold; "Drill Down Into Folder" is left out for files.
    /// destructiveTrash is "Move to Trash" marked destructive: red text.
    enum class MenuEntry {
        inspect,
        drillDown,
        reveal,
        separator,
        copyPath,
        trash,
        destructiveTrash
    };
    /// How an older picture stands in while the view's size differs from the one it was drawn
    /// for: stretched both ways, or (content that keeps its rows) in width only.
    enum class Stretch { both, width };

    /// Lays the view out again for what it shows at its size, and presents the scene. `newData`:
    /// for another root or a changed tree (not only another size). The view calls it as its
    /// size changes (its width only, where the picture stretches in width).
    virtual void relayout(bool newData) = 0;
    /// Shows `scene`, laid out for the view as it is now, once its picture is drawn.
    void present(std::shared_ptr<const ViewScene> scene, bool newData);
    /// The same for a scene `make` lays out on the renderer's thread (on this one without one).
    void presentMade(std::function<std::shared_ptr<const ViewScene>()> make, bool newData);
    void setStretch(Stretch stretch) { m_stretch = stretch; }
    /// Has every scene shown at once and drawn straight onto each frame, on the GUI thread: for
    /// a scene that takes a moment to draw.
    void setDrawnDirectly(bool directly) { m_drawnDirectly = directly; }

    /// The scene shown and hit-tested; null before the first.
    const ViewScene* shownScene() const { return m_shown.scene.get(); }
    /// The layout of the shown scene, a `Scene` with layout(); an empty one before the first.
    template <typename Scene> const auto& shownLayout() const {
        static const std::remove_cvref_t<decltype(std::declval<const Scene&>().layout())> kNone;
        const auto* scene = static_cast<const Scene*>(shownScene());
        return scene != nullptr ? scene->layout() : kNone;
    }
    /// Whether the shown scene's items are hit: they stand for what is there (the view was given
    /// no root since).
    bool isShownCurrent() const { return m_shown.scene && m_shown.data == m_data; }
    /// `pos` (view coordinates) in the shown scene, whose picture may stand stretched.
    QPointF toScene(const QPointF& pos) const;
    /// Called once a newer scene is shown, the hover already moved to its item of the same node.
    virtual void sceneShown(bool /*newData*/) {}
    /// Draws what changes between pictures over the picture of `scene`: by default the hovered
    /// item as the scene draws it hovered (ViewScene::drawHovered).
    virtual void drawLive(QPainter& painter, const ViewScene& scene) const;
    /// Whether the hovered item lies above its neighbours from the moment it is hovered, before
    /// its animation moves it (items that overlap as they grow), or only once it moves.
    enum class HoveredOnTop : std::uint8_t { atOnce, onceMoving };
    /// Animates the hover: the hovered item rises over `durationMs` along `curve` and sinks back
    /// the same way once left. drawLive then draws every item in motion, the hovered one last
    /// (above its neighbours), each reaching up to `reach` beyond its bounds.
    void animateHover(int durationMs, QEasingCurve curve, double reach, HoveredOnTop onTop);

    /// Index of the clickable item at `pos`, -1 for none.
    int itemAt(const QPointF& pos) const;
    /// Moves the hover to what lies at `pos`; the default hovers itemAt(pos).
    virtual void updateHover(const QPointF& pos) { setHoveredItem(itemAt(pos)); }
    /// Called after the hovered item changed; the default repaints the two items (and starts
    /// the hover's animation).
    virtual void hoverChanged(int previous, int current);

    void setHoveredItem(int item);
    /// Forgets the hover without notifying (the items were replaced).
    void clearHover() { m_hoveredItem = -1; }
    /// Makes a click wait for the double-click interval before it selects, so that a double
    /// click is recognised first.
    void setDoubleClickFirst(bool first) { m_doubleClickFirst = first; }

    /// The entries of every item's context menu, in that order; none (the default): no menu.
    void setMenuEntries(std::initializer_list<MenuEntry> entries) { m_menuEntries = entries; }

    void paintEvent(QPaintEvent* event) final;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Shown {
        std::shared_ptr<const ViewScene> scene;
        QImage image;
        QRectF area;
        QSizeF drawnFor;
        std::uint64_t generation = 0;
        std::uint64_t data = 0;
    };
    void clickTimedOut();
    void requestPicture();
    /// Makes `picture` (of a scene laid out for `drawnFor`) the one shown.
    void adopt(CanvasRenderer::Picture picture, QSizeF drawnFor, std::uint64_t forData);
    /// The part of the view a picture of `scene` covers: what of it is in view and half as much
    /// again above and below, widened to where the scene may be cut, on whole device pixels.
    QRectF wantedArea(const ViewScene* scene) const;
    /// The part of the view in its parent (the scroll area's viewport).
    QRect visiblePart() const;
    /// Where the shown picture stands in the view now.
    QRectF placeOfPicture() const;
    int indexOfNode(const DiskNodePtr& node) const;
    /// Repaints where `item` of the shown scene lies, with what its hovered look reaches beyond.
    void repaintItem(int item);

    DiskNodePtr m_root;
    CanvasRenderer* m_renderer = nullptr;
    std::function<std::shared_ptr<const ViewScene>()> m_make;
    /// The newest scene when it was made on this thread (for where its pictures may be cut).
    std::shared_ptr<const ViewScene> m_latest;
    std::uint64_t m_generation = 0;
    std::uint64_t m_data = 0;
    QSize m_drawnFor;
    std::uint64_t m_requested = 0;
    QRectF m_requestedArea;
    Shown m_shown;
    Stretch m_stretch = Stretch::both;
    bool m_drawnDirectly = false;
    DiskNodePtr m_selected;
    std::vector<MenuEntry> m_menuEntries;

    int m_hoveredItem = -1;
    HoverAnimator* m_animator = nullptr;
    double m_hoverReach = 2;
    HoveredOnTop m_hoveredOnTop = HoveredOnTop::onceMoving;
    DiskNodePtr m_pressedNode;
    bool m_afterDoubleClick = false;
    bool m_doubleClickFirst = false;
    QTimer m_clickTimer;
    DiskNodePtr m_clickedNode;
    QPointF m_clickedAt;
};

} // namespace fernwick::ui
