#pragma once

#include "FernwickUI/Kit/PaintedWidgetAccessible.h"

namespace fernwick::ui {

class ModeSwitcher;

/// The mode switcher as assistive technology reads it: a page tab list whose seven page tabs,
/// in mode order, carry the modes' labels; the current mode's tab is checked (and selected),
/// the tab with the keyboard focus is focused while the switcher has the keys, and pressing a
/// tab chooses its mode as a click does. GUI thread only.
class ModeSwitcherAccessible : public PaintedWidgetAccessible {
public:
    explicit ModeSwitcherAccessible(ModeSwitcher* switcher);

    int childCount() const override;
    QAccessibleInterface* focusChild() const override;

protected:
    PaintedPart* makePart(int index) const override;
    int partAt(const QPoint& point) const override;

private:
    ModeSwitcher* switcher() const;
};

} // namespace fernwick::ui
