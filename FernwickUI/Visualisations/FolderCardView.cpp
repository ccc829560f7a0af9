/*
 * Paints the "Folders" cards and answers hit tests for them. relayout builds a new
 * FolderCardLayout for the view's width: from the root on new data, or by re-placing the current
 * cards otherwise. It hands that layout to a Scene through a shared pointer, so a scene still
 * being drawn keeps its layout while m_layout moves on. The scene draws only the cards meeting the
 * drawn area, making each card's strings, elided to the card, as it paints it. A hovered card is
 * redrawn alone over a cleared background with colours blended by the hover amount; resting
 * colours are made once per category.
 */
#include "FernwickUI/Visualisations/FolderCardView.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace fernwick::ui {

namespace {

// Heights in points of the name line and of the category line, which starts 2 points under the
// name line.
constexpr double kNameLine = 15;
constexpr double kCategoryLine = 11;
// Height of the item badge's text line; the badge itself is drawn 4 points taller.
constexpr double kBadgeLine = 12;
// Point size of the folder and document glyphs that warmUp loads; paintCard passes the same 18.
constexpr double kIconSize = 18;

QFont nameFont() {
    return uiFont(12, QFont::Bold);
}
QFont categoryFont() {
    return uiFont(9, QFont::Medium);
}
QFont badgeFont() {
    return uiFont(9, QFont::Normal, FontDesign::monospaced);
}
QFont sizeFont() {
    return uiFont(15, QFont::Black, FontDesign::rounded);
}
QFont percentFont() {
    return uiFont(10, QFont::DemiBold, FontDesign::monospaced);
}

// The room the name and category have between the icon tile and the item badge (if any).
double textWidth(const Rect& frame, double itemsWidth, bool hasItems) {
    const double contentRight = frame.maxX() - FolderCardLayout::kCardPadding;
    const double textLeft = FolderCardLayout::iconTileRect(frame).maxX() + 8;
    // The badge takes its text width plus 10 points of padding, and 8 more points separate it from
    // the text: with a 40-point badge text, textRight is contentRight − 58.
    const double textRight = hasItems ? contentRight - itemsWidth - 10 - 8 : contentRight;
    // Clamped at 0 so a card too narrow for any text elides its name and category to nothing
    // rather than getting a negative width.
    return std::max(textRight - textLeft, 0.0);
}

// Three passes. First a shadow whose colour moves from black towards the category tint, and whose
// size argument grows from 4 to 8, as hover goes from 0 to 1. Then the filled rounded body. Then
// an outline that turns from faint white to the category colour and thickens from 1 to 1.5.
void paintChrome(QPainter& painter, const QRectF& frame, const QColor& category, double hover) {
    drawSoftShadow(painter, frame, 10, mixColours(blackAt(0.3), withOpacity(category, 0.2), hover),
                   4 + 4 * hover, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mixColours(Palette::folderCardRest(), Palette::folderCardHover(), hover));
    painter.drawRoundedRect(frame, 10, 10);
    painter.setPen(
        QPen(mixColours(whiteAt(0.08), withOpacity(category, 0.8), hover), 1 + 0.5 * hover));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 10, 10);
}

} // namespace

// The cards laid out for one width; drawn on any thread, each with texts made as it is drawn.
class FolderCardView::Scene final : public ViewScene {
public:
    // The size font's ascent is measured once here, so each card's value row gets its baseline
    // without building font metrics again.
    Scene(std::shared_ptr<const FolderCardLayout> layout, QString itemsText)
        : m_layout(std::move(layout)), m_itemsText(std::move(itemsText)),
          m_sizeAscent(QFontMetricsF(sizeFont()).ascent()) {}

    const FolderCardLayout& layout() const { return *m_layout; }

