#pragma once

#include "FernwickUI/Kit/PaintedItems.h"
#include "FernwickUI/Kit/PaintedWidgetAccessible.h"

namespace fernwick::ui {

/// A widget that paints its items (PaintedItems) as assistive technology reads it: a list named
/// by the widget's accessible name whose children are the items, each with its name, its size and
/// kind as its description, its role and rectangle, selected, focused and hot-tracked (under the
/// pointer) as the widget says, and off screen outside the widget's visible part. A child read
/// from an older set of items is gone. GUI thread only.
class PaintedItemsAccessible : public PaintedWidgetAccessible {
public:
    PaintedItemsAccessible(QWidget* widget, const PaintedItems* items);
    /// For installAccessibleInterface: a widget class that is its own PaintedItems.
    template <class Widget>
    explicit PaintedItemsAccessible(Widget* widget) : PaintedItemsAccessible(widget, widget) {}

    int childCount() const override;
    QAccessibleInterface* focusChild() const override;

protected:
    PaintedPart* makePart(int index) const override;
    int partAt(const QPoint& point) const override;

private:
    const PaintedItems* m_items;
};

/// Tells assistive technology, when one listens, that the `changed` states of `owner`'s item
/// `index` changed (nothing for -1); a change of selection as a selection event, which the AT-SPI
/// bridge turns into the item's selected state.
void announceItemState(QWidget* owner, int index, QAccessible::State changed);

} // namespace fernwick::ui
