#pragma once

#include "FernwickUI/Kit/PaintedPart.h"

#include <QAccessibleWidget>

namespace fernwick::ui {

/// The interface of a widget whose accessible children are parts it paints (tabs, rows, cards):
/// child `index` is made by `makePart` on first use and kept while it is valid. The parts carry
/// their index as their key. GUI thread only.
class PaintedWidgetAccessible : public QAccessibleWidget {
public:
    PaintedWidgetAccessible(QWidget* widget, QAccessible::Role role);

    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

protected:
    /// The part shown as child `index` (0 ≤ index < childCount()).
    virtual PaintedPart* makePart(int index) const = 0;
    /// The index of the part at `point` (widget coordinates); -1 for none.
    virtual int partAt(const QPoint& point) const = 0;

private:
    mutable PartCache m_parts;
};

/// Has every `Widget` made from now on read through a `Interface` built around it (once
/// installed, later calls do nothing). Call it from the widget's constructor.
template <class Widget, class Interface> void installAccessibleInterface() {
    static bool installed = false;
    installAccessibleFactoryOnce(
        installed, [](const QString& /*className*/, QObject* object) -> QAccessibleInterface* {
            auto* widget = qobject_cast<Widget*>(object);
            return widget == nullptr ? nullptr : new Interface(widget);
        });
}

} // namespace fernwick::ui