    void drawPlain(QPainter& painter, const QRectF& area) const override {
        // A card's drawing reaches 4 points above it and 8 below (the shadow, hovered).
        const auto [first, last] = m_layout->cardsInBand(area.top() - 10, area.bottom() + 10);
        // One Fonts set serves every card of this drawing and is dropped afterwards.
        const Fonts fonts;
        for (int i = first; i < last; ++i) {
            paintCard(painter, static_cast<std::size_t>(i), 0, fonts);
        }
    }
    // The card lifted by `hover`, over the background where it and its shadow lie at rest.
    void drawHovered(QPainter& painter, int item, double hover) const override {
        // Saved and restored so turning antialiasing off stays inside this fill. The rect is grown
        // 3 points at each side, 1 above and 5 below, so the resting card's shadow is wiped too
        // before the lifted card is drawn over it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(itemRect(item).adjusted(-3, -1, 3, 5), Palette::contentBackground());
        painter.restore();
        paintCard(painter, static_cast<std::size_t>(item), hover, Fonts());
    }

    int itemCount() const override { return static_cast<int>(m_layout->cards().size()); }
    int itemAt(const QPointF& pos) const override { return m_layout->cardAt(pos.x(), pos.y()); }
    // cards().at() throws for an index outside the cards instead of reading past them.
    const DiskNodePtr& nodeOf(int item) const override {
        return m_layout->cards().at(static_cast<std::size_t>(item)).node;
    }
    QRectF itemRect(int item) const override {
        return toQRect(m_layout->cards().at(static_cast<std::size_t>(item)).frame);
    }
    // Example with kPitch 115 (103 + 12): top 300 gives floor(286 / 115) = 2 and a cut at 14 + 230
    // − 6 = 238; bottom 500 gives ceil(486 / 115) = 5 and a cut at 583. Row 0's cut is 8, and a
    // top far above the cards is held at 0 by the max.
    std::pair<double, double> cutsAround(double top, double bottom) const override {
        // Halfway between rows of cards, where a resting card's shadow (4 points below it)
        // does not reach.
        constexpr double kPitch = FolderCardLayout::kCardHeight + FolderCardLayout::kSpacing;
        const auto cut = [](double row) {
            return std::max(0.0, FolderCardLayout::kPadding + row * kPitch -
                                     FolderCardLayout::kSpacing / 2);
        };
        return {cut(std::floor((top - FolderCardLayout::kPadding) / kPitch)),
                cut(std::ceil((bottom - FolderCardLayout::kPadding) / kPitch))};
    }

private:
    // Made for each drawing: a font keeps what it resolves to, for one thread.
    struct Fonts {
        QFont name = nameFont();
        QFont category = categoryFont();
        QFont badge = badgeFont();
        QFont size = sizeFont();
        QFont percent = percentFont();
    };
    // Texts of one card, made for each paint. For files, items stays empty and itemsWidth 0, which
    // is how paintCard and textWidth tell that no badge is drawn.
    struct CardTexts {
        QString size;
        QString percent;
        QString items; ///< empty for files
        QString elidedName;
        QString elidedCategory;
        double itemsWidth = 0;
        double percentWidth = 0;
    };
    CardTexts textsOf(const FolderCardLayout::Card& card, const Fonts& fonts) const;
    void paintCard(QPainter& painter, std::size_t index, double hover, const Fonts& fonts) const;

    std::shared_ptr<const FolderCardLayout> m_layout;
    // The translated "%1 items" pattern, filled with each folder's item count when its card is
    // drawn.
    QString m_itemsText;
    double m_sizeAscent;
};

// Loads all five card fonts and both glyphs up front, at the size the cards draw them.
void FolderCardView::warmUp() {
    warmUpFonts({nameFont(), categoryFont(), badgeFont(), sizeFont(), percentFont()},
                {"folder.fill", "doc.fill"}, kIconSize);
}

