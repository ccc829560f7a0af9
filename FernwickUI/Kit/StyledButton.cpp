/*
 * Implements a hand-painted QAbstractButton driven by a ButtonLook. sizeHint sums whichever parts
 * are present (dots, leading icon, label, trailing icon, badge), adding spacing only between those
 * parts, then adds padding and the shadow margins. paintEvent draws the shadow, background and
 * outline, then lays the parts out: it pins the badge to the right edge first, elides the label
 * into the space left, and centres the content unless the look fills the width. buttonLook turns a
 * style, tint and control size into a look. Changing the label or look re-lays out and repaints,
 * and Return on a focused button clicks it.
 */
#include "FernwickUI/Kit/StyledButton.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Style/SystemIcons.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fernwick::ui {

namespace {

// Zero with no icon; a fixed frame width wins over the glyph's advance. sizeHint and paintEvent
// both use it, so both reserve the same width.
double iconWidth(const ButtonLook& look) {
    if (look.icon.empty()) {
        return 0;
    }
    if (look.iconFrameWidth > 0) {
        return look.iconFrameWidth;
    }
    return QFontMetricsF(systemIconFont(look.iconSize))
        .horizontalAdvance(systemIconGlyph(look.icon));
}

double trailingIconWidth(const ButtonLook& look) {
    if (look.trailingIcon.empty()) {
        return 0;
    }
    return QFontMetricsF(systemIconFont(look.trailingIconSize))
        .horizontalAdvance(systemIconGlyph(look.trailingIcon));
}

} // namespace

namespace {

// Regular gives 13, small 11, mini 9. Regular breaks out of the switch to reach the shared 13.
double defaultFontSize(ControlSize size) {
    switch (size) {
    case ControlSize::small:
        return 11;
    case ControlSize::mini:
        return 9;
    case ControlSize::regular:
        break;
    }
    return 13;
}

} // namespace

StyledButton::StyledButton(QString label, ButtonStyle style, const QColor& tint, ControlSize size,
                           QWidget* parent)
    : StyledButton(std::move(label), buttonLook(style, uiFont(defaultFontSize(size)), tint, size),
                   parent) {}

// Delegates with the label as the accessible name; the label is stored afterwards because the
// delegated constructor leaves m_label empty.
StyledButton::StyledButton(QString label, ButtonLook look, QWidget* parent)
    : StyledButton(Unlabelled{label}, std::move(look), parent) {
    Q_ASSERT_X(!label.isEmpty(), "StyledButton", "a button without a label is an IconButton");
    m_label = std::move(label);
}

