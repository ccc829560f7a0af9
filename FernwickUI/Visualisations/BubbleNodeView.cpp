/*
 * Draws the bubble visualisation. BubbleNodeView keeps a BubbleLayout for its width and hands each
 * new one to present inside a Scene. A Scene owns a copy of the layout plus the texts and line
 * heights its constructor works out, so drawing only reads them. drawPlain paints resting bubbles
 * in an area and drawHovered repaints one lifted bubble, both through paintBubble. paintBubble
 * gets its colours from bubbleColours, which caches the resting colours per category.
 */
#include "FernwickUI/Visualisations/BubbleNodeView.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace fernwick::ui {

namespace {

constexpr double kLabelSpacing = 3;
constexpr double kNamePadding = 8;
constexpr double kLargeIconSize = 20;
constexpr double kSmallIconSize = 14;
// The most a bubble's live look reaches beyond it: grown by 6 % of the largest radius with a
// little overshoot, and its outline.
constexpr double kLiftReach = 12;

// The glow's strength in its middle, for a bubble lifted by `hover` (0 to 1).
double glowOpacity(double hover) {
    // This is 0.25 at rest and rises to 0.45 at full lift; the same value tints the glow's centre
    // and the fill that the label colours are chosen against.
    return 0.25 + 0.2 * hover;
}

QFont nameFont(bool large) {
    return uiFont(large ? 11 : 9, QFont::Bold);
}
QFont sizeFont(bool large) {
    return uiFont(large ? 12 : 10, QFont::Black, FontDesign::rounded);
}
QFont itemsFont() {
    return uiFont(8, QFont::Normal, FontDesign::monospaced);
}

} // namespace

// The bubbles laid out for one width, with their texts; drawn on any thread.
class BubbleNodeView::Scene final : public ViewScene {
public:
    Scene(BubbleLayout layout, const QString& itemsText);

    const BubbleLayout& layout() const { return m_layout; }

    void drawPlain(QPainter& painter, const QRectF& area) const override {
        const Fonts fonts;
        for (std::size_t i = 0; i < m_layout.bubbles().size(); ++i) {
            // The rect is grown by 1 px so that a bubble whose outline or antialiased edge only
            // grazes the area is repainted too.
            if (area.intersects(itemRect(static_cast<int>(i)).adjusted(-1, -1, 1, 1))) {
                paintBubble(painter, i, 0, fonts);
            }
        }
    }
    // The bubble lifted by `hover`, over the background where it lies at rest.
    void drawHovered(QPainter& painter, int item, double hover) const override {
        const auto index = static_cast<std::size_t>(item);
        const auto& bubble = m_layout.bubbles().at(index);
        // The disc is 1.5 px wider than the bubble so it covers the resting outline. With
        // antialiasing off, its edge pixels are filled fully rather than blended, so none of that
        // outline shows through.
        const double radius = bubble.diameter / 2 + 1.5;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::contentBackground());
        painter.drawEllipse(QPointF(bubble.centerX, bubble.centerY), radius, radius);
        painter.restore();
        paintBubble(painter, index, hover, Fonts());
    }

    int itemCount() const override { return static_cast<int>(m_layout.bubbles().size()); }
    // Hits use the resting circles, so the 6 % that a lifted bubble grows by does not enlarge its
    // target.
    int itemAt(const QPointF& pos) const override { return m_layout.bubbleAt(pos.x(), pos.y()); }
    const DiskNodePtr& nodeOf(int item) const override {
        return m_layout.bubbles().at(static_cast<std::size_t>(item)).node;
    }
    QRectF itemRect(int item) const override {
        const auto& bubble = m_layout.bubbles().at(static_cast<std::size_t>(item));
        const double radius = bubble.diameter / 2;
        return {bubble.centerX - radius, bubble.centerY - radius, bubble.diameter, bubble.diameter};
    }

private:
    struct BubbleTexts {
        QString name;
        QString size;
        QString items;
    };
    // Line heights of the small [0] and large [1] type.
    struct Type {
        double iconSize = 0;
        double iconLine = 0;
        double nameLine = 0;
        double sizeLine = 0;
    };
    // Made for each drawing: a font keeps what it resolves to, for one thread.
    struct Fonts {
        std::array<QFont, 2> name{nameFont(false), nameFont(true)};
        std::array<QFont, 2> size{sizeFont(false), sizeFont(true)};
        QFont items = itemsFont();
    };
    void paintBubble(QPainter& painter, std::size_t index, double hover, const Fonts& fonts) const;

    BubbleLayout m_layout;
    std::vector<BubbleTexts> m_texts;
    std::array<Type, 2> m_type;
    double m_itemsLine = 0;
};