FolderCardView::FolderCardView(QWidget* parent)
    : VisualisationView(parent), m_layout(std::make_shared<FolderCardLayout>()) {
    animateHover(150, QEasingCurve::InOutQuad, 12, HoveredOnTop::onceMoving);
    setStretch(Stretch::width);
    setMenuEntries({MenuEntry::inspect, MenuEntry::drillDown, MenuEntry::reveal,
                    MenuEntry::separator, MenuEntry::copyPath, MenuEntry::destructiveTrash});
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets a resizable scroll area give the view the height its cards need at the
    // current width, not the viewport's height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FolderCardView::relayout(bool newData) {
    // New data lays the children out afresh; otherwise the same cards are only re-placed for the
    // width. Either way a new layout object is made, so the one a presented Scene holds is never
    // changed under it.
    m_layout = std::make_shared<FolderCardLayout>(
        newData ? FolderCardLayout::compute(root(), width()) : m_layout->placedFor(width()));
    // The pattern is translated here, on the GUI thread, once per layout, and the scene keeps its
    // own copy.
    present(std::make_shared<Scene>(m_layout, tr("%1 items")), newData);
}

const FolderCardLayout& FolderCardView::layout() const {
    // The layout of the scene on screen, which can lag m_layout until the newest scene is
    // presented.
    return shownLayout<Scene>();
}

int FolderCardView::heightForWidth(int width) const {
    // Rounded up so a fractional content height never cuts off the bottom padding.
    return static_cast<int>(std::ceil(m_layout->contentHeightFor(width)));
}

QSize FolderCardView::sizeHint() const {
    // One minimum column plus padding on both sides (180 + 28 = 208 wide), and as tall as the
    // newest layout's cards need.
    return {
        static_cast<int>(FolderCardLayout::kMinimumColumnWidth + 2 * FolderCardLayout::kPadding),
        static_cast<int>(std::ceil(m_layout->contentHeight()))};
}

FolderCardView::Scene::CardTexts FolderCardView::Scene::textsOf(const FolderCardLayout::Card& card,
                                                                const Fonts& fonts) const {
    const auto& node = *card.node;
    CardTexts texts;
    texts.size = displayText(node.formattedSize());
    // card.percent is already whole, so 29 gives "29%".
    texts.percent = QStringLiteral("%1%").arg(card.percent);
    texts.percentWidth = QFontMetricsF(fonts.percent).horizontalAdvance(texts.percent);
    // Only folders get a badge. It reads "N items" from the folder's item count and is measured in
    // the badge font so its width can come out of the name's room.
    if (node.isDirectory()) {
        texts.items = m_itemsText.arg(static_cast<qlonglong>(node.itemCount));
        texts.itemsWidth = QFontMetricsF(fonts.badge).horizontalAdvance(texts.items);
    }
    // Name and category share one width, the same one paintCard works out again, so the elided
    // strings fit the rects they are drawn in.
    const double width = textWidth(card.frame, texts.itemsWidth, !texts.items.isEmpty());
    texts.elidedName =
        QFontMetricsF(fonts.name).elidedText(displayText(node.name()), Qt::ElideRight, width);
    texts.elidedCategory =
        QFontMetricsF(fonts.category)
            .elidedText(displayText(displayName(node.category)), Qt::ElideRight, width);
    return texts;
}

// Each label is made readable against the colour it sits on. The name, category, size and percent
// are checked against the card's blended background, and the badge text against the faint white
// badge painted over that background.
FolderCardView::CardColours FolderCardView::cardColours(StorageCategory category, double hover) {
    const auto make = [](StorageCategory of, double lift) {
        CardColours colours;
        colours.card = mixColours(Palette::folderCardRest(), Palette::folderCardHover(), lift);
        colours.name = labelColourOn(colours.card);
        colours.category = readableLabel(whiteAt(0.5), colours.card);
        colours.size = readableLabel(FernwickTheme::color(of), colours.card);
        colours.percent = readableLabel(whiteAt(0.55), colours.card);
        colours.badge = paintedOver(whiteAt(0.06), colours.card);
        colours.badgeText = readableLabel(whiteAt(0.4), colours.badge);
        return colours;
    };
    // A hovered or animating card gets colours blended for its exact hover amount on every call.
    if (hover != 0) {
        return make(category, hover);
    }
    // Cards at rest, the most drawn, made once per category on whichever thread draws first.
    static const auto atRest =
        madeForEveryCategory([&make](StorageCategory each) { return make(each, 0); });
    // Looked up by the category's numeric value.
    return atRest[static_cast<std::size_t>(category)];
}

