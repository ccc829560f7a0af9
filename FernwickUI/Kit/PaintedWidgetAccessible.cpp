/*
 * Gives a widget accessible children that are parts it paints, built by its subclass's makePart
 * and kept in a PartCache keyed by index. childAt maps screen points to widget coordinates for
 * partAt.
 */
#include "FernwickUI/Kit/PaintedWidgetAccessible.h"

namespace fernwick::ui {

PaintedWidgetAccessible::PaintedWidgetAccessible(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role) {}

QAccessibleInterface* PaintedWidgetAccessible::child(int index) const {
    // Out-of-range indexes, including the -1 that partAt gives for none, return nullptr instead of
    // making a part.
    if (index < 0 || index >= childCount()) {
        return nullptr;
    }
    return m_parts.get(index, [this, index] { return makePart(index); });
}

int PaintedWidgetAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* part = dynamic_cast<const PaintedPart*>(child);
    // A part counts only if it was made by this interface and is still valid; then its key is its
    // index.
    return part != nullptr && part->parent() == this && part->isValid() ? part->key() : -1;
}

QAccessibleInterface* PaintedWidgetAccessible::childAt(int x, int y) const {
    return child(partAt(widget()->mapFromGlobal(QPoint(x, y))));
}

} // namespace fernwick::ui
