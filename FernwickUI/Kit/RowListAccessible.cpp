/*
 * Exposes a RowList to assistive technology as a three-level tree: the list reports one child per
 * model row, built as a RowPart by makePart, and each RowPart reports the row's controls as
 * ControlPart children, looked up in its m_controls by action id. Nothing is stored about a row
 * beyond a persistent index and its row number, so validity is rechecked on every query. Focus
 * comes from the list's focused row and focused action, turned into a control's position by
 * positionOf. Pressing or toggling a control is forwarded to the row delegate's press.
 */
#include "FernwickUI/Kit/RowListAccessible.h"

#include "FernwickUI/Kit/RowList.h"

#include <QPersistentModelIndex>

#include <algorithm>

namespace fernwick::ui {

namespace {

// The position of `action` among the controls of `row`, left to right; -1 when it has none.
int positionOf(const RowList& list, int row, int action) {
    const std::vector<RowHit> shown = list.controls(row);
    const auto found = std::find_if(shown.begin(), shown.end(),
                                    [action](const RowHit& hit) { return hit.action == action; });
    // Linear search over the row's controls; for controls with actions {3, 7}, action 7 gives 1
    // and action 5 gives -1.
    return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
}

// Declared ahead because ControlPart keeps a RowPart pointer; its methods that use the row are
// defined after RowPart.
class RowPart;

/// One control of a row: a check box or a button.
class ControlPart final : public PaintedPart {
public:
    ControlPart(RowList* list, RowPart* row, int action);

    bool isValid() const override;
    QAccessible::Role role() const override {
        return facts().checkBox ? QAccessible::CheckBox : QAccessible::Button;
    }
    QAccessible::State state() const override;
    QStringList actionNames() const override {
        // A single action name: toggle for a check box, press otherwise. doAction accepts only
        // that name.
        return {facts().checkBox ? toggleAction() : pressAction()};
    }
    void doAction(const QString& action) override;

protected:
    QRect ownerRect() const override;
    QString name() const override { return facts().name; }

private:
    // The owner is the RowList handed to the PaintedPart constructor.
    RowList* list() const { return static_cast<RowList*>(owner()); }
    RowControl facts() const;

    // The row part that built this control; it supplies validity, the model index, the row and the
    // offscreen state.
    RowPart* m_row;
    // The delegate's action id, also passed to PaintedPart as this part's id.
    int m_action;
};

/// One row: an item named by the texts it draws, holding its controls.
class RowPart final : public PaintedPart {
public:
    // Column 0 of the row is held as a persistent index, so it follows the item when rows move.
    RowPart(RowList* list, QAccessibleInterface* parent, int row)
        : PaintedPart(list, parent, row), m_row(row), m_index(list->model()->index(row, 0)) {}

    /// Valid while the model still shows the same item at the same row.
    bool isValid() const override {
        // A part made for row 2 becomes invalid once a row is inserted at 0 (the index moves to
        // row 3), instead of describing another item.
        return PaintedPart::isValid() && m_index.isValid() && m_index.row() == m_row;
    }
    int row() const { return m_row; }
    QModelIndex index() const { return m_index; }

    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QRect shown = list()->viewport()->rect();
        // Both rectangles are in viewport coordinates; a row scrolled fully out of view is
        // offscreen.
        state.offscreen = !shown.intersects(list()->visualRect(m_index));
        return state;
    }
    int childCount() const override {
        return isValid() ? static_cast<int>(list()->controls(m_row).size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Positions map to action ids so that a given action keeps the same cached part.
        const int action = list()->controls(m_row)[static_cast<std::size_t>(index)].action;
        return m_controls.get(action, [this, action] {
            return new ControlPart(list(), const_cast<RowPart*>(this), action);
        });
    }

protected:
    // visualRect is in viewport coordinates; it is mapped into the list widget's coordinates,
    // keeping its size.
    QRect ownerRect() const override {
        const QRect inViewport = list()->visualRect(m_index);
        return {list()->viewport()->mapTo(list(), inViewport.topLeft()), inViewport.size()};
    }
    QString name() const override {
        const QStringList texts = m_index.data(RowRole::texts).toStringList();
        // Texts {"Inbox", "12"} give "Inbox, 12"; a row with no texts falls back to its display
        // text.
        return texts.isEmpty() ? m_index.data(Qt::DisplayRole).toString()
                               : texts.join(QStringLiteral(", "));
    }

private:
    RowList* list() const { return static_cast<RowList*>(owner()); }

    int m_row;
    QPersistentModelIndex m_index;
    mutable PartCache m_controls;
};

ControlPart::ControlPart(RowList* list, RowPart* row, int action)
    : PaintedPart(list, row, action), m_row(row), m_action(action) {}

bool ControlPart::isValid() const {
    // Valid only while the row is valid and the row still shows this action among its controls.
    return m_row->isValid() && positionOf(*list(), m_row->row(), m_action) >= 0;
}

RowControl ControlPart::facts() const {
    // Asks the delegate on every call; an invalid part gets a default RowControl.
    return isValid() ? list()->rowDelegate()->control(m_row->index(), m_action) : RowControl{};
}

QAccessible::State ControlPart::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    // Focused only while the list has the keys and both its focused row and its focused action
    // match this control.
    state.focused = list()->hasFocus() && list()->focusedRow() == m_row->row() &&
                    list()->focusedAction() == m_action;
    if (facts().checkBox) {
        state.checkable = true;
        // Read from the row's check state, not the delegate; Qt::PartiallyChecked counts as
        // unchecked.
        state.checked = m_row->index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    state.offscreen = m_row->state().offscreen;
    return state;
}

void ControlPart::doAction(const QString& action) {
    // Invalid parts and unknown action names do nothing.
    if (isValid() && actionNames().contains(action)) {
        list()->rowDelegate()->press(m_row->index(), m_action);
    }
}

QRect ControlPart::ownerRect() const {
    const QRect inViewport = list()->actionRect(m_row->row(), m_action);
    return {list()->viewport()->mapTo(list(), inViewport.topLeft()), inViewport.size()};
}

} // namespace

RowListAccessible::RowListAccessible(RowList* list)
    : PaintedWidgetAccessible(list, QAccessible::List) {}

RowList* RowListAccessible::list() const {
    return static_cast<RowList*>(widget());
}

int RowListAccessible::childCount() const {
    return list()->model()->rowCount();
}

PaintedPart* RowListAccessible::makePart(int index) const {
    return new RowPart(list(), const_cast<RowListAccessible*>(this), index);
}

int RowListAccessible::partAt(const QPoint& point) const {
    // `point` is in list coordinates; indexAt expects viewport coordinates. Returns -1 where no
    // row is drawn.
    const QModelIndex index = list()->indexAt(list()->viewport()->mapFrom(list(), point));
    return index.isValid() ? index.row() : -1;
}

QAccessibleInterface* RowListAccessible::focusChild() const {
    const int row = list()->focusedRow();
    // No focus child while the list lacks the keys or has no focused row.
    if (!list()->hasFocus() || row < 0) {
        return nullptr;
    }
    QAccessibleInterface* rowPart = child(row);
    const int position = positionOf(*list(), row, list()->focusedAction());
    // Returns the control itself, not its row; null when the focused action is not among the row's
    // controls.
    return rowPart == nullptr || position < 0 ? nullptr : rowPart->child(position);
}

} // namespace fernwick::ui