void FolderCardView::Scene::paintCard(QPainter& painter, std::size_t index, double hover,
                                      const Fonts& fonts) const {
    // Texts and colours are made anew for each paint; nothing per card is kept between drawings.
    const auto& card = m_layout->cards()[index];
    const auto& node = *card.node;
    const CardTexts texts = textsOf(card, fonts);
    const QColor category = FernwickTheme::color(node.category);
    const CardColours colours = cardColours(node.category, hover);
    const QRectF frame = toQRect(card.frame);

    // Order matters: the chrome first, then the icon tile, badge and texts, the value row, and the
    // bar on top.
    paintChrome(painter, frame, category, hover);

    // Top row: icon tile, name and category, item badge.
    const QRectF icon = toQRect(FolderCardLayout::iconTileRect(card.frame));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(category, 0.18));
    painter.drawRoundedRect(icon, 8, 8);
    // 18 is the glyph size warmUp loaded as kIconSize.
    drawSystemIcon(painter, icon, node.isDirectory() ? "folder.fill" : "doc.fill", 18, category);

    const double textLeft = icon.right() + 8;
    const double width = textWidth(card.frame, texts.itemsWidth, !texts.items.isEmpty());
    if (!texts.items.isEmpty()) {
        const double contentRight = frame.right() - FolderCardLayout::kCardPadding;
        // The badge's right edge meets the content edge and its top meets the icon tile's top. It
        // is the text width plus 10 wide and 16 high.
        const QRectF badge(contentRight - texts.itemsWidth - 10, icon.top(), texts.itemsWidth + 10,
                           kBadgeLine + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(whiteAt(0.06));
        painter.drawRoundedRect(badge, 4, 4);
        painter.setFont(fonts.badge);
        painter.setPen(colours.badgeText);
        painter.drawText(badge, Qt::AlignCenter, texts.items);
    }
    painter.setFont(fonts.name);
    painter.setPen(colours.name);
    drawLeftText(painter, QRectF(textLeft, icon.top(), width, kNameLine), texts.elidedName);
    painter.setFont(fonts.category);
    painter.setPen(colours.category);
    drawLeftText(painter, QRectF(textLeft, icon.top() + kNameLine + 2, width, kCategoryLine),
                 texts.elidedCategory);

    // Value row: size and percentage on one baseline.
    const QRectF value = toQRect(FolderCardLayout::valueRowRect(card.frame));
    // One baseline, taken from the larger size font's ascent, serves both texts, so the smaller
    // percentage sits on the same line as the size.
    const double baseline = value.top() + m_sizeAscent;
    painter.setFont(fonts.size);
    painter.setPen(colours.size);
    painter.drawText(QPointF(value.left(), baseline), texts.size);
    painter.setFont(fonts.percent);
    painter.setPen(colours.percent);
    // Right-aligned by starting it its measured width before the row's right edge.
    painter.drawText(QPointF(value.right() - texts.percentWidth, baseline), texts.percent);

    // Share bar.
    const QRectF track = toQRect(FolderCardLayout::barTrackRect(card.frame));
    // A radius of half the track height rounds both ends fully.
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(whiteAt(0.08));
    painter.drawRoundedRect(track, radius, radius);
    const QRectF fill(track.left(), track.top(),
                      FolderCardLayout::barFillWidth(track.width(), card.shareRatio),
                      track.height());
    // The gradient spans the fill only, from 70% of the category colour at its left to full colour
    // at its right, so even a short fill shows the whole ramp.
    QLinearGradient gradient(fill.topLeft(), fill.topRight());
    gradient.setColorAt(0, withOpacity(category, 0.7));
    gradient.setColorAt(1, category);
    painter.setBrush(gradient);
    painter.drawRoundedRect(fill, radius, radius);
}

} // namespace fernwick::ui
