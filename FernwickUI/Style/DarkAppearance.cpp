/*
 * Builds the application's dark look from two parts: a palette with fixed colours for the standard
 * roles, and a proxy over the Fusion style that redraws scroll bars and drops etched disabled text
 * in menus. applyDarkAppearance installs the style first, then the palette, then calls
 * systemIconFontFamily. In the proxy, subControlRect works out the groove, handle and page areas,
 * and drawComplexControl paints from that same handle rectangle, so what is clicked matches what
 * is drawn. Every other control, and every metric except the two it overrides, comes from the base
 * style.
 */
#include "FernwickUI/Style/DarkAppearance.h"
#include "FernwickUI/Style/SystemIcons.h"

#include "FernwickUI/Style/Palette.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace fernwick::ui {

namespace {

// Thickness of a scroll bar in pixels, returned for PM_ScrollBarExtent.
constexpr int kScrollBarExtent = 10;
// Shortest handle in pixels. subControlRect caps this at the groove length, so a groove shorter
// than 28 still holds a whole handle.
constexpr int kHandleMinimum = 28;
// Space on each side between the handle's computed rectangle and the rounded shape that is
// painted.
constexpr double kHandleInset = 2;

// The window's one scroll bar: a dark track without arrow buttons and a rounded handle that
// brightens while pointed at or dragged; menus without etched text. Everything else is the base
// style's.
class DarkScrollBarStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // A menu's disabled lines (the tray menu's name and free space) are plain, dim text: an
    // etched copy in the light colour reads as a doubled line on the dark menu.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_EtchDisabledText && qobject_cast<const QMenu*>(widget) != nullptr) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    // Only the bar's thickness and the handle's minimum length change here.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ScrollBarExtent:
            return kScrollBarExtent;
        case PM_ScrollBarSliderMin:
            return kHandleMinimum;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Lays a scroll bar out as a groove and a handle only. The handle's length is the page's share
    // of the whole scrolled span, and its start follows sliderPosition across the free length. The
    // two page areas fill the space before and after the handle.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
        const QRect groove = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? groove.height() : groove.width();
        const int range = bar->maximum - bar->minimum;
        // With a range of zero there is nothing to scroll, so the handle fills the whole groove.
        int handle = length;
        if (range > 0) {
            // Example: pageStep 100 over range 300 gives a share of 100/400 = 0.25, so a 400-pixel
            // groove gets a 100-pixel handle. A smaller result is raised to kHandleMinimum but
            // never past length.
            const double share =
                static_cast<double>(bar->pageStep) / (static_cast<double>(range) + bar->pageStep);
            handle = std::clamp(static_cast<int>(length * share), std::min(kHandleMinimum, length),
                                length);
        }
        // Maps the position onto 0..(length − handle) pixels, reversed when upsideDown. Example:
        // minimum 0, maximum 300, position 150 and a free length of 300 gives start 150.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handle, bar->upsideDown);
        // Turns an offset and a length along the bar into a rectangle that spans the bar's full
        // thickness.
        const auto span = [&](int from, int size) {
            return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                            : QRect(groove.left() + from, groove.top(), size, groove.height());
        };
        switch (part) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            // The area after the handle runs to the groove's end: length minus start minus handle.
            return span(start + handle, length - start - handle);
        default: // the arrow buttons and the first and last positions: none
            return {};
        }
    }

    // Paints a scroll bar as a filled track. It adds a rounded handle only when there is a range
    // to scroll.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // save and restore keep the antialiasing, pen and brush set below from carrying over to
        // later painting.
        painter->save();
        painter->fillRect(bar->rect, Palette::scrollBarTrack());
        if (bar->maximum > bar->minimum) {
            const QRectF handle =
                QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                    .adjusted(kHandleInset, kHandleInset, -kHandleInset, -kHandleInset);
            // The handle takes the active colour only while it is the active part and is hovered
            // or pressed.
            const bool active = (bar->activeSubControls & SC_ScrollBarSlider) != 0 &&
                                (bar->state & (State_MouseOver | State_Sunken)) != 0;
            // A radius of half the shorter side makes both ends fully round.
            const double radius = std::min(handle.width(), handle.height()) / 2;
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(active ? Palette::scrollBarHandleActive()
                                     : Palette::scrollBarHandle());
            painter->drawRoundedRect(handle, radius, radius);
        }
        painter->restore();
    }
};

} // namespace

// Builds the palette. The role-only calls set a colour in every colour group, and the Disabled
// calls then override three text roles with one shared colour.
QPalette darkPalette() {
    QPalette palette;
    const QColor window(30, 30, 32);
    const QColor base(24, 24, 26);
    const QColor text(235, 235, 240);
    const QColor accent(10, 132, 255);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(36, 36, 38));
    palette.setColor(QPalette::ToolTipBase, QColor(44, 44, 46));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(44, 44, 46));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::PlaceholderText, QColor(142, 142, 147));
    // These must come after the calls above: those set every group, so running them later would
    // overwrite the disabled colours.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 115));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 110, 115));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 110, 115));
    return palette;
}

void applyDarkAppearance(QApplication& app) {
    // The proxy takes ownership of the base style, the application of the proxy.
    app.setStyle(new DarkScrollBarStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    app.setPalette(darkPalette());
    systemIconFontFamily();
}

} // namespace fernwick::ui
