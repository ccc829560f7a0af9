/*
 * Draws the tool screens' checkbox through paintCheckBox, the same routine list delegates call
 * with their own painter, and gives delegates checkBoxRect to place that box in a row and test
 * clicks against it. The widget itself only sizes itself and adds the keyboard focus ring over the
 * shared drawing.
 */
#include "FernwickUI/Kit/CheckBox.h"

#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fernwick::ui {

namespace {
// The box's corner radius (3.5) one point further out.
constexpr double kRingRadius = 4.5;
} // namespace

CheckBox::CheckBox(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(name);
    setCheckable(true);
    setCursor(Qt::ArrowCursor);
    // Reached with Tab, toggled with Space; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CheckBox::sizeHint() const {
    // With kSide 14, the hint is 16 by 16: ceil(14) plus one point on each side, the margin the
    // focus ring is drawn in.
    const int side = static_cast<int>(std::ceil(kSide)) + 2;
    return {side, side};
}

void CheckBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paintCheckBox(painter, QRectF(rect()), isChecked(), isEnabled());
    if (showsFocusRing(this)) {
        // Around the box, in the point its size keeps free on each side.
        drawFocusRing(painter, QRectF(rect()), kRingRadius);
    }
}

QRectF checkBoxRect(const QRectF& row, double left) {
    return {left, row.center().y() - CheckBox::kSide / 2, CheckBox::kSide, CheckBox::kSide};
}

void paintCheckBox(QPainter& painter, const QRectF& box, bool checked, bool enabled) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies rather than sets the opacity, so a delegate that already faded its painter stays
    // faded; a disabled box at full opacity draws at 0.4.
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : 0.4));
    const QRectF square(box.center().x() - CheckBox::kSide / 2,
                        box.center().y() - CheckBox::kSide / 2, CheckBox::kSide, CheckBox::kSide);
    // Half a point in from each edge, so the centred 1-point outline stays within the kSide
    // square.
    const QRectF inner = square.adjusted(0.5, 0.5, -0.5, -0.5);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(FernwickTheme::primaryBlue());
        painter.drawRoundedRect(inner, 3.5, 3.5);
        QPainterPath tick;
        // The tick's three points are offsets from the square's edges, so the tick moves with the
        // box wherever it is centred.
        tick.moveTo(square.left() + 3.5, square.center().y() + 0.2);
        tick.lineTo(square.left() + 6, square.bottom() - 3.8);
        tick.lineTo(square.right() - 3.2, square.top() + 3.8);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        painter.setPen(QPen(Palette::checkBoxOutline(), 1));
        painter.setBrush(Palette::checkBoxFill());
        painter.drawRoundedRect(inner, 3.5, 3.5);
    }
    painter.restore();
}

} // namespace fernwick::ui
