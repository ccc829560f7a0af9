#pragma once

#include "FernwickCore/Model/DiskNode.h"
#include "FernwickUI/Kit/PaintedItems.h"

#include <QRectF>
#include <QString>

#include <utility>

class QPainter;

namespace fernwick::ui {

/// What one view shows, laid out once and never changed afterwards: its items with their nodes,
/// places and texts. Any thread may draw it while the view goes on with a newer one; the view
/// hit-tests the scene it shows. It holds the nodes it was made from but reads of them, while
/// drawing, only what a change of the tree leaves alone or what the caller holds the tree for.
class ViewScene {
public:
    virtual ~ViewScene() = default;

    /// Draws every item that meets `area` (view coordinates), at rest, in the order the view
    /// stacks them, onto `painter` (antialiased). Any thread; it makes its own fonts.
    virtual void drawPlain(QPainter& painter, const QRectF& area) const = 0;
    /// Draws `item` hovered by `hover` (0 at rest, 1 hovered; a spring may overshoot) over a
    /// picture of the scene; by default nothing: hovered, it looks the same.
    virtual void drawHovered(QPainter& painter, int item, double hover) const;

    /// The items, in the order assistive technology reads them.
    virtual int itemCount() const = 0;
    /// The item whose drawing is under `pos`, -1 for none.
    virtual int itemAt(const QPointF& pos) const = 0;
    virtual const DiskNodePtr& nodeOf(int item) const = 0;
    /// The item's bounds (view coordinates).
    virtual QRectF itemRect(int item) const = 0;

    /// Where a picture of part of a tall view may begin and end: a y at or above `top` and one
    /// at or below `bottom` that no item's drawing crosses (a picture cut through an item does
    /// not hold its pixels as a whole picture does). By default the whole view: 0 and infinity.
    virtual std::pair<double, double> cutsAround(double top, double bottom) const;
};

/// How a reader hears `node` drawn at `rect`: by its name, its size and whether it is a folder
/// or a file.
PaintedItems::Item describedItem(const DiskNode& node, const QRectF& rect);

} // namespace fernwick::ui