StyledButton::StyledButton(const Unlabelled& unlabelled, ButtonLook look, QWidget* parent)
    : QAbstractButton(parent), m_look(std::move(look)) {
    setCursor(Qt::ArrowCursor);
    // Reached with Tab; a click does not take the focus from where the user is typing.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(unlabelled.name);
    // Only fillWidth lets the button grow sideways; the height is always fixed.
    setSizePolicy(m_look.fillWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void StyledButton::setLabel(QString label) {
    // An unchanged label returns early and skips the re-layout.
    if (label == m_label) {
        return;
    }
    m_label = std::move(label);
    setAccessibleName(m_label);
    updateGeometry();
    update();
}

void StyledButton::setLook(ButtonLook look) {
    m_look = std::move(look);
    // Repeated from the constructor so that a new look's fillWidth takes effect.
    setSizePolicy(m_look.fillWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QMarginsF StyledButton::shadowMargins() const {
    // No margins when the shadow is fully transparent or its radius is not positive.
    if (m_look.shadow.alpha() == 0 || m_look.shadowRadius <= 0) {
        return {};
    }
    // Even on both sides, so that the label stays centred where the button is placed.
    const double spread = m_look.shadowRadius / 2;
    // Top and bottom both get the offset. Radius 8 with offset 2 gives margins 4, 6, 4, 6.
    const double vertical = spread + m_look.shadowOffsetY;
    return {spread, vertical, spread, vertical};
}

QSize StyledButton::sizeHint() const {
    const QFontMetricsF text(m_look.font);
    double width = 0;
    int parts = 0;
    // Counts only non-zero parts, so spacing is added just between parts that are present.
    const auto add = [&](double part) {
        if (part > 0) {
            width += part;
            ++parts;
        }
    };
    if (!m_look.dots.empty()) {
        const auto dots = static_cast<double>(m_look.dots.size());
        // Three dots of size 6 with spacing 3 take 3*6 + 2*3 = 24.
        add(dots * m_look.dotSize + (dots - 1) * m_look.dotSpacing);
    }
    add(iconWidth(m_look));
    add(m_label.isEmpty() ? 0 : text.horizontalAdvance(m_label));
    add(trailingIconWidth(m_look));
    if (!m_look.badge.isEmpty()) {
        add(QFontMetricsF(m_look.badgeFont).horizontalAdvance(m_look.badge));
    }
    // An icon of 16 and a label of 40, with spacing 6 and paddingH 10, give 16 + 40 + 6 + 20 = 82.
    width += std::max(0, parts - 1) * m_look.spacing + 2 * m_look.paddingH;
    // Only the text and leading icon fonts set the height; dots, badge and trailing icon do not.
    double height = text.height();
    if (!m_look.icon.empty()) {
        height = std::max(height, QFontMetricsF(systemIconFont(m_look.iconSize)).height());
    }
    height += 2 * m_look.paddingV;
    const QMarginsF margins = shadowMargins();
    return {static_cast<int>(std::ceil(width + margins.left() + margins.right())),
            static_cast<int>(std::ceil(height + margins.top() + margins.bottom()))};
}

QSize StyledButton::minimumSizeHint() const {
    // Layouts cannot squeeze the button below its content width.
    return sizeHint();
}

void StyledButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is drawn in the margins outside the body.
    const QRectF body = QRectF(rect()).marginsRemoved(shadowMargins());
    if (m_look.shadow.alpha() > 0 && m_look.shadowRadius > 0) {
        drawSoftShadow(painter, body, m_look.cornerRadius, m_look.shadow, m_look.shadowRadius,
                       m_look.shadowOffsetY);
    }
    QColor background = m_look.background;
    if (isDown() && background.alpha() > 0) {
        // A pressed button is 20% lighter; a transparent background stays transparent.
        background = background.lighter(120);
    }
    if (background.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(body, m_look.cornerRadius, m_look.cornerRadius);
    }
    if (m_look.outline.alpha() > 0 && m_look.outlineWidth > 0) {
        painter.setPen(QPen(m_look.outline, m_look.outlineWidth));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen width so the stroke lies inside the body.
        const double inset = m_look.outlineWidth / 2;
        painter.drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), m_look.cornerRadius,
                                m_look.cornerRadius);
    }

    const QRectF content =
        body.adjusted(m_look.paddingH, m_look.paddingV, -m_look.paddingH, -m_look.paddingV);
    // Without a trailing spacer the content is centred in the button.
    const double natural =
        sizeHint().width() - shadowMargins().left() - shadowMargins().right() - 2 * m_look.paddingH;
    double x = m_look.fillWidth ? content.left()
                                : content.left() + std::max(0.0, (content.width() - natural) / 2);
    const double midY = content.center().y();
    if (!m_look.dots.empty()) {
        painter.setPen(Qt::NoPen);
        for (const QColor& dot : m_look.dots) {
            painter.setBrush(dot);
            painter.drawEllipse(
                QRectF(x, midY - m_look.dotSize / 2, m_look.dotSize, m_look.dotSize));
            x += m_look.dotSize + m_look.dotSpacing;
        }
        // Replaces the last dot's trailing dotSpacing with the regular spacing.
        x += m_look.spacing - m_look.dotSpacing;
    }
    if (!m_look.icon.empty()) {
        const double width = iconWidth(m_look);
        drawSystemIcon(painter, QRectF(x, content.top(), width, content.height()), m_look.icon,
                       m_look.iconSize, m_look.iconColour);
        x += width + m_look.spacing;
    }
    const QFontMetricsF metrics(m_look.font);
    double right = content.right();
    if (!m_look.badge.isEmpty()) {
        painter.setFont(m_look.badgeFont);
        painter.setPen(m_look.badgeColour);
        const double width = QFontMetricsF(m_look.badgeFont).horizontalAdvance(m_look.badge);
        painter.drawText(QRectF(right - width, content.top(), width, content.height()),
                         Qt::AlignRight | Qt::AlignVCenter, m_look.badge);
        // The badge is placed before the label so that the label knows how much room is left.
        right -= width + m_look.spacing;
    }
    if (!m_label.isEmpty()) {
        painter.setFont(m_look.font);
        painter.setPen(m_look.textColour);
        // Clamped at zero when the badge and the leading parts fill the button.
        const double available = std::max(0.0, right - x);
        const double width = std::min(metrics.horizontalAdvance(m_label), available);
        // The extra 1 and 0.5 leave a little slack, so a label whose width just equals `available`
        // is neither elided nor clipped.
        painter.drawText(QRectF(x, content.top(), width + 1, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_label, Qt::ElideRight, available + 0.5));
        // Advances by the drawn width, which may be the elided width.
        x += width + m_look.spacing;
    }
    if (!m_look.trailingIcon.empty()) {
        // The trailing icon follows the label directly; it is not aligned to the right edge.
        const double width = trailingIconWidth(m_look);
        drawSystemIcon(painter, QRectF(x, content.top(), width, content.height()),
                       m_look.trailingIcon, m_look.trailingIconSize, m_look.trailingIconColour);
    }
    if (showsFocusRing(this)) {
        drawFocusRing(painter, body, m_look.cornerRadius);
    }
}

void StyledButton::keyPressEvent(QKeyEvent* event) {
    // Return clicks the focused button; every other key, Space included, goes to QAbstractButton.
    if (returnPressesFocusedButton(event, this)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

ButtonLook buttonLook(ButtonStyle style, const QFont& font, const QColor& tint, ControlSize size) {
    ButtonLook look;
    look.font = font;
    // An invalid tint gives white text and icons.
    const QColor label = tint.isValid() ? tint : QColor(Qt::white);
    switch (style) {
    case ButtonStyle::plain:
        look.textColour = label;
        look.iconColour = label;
        look.paddingH = 0;
        look.paddingV = 0;
        // Plain returns early: no padding or background, and the size switch is skipped.
        return look;
    case ButtonStyle::bordered:
        look.textColour = label;
        look.iconColour = label;
        look.background = whiteAt(0.12);
        look.outline = whiteAt(0.08);
        look.outlineWidth = 0.5;
        break;
    case ButtonStyle::borderedProminent:
        // Prominent uses white text and fills the background with the tint, or system blue when
        // there is none; its icon colour is left at the look's default.
        look.textColour = Qt::white;
        look.background = tint.isValid() ? tint : Palette::systemBlue();
        break;
    }
    // Sets padding and corner radius for bordered and prominent styles only.
    switch (size) {
    case ControlSize::regular:
        look.paddingH = 10;
        look.paddingV = 4;
        look.cornerRadius = 5;
        break;
    case ControlSize::small:
        look.paddingH = 8;
        look.paddingV = 3;
        look.cornerRadius = 5;
        break;
    case ControlSize::mini:
        look.paddingH = 6;
        look.paddingV = 2;
        look.cornerRadius = 4;
        break;
    }
    return look;
}

ButtonLook borderedLook(const QFont& font, QColor tint) {
    return buttonLook(ButtonStyle::bordered, font, tint, ControlSize::small);
}

ButtonLook borderedProminentLook(const QFont& font, QColor tint) {
    return buttonLook(ButtonStyle::borderedProminent, font, tint, ControlSize::small);
}

} // namespace fernwick::ui
