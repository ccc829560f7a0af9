#pragma once

#include "FernwickUI/Kit/PaintedWidgetAccessible.h"

namespace fernwick::ui {

class RowList;

/// A RowList as assistive technology reads it: a list named by the list's accessible name
/// whose items are its rows, each named by the texts it draws and holding its controls (check
/// boxes and buttons, left to right) named by the delegate (RowDelegate::control). A control has
/// the focus while the list has the keys and the control is the list's focused one; pressing
/// (or toggling) it does what a click on it does. GUI thread only.
class RowListAccessible : public PaintedWidgetAccessible {
public:
    explicit RowListAccessible(RowList* list);

    int childCount() const override;
    QAccessibleInterface* focusChild() const override;

protected:
    PaintedPart* makePart(int index) const override;
    int partAt(const QPoint& point) const override;

private:
    RowList* list() const;
};

} // namespace fernwick::ui
