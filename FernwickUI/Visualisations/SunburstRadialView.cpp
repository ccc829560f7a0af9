/*
 * Builds and draws the sunburst view. A Scene lays out the sectors for one view size, turns each
 * into a ring-segment path with widened bounds and a colour, and paints either every sector with
 * the centre disc or a single sector highlighted. On each relayout the view builds a new Scene and
 * passes it to present. On hover changes, prepareCard fills the card's text state (size, elided
 * path, wrapped name), hoverCardRect derives the card's height from that state, and drawLive
 * paints the card over the scene while a sector is hovered. The colour sets for the centre and the
 * card are computed on first use and cached in function-local statics.
 */
#include "FernwickUI/Visualisations/SunburstRadialView.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace fernwick::ui {

namespace {

// The card's padding, the name's lines, the path under them.
constexpr double kCardNameLine = 15;
// The card's height apart from its name lines is 8 of top padding, a 2-point gap, a 12-point path
// line and 8 of bottom padding, matching paintHoverCard's 8-point inset and path row. Two name
// lines give 30 + 30 = 60.
constexpr double kCardHeightBesideName = 8 + 2 + 12 + 8;
constexpr double kCardIconWidth = 18;
constexpr double kCardSpacing = 10;
constexpr double kCardSideMargin = 24;
constexpr double kCardBottomMargin = 12;
constexpr double kCardPadding = 14;
constexpr double kCentreIconLine = 17;
// How strongly a sector is filled at rest and hovered.
constexpr double kRestingFill = 0.65;
// This is also the fill hoverCardColours assumes when it looks for the lightest sector behind the
// card.
constexpr double kHoveredFill = 0.95;

// The path runs along the outer arc from start to end, then arcTo draws a straight radial edge to
// the inner arc and runs back from end to start; closeSubpath adds the other radial edge.
QPainterPath sectorPath(const SunburstLayout::Sector& sector, double cx, double cy) {
    const QRectF outer(cx - sector.outerRadius, cy - sector.outerRadius, 2 * sector.outerRadius,
                       2 * sector.outerRadius);
    const QRectF inner(cx - sector.innerRadius, cy - sector.innerRadius, 2 * sector.innerRadius,
                       2 * sector.innerRadius);
    const double start = SunburstLayout::toQtDegrees(sector.startAngle);
    const double end = SunburstLayout::toQtDegrees(sector.endAngle);
    QPainterPath path;
    path.arcMoveTo(outer, start);
    path.arcTo(outer, start, end - start);
    path.arcTo(inner, end, start - end);
    path.closeSubpath();
    return path;
}

constexpr double kCentreIconSize = 14;
constexpr double kCardIconSize = 13;

QFont centreNameFont() {
    return uiFont(11, QFont::Bold);
}
QFont centreSizeFont() {
    return uiFont(10, QFont::Black, FontDesign::monospaced);
}
QFont cardNameFont() {
    return uiFont(12, QFont::Bold);
}
QFont cardPathFont() {
    return uiFont(9, QFont::Normal, FontDesign::monospaced);
}
QFont cardSizeFont() {
    return uiFont(12, QFont::Black, FontDesign::rounded);
}

} // namespace

// The rings and the disc laid out for one size; drawn on any thread.
class SunburstRadialView::Scene final : public ViewScene {
public:
    // A null root or an empty name shows "~"; a null root also leaves the size empty.
    Scene(const DiskNodePtr& root, const SunburstLayout::Frame& frame)
        : m_layout(SunburstLayout::compute(root, frame)),
          m_rootName(root && !root->name().empty() ? displayText(root->name())
                                                   : QStringLiteral("~")),
          m_rootSize(root ? displayText(root->formattedSize()) : QString()) {
        for (const auto& sector : m_layout.sectors()) {
            m_paths.push_back(sectorPath(sector, frame.centerX, frame.centerY));
            // The hovered outline reaches 0.9 beyond the path.
            m_bounds.push_back(m_paths.back().boundingRect().adjusted(-2, -2, 2, 2));
            m_colours.push_back(
                withOpacity(FernwickTheme::color(sector.colourCategory), sector.colourOpacity));
        }
    }

