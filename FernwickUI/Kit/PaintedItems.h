#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <cstdint>

namespace fernwick::ui {

/// The items a widget paints itself (the tiles, bars and cards of a map, the rows of a list), as
/// assistive technology reads them: one accessible child per drawn item (PaintedItemsAccessible).
/// GUI thread only.
class PaintedItems {
public:
    struct Item {
        QString name;
        /// Its size and kind.
        QString description;
        QAccessible::Role role = QAccessible::ListItem;
        /// Widget coordinates.
        QRect rect;
        bool selected = false;
        /// Has the keyboard focus.
        bool focused = false;
        /// Under the pointer.
        bool hovered = false;
    };

    virtual ~PaintedItems() = default;
    virtual int paintedItemCount() const = 0;
    /// Item `index` (0 ≤ index < paintedItemCount()).
    virtual Item paintedItem(int index) const = 0;
    /// The item with the keyboard focus, -1 for none.
    virtual int focusedPaintedItem() const = 0;
    /// The item at `point` (widget coordinates), -1 for none.
    virtual int paintedItemAt(const QPoint& point) const = 0;
    /// Changes whenever the items are replaced: what a reader holds of older ones is gone.
    virtual std::uint64_t paintedItemsVersion() const = 0;
};

} // namespace fernwick::ui
