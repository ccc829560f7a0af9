/*
 * Exposes a widget's self-painted items, read through its PaintedItems, as the children of an
 * accessible list. PaintedItemsAccessible makes an ItemPart for each index through the PartCache
 * it inherits. Every question put to a part asks the PaintedItems again. Each part records the
 * items version it was made under. Once the widget replaces its items the part reports invalid,
 * and the cache builds a new one. announceItemState sends state changes for one item to assistive
 * technology.
 */
#include "FernwickUI/Kit/PaintedItemsAccessible.h"

namespace fernwick::ui {

namespace {

class ItemPart final : public PaintedPart {
public:
    ItemPart(QWidget* owner, const PaintedItems* items, QAccessibleInterface* parent, int index)
        : PaintedPart(owner, parent, index), m_items(items),
          m_version(items->paintedItemsVersion()) {}

    /// Valid while the widget shows the set of items it was made from.
    bool isValid() const override {
        // A part is valid only while the owner lives, the version is unchanged and the index is
        // still in range. It stays valid across changes that keep the version, such as a new
        // selection.
        return PaintedPart::isValid() && m_items->paintedItemsVersion() == m_version &&
               key() < m_items->paintedItemCount();
    }
    QAccessible::Role role() const override {
        // An invalid part must not call paintedItem, since its index may be out of range, so it
        // falls back to ListItem.
        return isValid() ? item().role : QAccessible::ListItem;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description && isValid()) {
            return item().description;
        }
        return PaintedPart::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // The item is fetched once, so every flag below comes from the same snapshot.
        const PaintedItems::Item shown = item();
        state.selectable = true;
        state.selected = shown.selected;
        state.focused = shown.focused;
        state.hotTracked = shown.hovered;
        state.invisible = !owner()->isVisible();
        // Off screen when the item's rectangle lies wholly outside the part of the widget not
        // covered or clipped.
        state.offscreen = !owner()->visibleRegion().intersects(shown.rect);
        return state;
    }

protected:
    // rect() calls this whenever the owner exists, even for a part that is no longer valid, so the
    // guard is needed here.
    QRect ownerRect() const override { return isValid() ? item().rect : QRect(); }
    // Only reached through PaintedPart::text, which checks isValid first.
    QString name() const override { return item().name; }

private:
    PaintedItems::Item item() const { return m_items->paintedItem(key()); }

    const PaintedItems* m_items;
    std::uint64_t m_version;
};

} // namespace

PaintedItemsAccessible::PaintedItemsAccessible(QWidget* widget, const PaintedItems* items)
    : PaintedWidgetAccessible(widget, QAccessible::List), m_items(items) {}

int PaintedItemsAccessible::childCount() const {
    return m_items->paintedItemCount();
}

QAccessibleInterface* PaintedItemsAccessible::focusChild() const {
    // A focusedPaintedItem of -1 falls through child's range check to nullptr.
    return child(m_items->focusedPaintedItem());
}

PaintedPart* PaintedItemsAccessible::makePart(int index) const {
    return new ItemPart(widget(), m_items, const_cast<PaintedItemsAccessible*>(this), index);
}

int PaintedItemsAccessible::partAt(const QPoint& point) const {
    return m_items->paintedItemAt(point);
}

void announceItemState(QWidget* owner, int index, QAccessible::State changed) {
    // Skipping when no assistive technology listens avoids building interfaces just to send
    // events.
    if (index < 0 || !QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* part = QAccessible::queryAccessibleInterface(owner)->child(index);
    if (part == nullptr) {
        return;
    }
    // Returns after this event, so a call whose `changed` includes `selected` sends only the
    // selection event.
    if (changed.selected) {
        // The bridge to AT-SPI reads the item's selected state afresh for this one.
        QAccessibleEvent selection(part, QAccessible::Selection);
        QAccessible::updateAccessibility(&selection);
        return;
    }
    QAccessibleStateChangeEvent event(part, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace fernwick::ui
