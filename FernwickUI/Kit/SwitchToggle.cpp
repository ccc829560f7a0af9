/*
 * Draws a checkable on/off switch as a fixed 32 by 18 track centred in whatever rect the widget is
 * given. A paint fills the track with the primary blue when checked and the off colour otherwise,
 * then puts the white knob at the matching end. The focus ring is added around the track only
 * while keyboard focus shows, and a disabled switch is drawn at 40% opacity.
 */
#include "FernwickUI/Kit/SwitchToggle.h"

#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/Palette.h"

#include <QPainter>

namespace fernwick::ui {

namespace {
constexpr int kTrackWidth = 32;
constexpr int kTrackHeight = 18;
constexpr double kKnobInset = 2;
} // namespace

SwitchToggle::SwitchToggle(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(name);
    setCheckable(true);
    setCursor(Qt::ArrowCursor);
    // Reached with Tab, toggled with Space; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    // Fixed in both directions, so layouts keep the switch at its sizeHint of 32 by 18.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchToggle::sizeHint() const {
    return {kTrackWidth, kTrackHeight};
}

void SwitchToggle::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    // Centred rather than anchored at the corner, so a larger allocation still draws the fixed
    // track in the middle: a widget 40 wide puts the track's left edge at 4.
    const QRectF track(QPointF((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0),
                       QSizeF(kTrackWidth, kTrackHeight));
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? FernwickTheme::primaryBlue() : Palette::switchTrackOff());
    painter.drawRoundedRect(track, radius, radius);
    // With the track 18 high and an inset of 2, the knob is 14 across: 2 from each edge
    // vertically.
    const double knob = track.height() - 2 * kKnobInset;
    // For a track from 0 to 32, the checked knob starts at 32 - 2 - 14 = 16 and the unchecked knob
    // at 2.
    const double x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
    if (showsFocusRing(this)) {
        drawFocusRing(painter, track, radius);
    }
}

} // namespace fernwick::ui