    const SunburstLayout& layout() const { return m_layout; }

    // Sectors whose widened bounds miss the repainted area are skipped. The centre is painted
    // last, so it lies over the sectors.
    void drawPlain(QPainter& painter, const QRectF& area) const override {
        for (std::size_t i = 0; i < m_paths.size(); ++i) {
            if (area.intersects(m_bounds[i])) {
                paintSector(painter, i, false);
            }
        }
        paintCentre(painter);
    }
    // The hover amount is ignored; the sector is simply repainted over the plain picture with the
    // hovered fill and outline.
    void drawHovered(QPainter& painter, int item, double /*hover*/) const override {
        paintSector(painter, static_cast<std::size_t>(item), true);
    }
    void paintSector(QPainter& painter, std::size_t index, bool isHovered) const {
        painter.setBrush(withOpacity(m_colours[index], isHovered ? kHoveredFill : kRestingFill));
        // The 1.8-point hovered outline reaches 0.9 beyond the path, which the 2-point widening of
        // m_bounds covers.
        painter.setPen(isHovered ? QPen(Qt::white, 1.8) : QPen(blackAt(0.5), 0.8));
        painter.drawPath(m_paths[index]);
    }

    int itemCount() const override { return static_cast<int>(m_paths.size()); }
    int itemAt(const QPointF& pos) const override { return m_layout.sectorAt(pos.x(), pos.y()); }
    const DiskNodePtr& nodeOf(int item) const override {
        // at() throws for an index outside the sectors.
        return m_layout.sectors().at(static_cast<std::size_t>(item)).node;
    }
    QRectF itemRect(int item) const override { return m_bounds.at(static_cast<std::size_t>(item)); }

private:
    void paintCentre(QPainter& painter) const;

    SunburstLayout m_layout;
    QString m_rootName;
    QString m_rootSize;
    std::vector<QPainterPath> m_paths;
    /// Each path's bounds, widened by its outline.
    std::vector<QRectF> m_bounds;
    std::vector<QColor> m_colours;
};

// The icon sizes match those used by paintCentre and paintHoverCard.
void SunburstRadialView::warmUp() {
    warmUpFonts(
        {centreNameFont(), centreSizeFont(), cardNameFont(), cardPathFont(), cardSizeFont()},
        {"internaldrive.fill"}, kCentreIconSize);
    warmUpFonts({}, {"folder.fill", "doc.fill"}, kCardIconSize);
}

SunburstRadialView::SunburstRadialView(QWidget* parent)
    : VisualisationView(parent), m_cardNameFont(cardNameFont()), m_cardPathFont(cardPathFont()),
      m_cardSizeFont(cardSizeFont()) {
    // A double click is told from a click before the click selects: on a file it does nothing.
    setDoubleClickFirst(true);
}

const SunburstLayout& SunburstRadialView::layout() const {
    return shownLayout<Scene>();
}

// Each relayout builds a whole new Scene for the current width and height; frameFor supplies the
// centre and radii.
void SunburstRadialView::relayout(bool newData) {
    present(std::make_shared<Scene>(root(), SunburstLayout::frameFor(width(), height())), newData);
}

void SunburstRadialView::sceneShown(bool) {
    // The next pointer event finds the hovered sector among the new ones.
    clearHover();
}

void SunburstRadialView::hoverChanged(int previous, int current) {
    // Only the sectors that change and the card below need drawing again.
    VisualisationView::hoverChanged(previous, current);
    // The card before and after: its height follows the name.
    update(hoverCardRect().adjusted(-10, -10, 10, 10).toAlignedRect());
    prepareCard();
    update(hoverCardRect().adjusted(-10, -10, 10, 10).toAlignedRect());
}