// Works out once everything that drawing needs: line heights for the small and large type, and,
// for each bubble in layout order (so m_texts[i] belongs to bubbles()[i]), its elided name, its
// size text and, only where a count is shown, itemsText with %1 set to the item count.
BubbleNodeView::Scene::Scene(BubbleLayout layout, const QString& itemsText)
    : m_layout(std::move(layout)) {
    for (std::size_t large = 0; large < 2; ++large) {
        auto& type = m_type[large];
        type.iconSize = large != 0 ? kLargeIconSize : kSmallIconSize;
        type.iconLine = type.iconSize * 1.2;
        type.nameLine = QFontMetricsF(nameFont(large != 0)).height();
        type.sizeLine = QFontMetricsF(sizeFont(large != 0)).height();
    }
    m_itemsLine = QFontMetricsF(itemsFont()).height();
    const std::array<QFontMetricsF, 2> nameMetrics{QFontMetricsF(nameFont(false)),
                                                   QFontMetricsF(nameFont(true))};
    for (const auto& bubble : m_layout.bubbles()) {
        const auto& node = *bubble.node;
        BubbleTexts texts;
        // Names are elided to the bubble's width less 8 px on each side, for example 101.5 px for
        // a 117.5 bubble; the max keeps that width from going negative.
        texts.name = nameMetrics[bubble.isLarge ? 1 : 0].elidedText(
            displayText(node.name()), Qt::ElideRight,
            std::max(bubble.diameter - 2 * kNamePadding, 0.0));
        texts.size = displayText(node.formattedSize());
        if (bubble.showsItemCount) {
            texts.items = itemsText.arg(static_cast<qlonglong>(node.itemCount));
        }
        m_texts.push_back(std::move(texts));
    }
}

void BubbleNodeView::warmUp() {
    // Both icons are resolved at the large size together with all five fonts, then again at the
    // small size with no fonts, matching what paintBubble asks for.
    warmUpFonts({nameFont(true), sizeFont(true), nameFont(false), sizeFont(false), itemsFont()},
                {"folder.fill", "doc.fill"}, kLargeIconSize);
    warmUpFonts({}, {"folder.fill", "doc.fill"}, kSmallIconSize);
}

