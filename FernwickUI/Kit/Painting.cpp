/*
 * Holds drawing helpers shared by painted widgets: text fitting and placement, label colours that
 * keep a least contrast, icon and shadow drawing, and font warm-up. Colour choice runs in layers:
 * luminance feeds contrastRatio, paintedOver blends a translucent label onto its fill, and
 * readableLabel searches for the least opacity that reaches kLeastLabelContrast. Text fitting uses
 * fittedName and fitNameAndNumber, which decides whether a count can sit beside a name.
 */
#include "FernwickUI/Kit/Painting.h"

#include "FernwickUI/Style/SystemIcons.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cmath>

namespace fernwick::ui {

QRectF toQRect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

QString displayText(std::string_view text) {
    // A string_view need not end in a null, so the length is passed explicitly.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString fittedName(const QString& name, const QFontMetricsF& metrics, double room) {
    // No room, or even the ellipsis alone too wide, gives an empty string rather than text that
    // overflows.
    if (room <= 0) {
        return {};
    }
    QString elided = metrics.elidedText(name, Qt::ElideRight, room);
    return metrics.horizontalAdvance(elided) <= room ? elided : QString();
}

namespace {

// The length of `text`'s first `count` letters, in UTF-16 units (a letter with its marks, or a
// pair of surrogates, is one letter).
qsizetype lettersLength(const QString& text, int count) {
    // Steps grapheme by grapheme. Running out before `count` letters means the whole text is
    // shorter, and then its full length is returned.
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    for (int i = 0; i < count; ++i) {
        if (letters.toNextBoundary() < 0) {
            return text.size();
        }
    }
    return letters.position();
}

// Relative luminance of each 8-bit sRGB level, made once.
const std::array<double, 256>& linearLevels() {
    // Built once, on first use, from the sRGB transfer curve. A function-local static initialises
    // only once in C++.
    static const std::array<double, 256> levels = [] {
        std::array<double, 256> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            const double c = static_cast<double>(i) / 255;
            table[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return table;
    }();
    return levels;
}

double luminance(const QColor& colour) {
    // rgb() drops alpha, so translucency must be blended first, with paintedOver.
    const QRgb rgb = colour.rgb();
    const auto& levels = linearLevels();
    return 0.2126 * levels[static_cast<std::size_t>(qRed(rgb))] +
           0.7152 * levels[static_cast<std::size_t>(qGreen(rgb))] +
           0.0722 * levels[static_cast<std::size_t>(qBlue(rgb))];
}

} // namespace

// Keeps the number only if the name beside it stays whole or keeps at least its first four
// letters. Otherwise it drops the number and gives the name the whole room. For example,
// "Documents" shortened to "Docu…" keeps 4 letters and keeps the number, but "Do…" keeps 2 and the
// number goes.
NameAndNumber fitNameAndNumber(const QString& name, const QFontMetricsF& nameMetrics,
                               const QString& number, const QFontMetricsF& numberMetrics,
                               double room, double gap) {
    constexpr int kLettersKept = 4;
    if (!number.isEmpty()) {
        const double numberWidth = numberMetrics.horizontalAdvance(number);
        QString elided = fittedName(name, nameMetrics, room - numberWidth - gap);
        // The elided name keeps a prefix of the name; its ellipsis is not part of it.
        const qsizetype kept =
            std::mismatch(elided.begin(), elided.end(), name.begin(), name.end()).first -
            elided.begin();
        // kept counts UTF-16 units and lettersLength converts four letters into units, so a letter
        // with marks still counts as one.
        if (elided == name || (!elided.isEmpty() && kept >= lettersLength(name, kLettersKept))) {
            return {std::move(elided), number, numberWidth};
        }
    }
    return {fittedName(name, nameMetrics, room), QString(), 0};
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = luminance(a);
    const double second = luminance(b);
    // The lighter luminance goes on top, so the order of the arguments does not matter. The ratio
    // runs from 1 (the same colour) up to 21 (black and white).
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Blends each channel by top's alpha and ignores below's alpha, so the result is opaque. For
// example, white at alpha 0.5 over black gives mid grey.
QColor paintedOver(const QColor& top, const QColor& below) {
    const double alpha = top.alphaF();
    const auto blend = [alpha](float over, float under) {
        return static_cast<float>(over * alpha + under * (1 - alpha));
    };
    return QColor::fromRgbF(blend(top.redF(), below.redF()), blend(top.greenF(), below.greenF()),
                            blend(top.blueF(), below.blueF()));
}

double labelContrast(const QColor& label, const QColor& fill) {
    return contrastRatio(paintedOver(label, fill), fill);
}

QColor readableLabel(const QColor& preferred, const QColor& fill) {
    if (labelContrast(preferred, fill) >= kLeastLabelContrast) {
        return preferred;
    }
    // The opacity is never lowered below the preferred colour's own.
    const int least = preferred.alpha();
    // Tries the preferred hue first, then white, then the theme's label for light fills. Each is
    // tried first at full opacity, to see whether it can reach the contrast at all.
    for (QColor candidate : {preferred, QColor(Qt::white), Palette::labelOnLightFill()}) {
        candidate.setAlpha(255);
        if (labelContrast(candidate, fill) < kLeastLabelContrast) {
            continue;
        }
        // The least opacity that reaches it, by halving: `low` falls short, `high` reaches.
        candidate.setAlpha(least);
        if (labelContrast(candidate, fill) >= kLeastLabelContrast) {
            return candidate;
        }
        // A binary search over alpha in (least, 255]. From 128 and 255 it tries 191, then 159 or
        // 223, and so on until the two differ by 1; high is then the least alpha that passes.
        int low = least;
        int high = 255;
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            candidate.setAlpha(middle);
            (labelContrast(candidate, fill) >= kLeastLabelContrast ? high : low) = middle;
        }
        candidate.setAlpha(high);
        return candidate;
    }
    // Returned with its own alpha when no candidate reaches the contrast even at full opacity.
    return Palette::labelOnLightFill();
}

QColor labelColourOn(const QColor& fill) {
    return readableLabel(Qt::white, fill);
}

void drawSystemIcon(QPainter& painter, const QRectF& box, std::string_view name, double size,
                    const QColor& colour, Qt::Alignment alignment) {
    painter.save();
    painter.setFont(systemIconFont(size));
    painter.setPen(colour);
    painter.drawText(box, static_cast<int>(alignment), systemIconGlyph(name));
    painter.restore();
}

void drawLeftText(QPainter& painter, const QRectF& box, const QString& text) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    // Any line break or tab sends the text to the rectangle-based drawText, which handles these
    // characters.
    const bool oneLine = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
    // At a fractional scale the two ways place the glyphs a fraction of a pixel apart.
    const QTransform& device = painter.deviceTransform();
    // The point-based path is used only at a uniform whole-number scale with no rotation or shear.
    const bool wholeScale = device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
                            device.m11() == std::round(device.m11());
    // Text taller than the box also goes to the rectangle-based drawText, which centres it
    // vertically.
    if (!oneLine || !wholeScale || metrics.height() > box.height()) {
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        return;
    }
    // Centres the line box and draws at its baseline. With a box height of 30, a line height of 18
    // and an ascent of 14, the baseline lies 6 + 14 = 20 below the box's top.
    painter.drawText(
        QPointF(box.left(), box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent()),
        text);
}

void drawSoftShadow(QPainter& painter, const QRectF& rect, double cornerRadius,
                    const QColor& colour, double radius, double offsetY) {
    constexpr int kSteps = 4;
    painter.save();
    painter.setPen(Qt::NoPen);
    const QRectF base = rect.translated(0, offsetY);
    // Layers run from widest (spread radius/2) to narrowest (radius/8); radius 8 gives spreads 4,
    // 3, 2 and 1. A point near the rectangle lies under more layers than one at the outer edge.
    for (int step = kSteps; step >= 1; --step) {
        const double spread = radius * step / kSteps / 2;
        painter.setBrush(withOpacity(colour, 1.0 / kSteps));
        // Growing the corner radius by the spread keeps each layer's corners concentric with the
        // card's.
        painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread),
                                cornerRadius + spread, cornerRadius + spread);
    }
    painter.restore();
}

void warmUpFonts(std::initializer_list<QFont> fonts, std::initializer_list<std::string_view> icons,
                 double iconSize) {
    static const QString kCommon =
        QStringLiteral("0123456789 .,:;-_()[]%+&'/…KMGTB abcdefghijklmnopqrstuvwxyz "
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The image's pixels are never initialised or read; it is only a target to draw into.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QFont& font : fonts) {
        painter.setFont(font);
        // Draws the common characters once in each font, before any widget draws them.
        painter.drawText(QPointF(0, 40), kCommon);
        // Measured text takes the font as it is, not as drawn on a device.
        static_cast<void>(QFontMetricsF(font).horizontalAdvance(kCommon));
    }
    for (const std::string_view icon : icons) {
        // Icons go through drawSystemIcon, so they use the same icon font at `iconSize` as later
        // drawing.
        drawSystemIcon(painter, QRectF(0, 0, 48, 48), icon, iconSize, Qt::white);
    }
}

} // namespace fernwick::ui