void SunburstRadialView::drawLive(QPainter& painter, const ViewScene& scene) const {
    VisualisationView::drawLive(painter, scene);
    if (hoveredItem() >= 0) {
        paintHoverCard(painter);
    }
}

// With no hovered node, the previous card text is kept; drawLive does not draw the card when no
// item is hovered.
void SunburstRadialView::prepareCard() {
    const DiskNodePtr& node = hoveredNode();
    if (!node) {
        return;
    }
    m_cardSize = displayText(node->formattedSize());
    const double cardWidth = std::max(width() - 2 * kCardSideMargin, 0.0);
    // In a 400-wide view the card is 352 wide, leaving 352 − 28 − 120 = 204 for the path; the path
    // is never elided below 40.
    const double pathWidth = cardWidth - 2 * kCardPadding - 120;
    m_cardPath =
        QFontMetricsF(m_cardPathFont)
            .elidedText(displayText(node->path()), Qt::ElideRight, std::max(pathWidth, 40.0));
    // With a size text 60 points wide, 352 − 28 − 18 − 20 − 60 = 226 is left for the name, and
    // never less than 1.
    const double nameWidth =
        std::max(cardWidth - 2 * kCardPadding - kCardIconWidth - 2 * kCardSpacing -
                     QFontMetricsF(m_cardSizeFont).horizontalAdvance(m_cardSize),
                 1.0);
    // Wrapped between words, or anywhere in a word longer than a line.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_cardName.setText(displayText(node->name()));
    m_cardName.setFont(m_cardNameFont);
    m_cardName.setTextOption(option);
    m_cardName.beginLayout();
    m_cardNameLines = 0;
    for (QTextLine line = m_cardName.createLine(); line.isValid(); line = m_cardName.createLine()) {
        line.setLineWidth(nameWidth);
        // Each line sits in its own 15-point slot, vertically centred within it, so the card
        // height follows the line count exactly.
        line.setPosition(
            QPointF(0, m_cardNameLines * kCardNameLine + (kCardNameLine - line.height()) / 2));
        ++m_cardNameLines;
    }
    m_cardName.endLayout();
    // An empty name produces no lines but still reserves one, giving a card 30 + 15 = 45 tall.
    m_cardNameLines = std::max(m_cardNameLines, 1);
}

QRectF SunburstRadialView::hoverCardRect() const {
    const double cardHeight = kCardHeightBesideName + m_cardNameLines * kCardNameLine;
    return {kCardSideMargin, height() - kCardBottomMargin - cardHeight,
            std::max(width() - 2 * kCardSideMargin, 0.0), cardHeight};
}

const SunburstRadialView::CentreColours& SunburstRadialView::centreColours() {
    // Built once, on first call, and shared by every view.
    static const CentreColours colours = [] {
        CentreColours made;
        made.fill = Palette::chartCentreBackground();
        made.name = labelColourOn(made.fill);
        made.size = readableLabel(FernwickTheme::accentCyan(), made.fill);
        return made;
    }();
    return colours;
}

SunburstRadialView::HoverCardColours
SunburstRadialView::hoverCardColours(StorageCategory category) {
    // The card is all but opaque: what shows through it most is the lightest hovered sector.
    static const QColor card = [] {
        QColor lightest = Palette::contentBackground();
        for (const StorageCategory each : allStorageCategories()) {
            const QColor sector = paintedOver(withOpacity(FernwickTheme::color(each), kHoveredFill),
                                              Palette::contentBackground());
            if (sector.lightnessF() > lightest.lightnessF()) {
                lightest = sector;
            }
        }
        return paintedOver(Palette::sunburstTooltipBackground(), lightest);
    }();
    HoverCardColours colours;
    colours.card = card;
    colours.name = labelColourOn(card);
    colours.path = readableLabel(whiteAt(0.6), card);
    colours.size = readableLabel(FernwickTheme::color(category), card);
    return colours;
}

