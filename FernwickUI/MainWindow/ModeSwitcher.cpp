/*
 * Draws a row of buttons, one per storage visual mode, with a blue pill behind the selected one.
 * relayout measures each button from its icon and label, with the selected label in the heavier
 * font, so a change of mode re-measures the row. setMode then slides the pill from where it was
 * drawn to the new button. Keyboard focus walks the buttons apart from the selection, and Space,
 * Return or a click hands a button to choose.
 */
#include "FernwickUI/MainWindow/ModeSwitcher.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/MainWindow/ModeSwitcherAccessible.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Style/SystemIcons.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace fernwick::ui {

namespace {
constexpr double kTrackPadding = 2;
constexpr double kButtonSpacing = 2;
constexpr double kPaddingH = 7;
constexpr double kPaddingV = 4;
constexpr double kIconSize = 9;
constexpr double kIconSpacing = 4;

// The selected label is DemiBold, so its button is wider than when unselected; relayout has to run
// after every change of m_mode.
QFont labelFont(bool selected) {
    return uiFont(10, selected ? QFont::DemiBold : QFont::Normal);
}

double iconWidth(StorageVisualMode mode) {
    return QFontMetricsF(systemIconFont(kIconSize)).horizontalAdvance(systemIconGlyph(icon(mode)));
}

QString labelOf(StorageVisualMode mode) {
    return QString::fromUtf8(rawValue(mode).data(), static_cast<qsizetype>(rawValue(mode).size()));
}

} // namespace

ModeSwitcher::ModeSwitcher(QWidget* parent) : QWidget(parent) {
    installAccessibleInterface<ModeSwitcher, ModeSwitcherAccessible>();
    setAccessibleName(QStringLiteral("Visual Mode"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab only: a click chooses a mode without taking keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    m_animation.setDuration(160);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    // Each frame interpolates only x and width, from m_pillFrom to the target button read afresh;
    // y and height come straight from the target, since every button shares them. At t = 0.5 with
    // x going from 2 to 72, the pill sits at 37.
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const QRectF target = buttonRect(m_mode);
        const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
        m_pill = QRectF(lerp(m_pillFrom.x(), target.x()), target.y(),
                        lerp(m_pillFrom.width(), target.width()), target.height());
        update();
    });
    // The buttons must exist before buttonRect can place the first pill.
    relayout();
    m_pill = buttonRect(m_mode);
}

void ModeSwitcher::relayout() {
    m_buttons.clear();
    const double textHeight = QFontMetricsF(labelFont(true)).height();
    const double height = textHeight + 2 * kPaddingV;
    double x = kTrackPadding;
    // Each button is 2·7 + icon + 4 + label wide, rounded up: an icon of 9.3 and a label of 40.2
    // give 67.5, so 68, and the next button starts at 2 + 68 + 2 = 72.
    for (StorageVisualMode mode : allStorageVisualModes()) {
        const double width =
            2 * kPaddingH + iconWidth(mode) + kIconSpacing +
            QFontMetricsF(labelFont(mode == m_mode)).horizontalAdvance(labelOf(mode));
        m_buttons.emplace_back(x, kTrackPadding, std::ceil(width), height);
        x += std::ceil(width) + kButtonSpacing;
    }
    updateGeometry();
}

QSize ModeSwitcher::sizeHint() const {
    if (m_buttons.empty()) {
        return {};
    }
    return {static_cast<int>(std::ceil(m_buttons.back().right() + kTrackPadding)),
            static_cast<int>(std::ceil(m_buttons.back().bottom() + kTrackPadding))};
}

// Indexes by the mode's value, so allStorageVisualModes must list the modes in value order for
// relayout's rectangles to line up; at() throws while m_buttons is still empty.
QRectF ModeSwitcher::buttonRect(StorageVisualMode mode) const {
    return m_buttons.at(static_cast<std::size_t>(mode));
}

void ModeSwitcher::setMode(StorageVisualMode mode, bool animated) {
    if (mode == m_mode) {
        return;
    }
    // Taken before relayout moves the buttons, so the slide starts from the pill as drawn, even
    // part-way through an earlier slide.
    m_pillFrom = m_pill;
    const StorageVisualMode previous = m_mode;
    m_mode = mode;
    QAccessible::State checked;
    checked.checked = true;
    checked.selected = true;
    // Both the button losing the selection and the one gaining it are announced.
    announcePartState(this, {static_cast<int>(previous)}, checked);
    announcePartState(this, {static_cast<int>(mode)}, checked);
    relayout();
    // Stopped first so that a running slide cannot keep moving the pill after an unanimated jump.
    m_animation.stop();
    if (animated) {
        m_animation.start();
    } else {
        m_pill = buttonRect(m_mode);
    }
    update();
}

void ModeSwitcher::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(whiteAt(0.05));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setBrush(Palette::selectionBlue());
    painter.drawRoundedRect(m_pill, 5, 5);
    for (StorageVisualMode mode : allStorageVisualModes()) {
        const bool selected = mode == m_mode;
        const QRectF box = buttonRect(mode).adjusted(kPaddingH, 0, -kPaddingH, 0);
        const QColor colour = selected ? QColor(Qt::white) : whiteAt(0.6);
        const double glyph = iconWidth(mode);
        drawSystemIcon(painter, QRectF(box.left(), box.top(), glyph, box.height()), icon(mode),
                       kIconSize, colour);
        painter.setFont(labelFont(selected));
        painter.setPen(colour);
        painter.drawText(QRectF(box.left() + glyph + kIconSpacing, box.top(),
                                box.width() - glyph - kIconSpacing + 1, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, labelOf(mode));
    }
    if (showsFocusRing(this)) {
        drawFocusRing(painter, buttonRect(m_focused), 5);
    }
}

void ModeSwitcher::focusInEvent(QFocusEvent* event) {
    // Shift+Tab comes in at the last button, everything else at the first.
    const auto& modes = allStorageVisualModes();
    m_focused = event->reason() == Qt::BacktabFocusReason ? modes.back() : modes.front();
    QWidget::focusInEvent(event);
    announcePartFocus(this, {static_cast<int>(m_focused)});
}

bool ModeSwitcher::moveFocus(bool next) {
    const auto& modes = allStorageVisualModes();
    const auto index = static_cast<std::size_t>(m_focused);
    // At either end it reports false and changes nothing: with focus on the last button, Tab falls
    // through to QWidget and leaves the switcher.
    if (next ? index + 1 >= modes.size() : index == 0) {
        return false;
    }
    m_focused = modes[next ? index + 1 : index - 1];
    announcePartFocus(this, {static_cast<int>(m_focused)});
    update();
    return true;
}

bool ModeSwitcher::focusNextPrevChild(bool next) {
    // Tab walks through the buttons before it leaves the switcher.
    if (hasFocus() && moveFocus(next)) {
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void ModeSwitcher::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || returnPressesFocusedButton(event, this)) {
        choose(m_focused);
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // The result is ignored: the arrows stop at the ends instead of leaving the switcher.
        moveFocus(event->key() == Qt::Key_Right);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ModeSwitcher::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on the left button's release only; a release in the padding or in the gaps between
    // buttons chooses nothing.
    if (event->button() != Qt::LeftButton) {
        return;
    }
    for (StorageVisualMode mode : allStorageVisualModes()) {
        if (buttonRect(mode).contains(event->position())) {
            choose(mode);
            return;
        }
    }
}

} // namespace fernwick::ui