BubbleNodeView::BubbleNodeView(QWidget* parent) : VisualisationView(parent) {
    // A spring of response 0.25 s and damping 0.7: a short ease with a slight overshoot.
    animateHover(300, QEasingCurve::OutBack, kLiftReach, HoveredOnTop::atOnce);
    setStretch(Stretch::width);
    setMenuEntries({MenuEntry::inspect, MenuEntry::drillDown, MenuEntry::reveal,
                    MenuEntry::separator, MenuEntry::destructiveTrash});
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const BubbleLayout& BubbleNodeView::layout() const {
    return shownLayout<Scene>();
}

int BubbleNodeView::heightForWidth(int width) const {
    // Places a copy for the requested width and leaves m_layout unchanged; the ceil keeps a
    // fractional height from being cut, so 305.2 becomes 306.
    return static_cast<int>(std::ceil(m_layout.placedFor(width).contentHeight()));
}

QSize BubbleNodeView::sizeHint() const {
    // The hint is as wide as one widest column plus padding on both sides (160 + 32 = 192) and as
    // tall as the current layout.
    return {static_cast<int>(BubbleLayout::kMaximumColumnWidth + 2 * BubbleLayout::kPadding),
            static_cast<int>(std::ceil(m_layout.contentHeight()))};
}

void BubbleNodeView::relayout(bool newData) {
    // New data re-reads root's children and sizes them again; otherwise the existing bubbles are
    // only moved for the new width. The Scene gets its own copy of the layout and the translated
    // "%1 items" text.
    m_layout = newData ? BubbleLayout::compute(root(), width()) : m_layout.placedFor(width());
    present(std::make_shared<Scene>(m_layout, tr("%1 items")), newData);
}

BubbleNodeView::BubbleColours BubbleNodeView::bubbleColours(StorageCategory category,
                                                            double hover) {
    const auto make = [](StorageCategory of, double lift) {
        BubbleColours colours;
        // The fill is the category colour at the glow's centre opacity, made opaque over the
        // content background, so the label colours are picked for contrast against a solid colour.
        colours.fill = paintedOver(withOpacity(FernwickTheme::color(of), glowOpacity(lift)),
                                   Palette::contentBackground());
        colours.name = labelColourOn(colours.fill);
        colours.size = readableLabel(whiteAt(0.9), colours.fill);
        colours.items = readableLabel(whiteAt(0.45), colours.fill);
        return colours;
    };
    if (hover != 0) {
        return make(category, std::clamp(hover, 0.0, 1.0));
    }
    // Bubbles at rest, made once per category on whichever thread draws first.
    static const auto atRest =
        madeForEveryCategory([&make](StorageCategory each) { return make(each, 0); });
    return atRest[static_cast<std::size_t>(category)];
}

void BubbleNodeView::Scene::paintBubble(QPainter& painter, std::size_t index, double hover,
                                        const Fonts& fonts) const {
    const auto& bubble = m_layout.bubbles()[index];
    const auto& texts = m_texts[index];
    const auto& node = *bubble.node;
    const QColor category = FernwickTheme::color(node.category);
    // Colours, glow and outline use the clamped hover, but the scale below uses the raw value. An
    // OutBack overshoot above 1 therefore briefly grows the bubble a little past 1.06× about its
    // centre.
    const double clampedHover = std::clamp(hover, 0.0, 1.0);
    const QPointF centre(bubble.centerX, bubble.centerY);
    const double radius = bubble.diameter / 2;

    painter.save();
    const double scale = 1 + (BubbleLayout::kHoverScale - 1) * hover;
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    QRadialGradient glow(centre, radius);
    // The first stop, 5 px from the centre, keeps a small solid core; the min keeps the stop
    // inside 0–1 when the radius is under 5. For a radius of 37.5 the stop lies at 0.133.
    glow.setColorAt(std::min(5 / radius, 1.0), withOpacity(category, glowOpacity(clampedHover)));
    glow.setColorAt(1, withOpacity(category, 0.05));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius, radius);
    // As the lift grows, the outline blends from the category colour at 0.7 opacity toward white
    // and thickens from 1 to 2 px.
    painter.setPen(
        QPen(mixColours(withOpacity(category, 0.7), Qt::white, clampedHover), 1 + clampedHover));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);

    const auto& type = m_type[bubble.isLarge ? 1 : 0];
    // The text block is the icon, name and size lines with two gaps, plus a gap and the items line
    // when there is one; the block is centred vertically on the bubble.
    double height = type.iconLine + type.nameLine + type.sizeLine + 2 * kLabelSpacing;
    if (!texts.items.isEmpty()) {
        height += kLabelSpacing + m_itemsLine;
    }
    double top = centre.y() - height / 2;
    const double left = centre.x() - radius;
    const double width = bubble.diameter;
    drawSystemIcon(painter, QRectF(left, top, width, type.iconLine),
                   node.isDirectory() ? "folder.fill" : "doc.fill", type.iconSize, category);
    top += type.iconLine + kLabelSpacing;
    const std::size_t large = bubble.isLarge ? 1 : 0;
    const BubbleColours colours = bubbleColours(node.category, clampedHover);
    painter.setFont(fonts.name[large]);
    painter.setPen(colours.name);
    painter.drawText(QRectF(left + kNamePadding, top, width - 2 * kNamePadding, type.nameLine),
                     Qt::AlignCenter | Qt::TextSingleLine, texts.name);
    top += type.nameLine + kLabelSpacing;
    painter.setFont(fonts.size[large]);
    painter.setPen(colours.size);
    // The size and items lines get twice the bubble's width, centred on it, so these texts are
    // never cut at the circle's edge; the name keeps its padding because it is already elided to
    // fit.
    painter.drawText(QRectF(left - radius, top, 2 * width, type.sizeLine),
                     Qt::AlignCenter | Qt::TextSingleLine, texts.size);
    if (!texts.items.isEmpty()) {
        top += type.sizeLine + kLabelSpacing;
        painter.setFont(fonts.items);
        painter.setPen(colours.items);
        painter.drawText(QRectF(left - radius, top, 2 * width, m_itemsLine),
                         Qt::AlignCenter | Qt::TextSingleLine, texts.items);
    }
    painter.restore();
}

} // namespace fernwick::ui