// The disc is drawn at radius r0, then the icon, name and size rows are stacked and centred
// vertically on it.
void SunburstRadialView::Scene::paintCentre(QPainter& painter) const {
    const auto& frame = m_layout.frame();
    const QPointF centre(frame.centerX, frame.centerY);
    painter.setBrush(Palette::chartCentreBackground());
    painter.setPen(QPen(whiteAt(0.15), 1.5));
    painter.drawEllipse(centre, frame.r0, frame.r0);

    // Made for each drawing: a font keeps what it resolves to, for one thread.
    const QFont nameFont = centreNameFont();
    const QFont sizeFont = centreSizeFont();
    const double nameLine = QFontMetricsF(nameFont).height();
    const double sizeLine = QFontMetricsF(sizeFont).height();
    // The rows are 17 for the icon, the name line and the size line, plus 2 + 2 of gaps.
    const double height = kCentreIconLine + nameLine + sizeLine + 4;
    // The text boxes are 100 points wider than the disc on each side and centred on it, so long
    // names are not clipped to the disc.
    const double width = 2 * frame.r0 + 200;
    double top = centre.y() - height / 2;
    const double left = centre.x() - width / 2;
    drawSystemIcon(painter, QRectF(left, top, width, kCentreIconLine), "internaldrive.fill",
                   kCentreIconSize, FernwickTheme::primaryBlue());
    top += kCentreIconLine + 2;
    const CentreColours& colours = centreColours();
    painter.setFont(nameFont);
    painter.setPen(colours.name);
    painter.drawText(QRectF(left, top, width, nameLine), Qt::AlignCenter | Qt::TextSingleLine,
                     m_rootName);
    top += nameLine + 2;
    painter.setFont(sizeFont);
    painter.setPen(colours.size);
    painter.drawText(QRectF(left, top, width, sizeLine), Qt::AlignCenter | Qt::TextSingleLine,
                     m_rootSize);
}

void SunburstRadialView::paintHoverCard(QPainter& painter) const {
    // Dereferences the hovered node without a check; the only caller, drawLive, calls this only
    // while an item is hovered.
    const auto& node = *hoveredNode();
    const QColor category = FernwickTheme::color(node.category);
    const QRectF card = hoverCardRect();
    drawSoftShadow(painter, card, 8, blackAt(0.33), 8, 0);
    painter.setBrush(Palette::sunburstTooltipBackground());
    painter.setPen(QPen(whiteAt(0.15), 1));
    painter.drawRoundedRect(card, 8, 8);

    // The 8-point vertical inset is the padding counted in kCardHeightBesideName.
    const QRectF content = card.adjusted(kCardPadding, 8, -kCardPadding, -8);
    const QRectF icon(content.left(), content.top(), kCardIconWidth, content.height());
    drawSystemIcon(painter, icon, node.isDirectory() ? "folder.fill" : "doc.fill", kCardIconSize,
                   category);
    const HoverCardColours colours = hoverCardColours(node.category);
    painter.setFont(m_cardSizeFont);
    painter.setPen(colours.size);
    // The size is right-aligned and centred across the whole content height. Its measured width is
    // then taken out of the name column so the wrapped name never runs under it.
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_cardSize);
    const double sizeWidth = QFontMetricsF(m_cardSizeFont).horizontalAdvance(m_cardSize);
    const QRectF text(icon.right() + kCardSpacing, content.top(),
                      std::max(content.width() - icon.width() - 2 * kCardSpacing - sizeWidth, 0.0),
                      content.height());
    painter.setPen(colours.name);
    m_cardName.draw(&painter, text.topLeft());
    const double nameHeight = m_cardNameLines * kCardNameLine;
    painter.setFont(m_cardPathFont);
    painter.setPen(colours.path);
    // The path row starts 2 points below the name lines and is 12 tall, as kCardHeightBesideName
    // counts.
    painter.drawText(QRectF(text.left(), text.top() + nameHeight + 2, text.width(), 12),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_cardPath);
}

} // namespace fernwick::ui
