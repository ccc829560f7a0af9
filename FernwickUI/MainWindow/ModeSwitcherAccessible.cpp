/*
 * Exposes the mode switcher to assistive technology as a page tab list whose children are ModeTab
 * parts, one per entry of allStorageVisualModes, built on demand by makePart. Each tab reads its
 * checked, focused, enabled and visible state live from the switcher, so nothing is cached between
 * queries. Its press action goes through ModeSwitcher::choose, which emits the same signal a click
 * does. Hit tests and focus both map a mode to a child index by its numeric value.
 */
#include "FernwickUI/MainWindow/ModeSwitcherAccessible.h"

#include "FernwickUI/MainWindow/ModeSwitcher.h"

namespace fernwick::ui {

namespace {

class ModeTab final : public PaintedPart {
public:
    ModeTab(ModeSwitcher* switcher, QAccessibleInterface* parent, StorageVisualMode mode)
        : PaintedPart(switcher, parent, static_cast<int>(mode)), m_mode(mode) {}

    QAccessible::Role role() const override { return QAccessible::PageTab; }
    // When the switcher is gone, the tab reports only invalid. Otherwise checked and selected both
    // mirror the current mode, and focused needs both the widget's focus and its focused button to
    // be this mode.
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto* switcher = static_cast<const ModeSwitcher*>(owner());
        if (switcher == nullptr) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        state.checkable = true;
        state.checked = switcher->mode() == m_mode;
        state.selected = state.checked;
        state.focused = switcher->hasFocus() && switcher->focusedMode() == m_mode;
        state.disabled = !switcher->isEnabled();
        state.invisible = !switcher->isVisible();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && owner() != nullptr) {
            static_cast<ModeSwitcher*>(owner())->choose(m_mode);
        }
    }

protected:
    QRect ownerRect() const override {
        return static_cast<const ModeSwitcher*>(owner())->buttonRect(m_mode).toAlignedRect();
    }
    // The name is the mode's raw value, decoded as UTF-8 with its explicit length, so it need not
    // be null-terminated.
    QString name() const override {
        return QString::fromUtf8(rawValue(m_mode).data(),
                                 static_cast<qsizetype>(rawValue(m_mode).size()));
    }

private:
    StorageVisualMode m_mode;
};

} // namespace

ModeSwitcherAccessible::ModeSwitcherAccessible(ModeSwitcher* switcher)
    : PaintedWidgetAccessible(switcher, QAccessible::PageTabList) {}

ModeSwitcher* ModeSwitcherAccessible::switcher() const {
    return static_cast<ModeSwitcher*>(widget());
}

int ModeSwitcherAccessible::childCount() const {
    return static_cast<int>(allStorageVisualModes().size());
}

PaintedPart* ModeSwitcherAccessible::makePart(int index) const {
    return new ModeTab(switcher(), const_cast<ModeSwitcherAccessible*>(this),
                       allStorageVisualModes()[static_cast<std::size_t>(index)]);
}

// Returns the mode's numeric value as the child index, the numbering makePart and focusChild also
// use; -1 when the point is outside every button.
int ModeSwitcherAccessible::partAt(const QPoint& point) const {
    for (StorageVisualMode mode : allStorageVisualModes()) {
        if (switcher()->buttonRect(mode).contains(point)) {
            return static_cast<int>(mode);
        }
    }
    return -1;
}

QAccessibleInterface* ModeSwitcherAccessible::focusChild() const {
    return switcher()->hasFocus() ? child(static_cast<int>(switcher()->focusedMode())) : nullptr;
}

} // namespace fernwick::ui
