/*
 * Draws the treemap's flattened tiles in two steps: looksOf walks the tiles in layout order and
 * works out each one's colour, its colours over whatever lies beneath it, its fonts and its fitted
 * label texts, then paint hands each tile and its look to paintTile. looksOf depends on the
 * layout's order, in which a tile's enclosing tile comes before it, because a tile's backdrop is
 * its parent's already computed inside colour. headerTexts and tileColours are the painter-free
 * parts of that work and are public.
 */
#include "FernwickUI/Visualisations/NestedTilePainter.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace fernwick::ui {

namespace {

// Leaf labels are inset this far from the frame's left, top and right; kLabelGap is the gap
// fitNameAndNumber keeps between a leaf's name and its size.
constexpr double kLabelPadding = 3;
constexpr double kLabelGap = 6;
// Header text is inset only horizontally; the header's name and size are kept kHeaderGap apart.
constexpr double kHeaderPadding = 4;
constexpr double kHeaderGap = 8;
constexpr double kLeafRadius = 2;
constexpr double kFolderRadius = 3;
constexpr double kLeafSizeOpacity = 0.85;
// kFolderTint and kHeaderTint must match between tileColours and paintTile, or the computed label
// colours would be checked against a fill other than the one painted.
constexpr double kFolderTint = 0.1;
constexpr double kHeaderTint = 0.25;
constexpr double kHeaderNameOpacity = 0.95;
constexpr double kHeaderSizeOpacity = 0.7;

// A leaf outline is black at a quarter opacity and 0.8 points wide, built afresh on each call.
QPen leafPen() {
    return {blackAt(0.25), 0.8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin};
}

} // namespace

void NestedTilePainter::paint(QPainter& painter, const NestedTileLayout& layout,
                              TreemapTheme theme) {
    // Every look is computed before anything is drawn; looks[i] belongs to tiles[i].
    const std::vector<TileLook> looks = looksOf(layout, theme);
    // Folder tiles first (outer before inner), then leaves: a leaf lies above its folders and
    // beside every other leaf, so the order among leaves does not matter. Every tile, however
    // small, has its rounded corners, its outline and, where it has room, its label. Drawn tile
    // by tile: one path of thousands of tiles takes the rasteriser far longer than the tiles
    // one at a time.
    const auto& tiles = layout.tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (!tiles[i].isLeaf) {
            paintTile(painter, tiles[i], looks[i]);
        }
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].isLeaf) {
            paintTile(painter, tiles[i], looks[i]);
        }
    }
}

// A leaf's fill is its colour composited over the backdrop and doubles as its inside. A folder
// stacks two layers, as paintTile does: a 10% tint over the backdrop gives `inside`, and a further
// 25% of the colour over that inside gives the header fill the labels sit on.
NestedTilePainter::TileColours NestedTilePainter::tileColours(const QColor& colour,
                                                              const QColor& backdrop, bool isLeaf) {
    TileColours out;
    if (isLeaf) {
        out.fill = paintedOver(colour, backdrop);
        out.name = labelColourOn(out.fill);
        // The size label starts as the name colour at 85% opacity and is then passed through
        // readableLabel against the leaf fill.
        out.size = readableLabel(withOpacity(out.name, kLeafSizeOpacity), out.fill);
        out.inside = out.fill;
        return out;
    }
    out.inside = paintedOver(withOpacity(colour, kFolderTint), backdrop);
    out.fill = paintedOver(withOpacity(colour, kHeaderTint), out.inside);
    out.name = readableLabel(withOpacity(colour, kHeaderNameOpacity), out.fill);
    out.size = readableLabel(whiteAt(kHeaderSizeOpacity), out.fill);
    return out;
}

std::vector<NestedTilePainter::TileLook> NestedTilePainter::looksOf(const NestedTileLayout& layout,
                                                                    TreemapTheme theme) {
    // Header fonts and metrics are the same for every folder, so they are built once per call;
    // leaf fonts depend on each tile's width and are built per tile.
    const QFont headerName = uiFont(9.5, QFont::Bold);
    const QFont headerSize = uiFont(9, QFont::Medium);
    const QFontMetricsF headerNameMetrics(headerName);
    const QFontMetricsF headerSizeMetrics(headerSize);
    // Each tile comes after the folder tile it lies in: that one's inside is known by then. The
    // view's own tiles lie on the content background.
    const auto& tiles = layout.tiles();
    std::vector<TileLook> looks(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& tile = tiles[i];
        const auto& rect = *tile.rect;
        const auto& node = *rect.node;
        auto& look = looks[i];
        look.colour = FernwickTheme::tileColor(node.path(), node.name(), rect.isLeaf, rect.depth,
                                               rect.category, theme);
        // Indexing looks by parent is valid only because the parent's index is lower than the
        // tile's, so its look is already filled in.
        const QColor& backdrop = tile.parent < 0
                                     ? Palette::contentBackground()
                                     : looks[static_cast<std::size_t>(tile.parent)].colours.inside;
        look.colours = tileColours(look.colour, backdrop, tile.isLeaf);
        const double width = tile.frame.width;
        if (tile.isLeaf && tile.showsLabel) {
            look.nameFont = uiFont(tile.nameFontSize, QFont::DemiBold);
            const QFontMetricsF nameMetrics(look.nameFont);
            const QString name = displayText(node.name());
            // Room for the label is the width minus padding on both sides, clamped at zero; a
            // 40-point tile leaves 34, a 5-point tile leaves 0.
            const double room = std::max(width - 2 * kLabelPadding, 0.0);
            if (tile.showsSize) {
                look.sizeFont = uiFont(tile.sizeFontSize);
                auto fitted = fitNameAndNumber(name, nameMetrics, displayText(node.formattedSize()),
                                               QFontMetricsF(look.sizeFont), room, kLabelGap);
                look.name = std::move(fitted.name);
                look.size = std::move(fitted.number);
            } else {
                look.name = fittedName(name, nameMetrics, room);
            }
        } else if (!tile.isLeaf && tile.showsHeader) {
            look.nameFont = headerName;
            look.sizeFont = headerSize;
            auto texts = headerTexts(displayText(node.name()), displayText(node.formattedSize()),
                                     width, headerNameMetrics, headerSizeMetrics);
            look.name = std::move(texts.name);
            look.size = std::move(texts.size);
        }
    }
    return looks;
}

NestedTilePainter::HeaderTexts NestedTilePainter::headerTexts(const QString& name,
                                                              const QString& size, double width,
                                                              const QFontMetricsF& nameMetrics,
                                                              const QFontMetricsF& sizeMetrics) {
    // A 100-point header leaves 92 points for name, gap and size.
    auto fitted = fitNameAndNumber(name, nameMetrics, size, sizeMetrics,
                                   std::max(width - 2 * kHeaderPadding, 0.0), kHeaderGap);
    return {std::move(fitted.name), std::move(fitted.number)};
}

// Only the 9-point leaf fonts are warmed; leaf font sizes vary with tile width.
void NestedTilePainter::warmUp() {
    warmUpFonts({uiFont(9.5, QFont::Bold), uiFont(9, QFont::Medium), uiFont(9, QFont::DemiBold),
                 uiFont(9)});
}

void NestedTilePainter::paintTile(QPainter& painter, const NestedTileLayout::Tile& tile,
                                  const TileLook& look) {
    const QRectF frame = toQRect(tile.frame);
    if (tile.isLeaf) {
        painter.setBrush(look.colour);
        painter.setPen(leafPen());
        painter.drawRoundedRect(frame, kLeafRadius, kLeafRadius);
        if (!tile.showsLabel) {
            return;
        }
        // The label row is one name-font height tall from the inset top; the size is right-aligned
        // in the same row.
        const QRectF row = frame.adjusted(kLabelPadding, kLabelPadding, -kLabelPadding, 0);
        const double rowHeight = QFontMetricsF(look.nameFont).height();
        const QRectF line(row.left(), row.top(), row.width(), rowHeight);
        painter.setFont(look.nameFont);
        painter.setPen(look.colours.name);
        drawLeftText(painter, line, look.name);
        // The size is empty when showsSize is false or when fitting left no room for it.
        if (!look.size.isEmpty()) {
            painter.setFont(look.sizeFont);
            painter.setPen(look.colours.size);
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             look.size);
        }
        return;
    }
    // A folder gets an unstroked tint over its whole frame, then a rounded outline in its colour
    // at 85% opacity, 1.2 points wide.
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(look.colour, kFolderTint));
    painter.drawRect(frame);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(withOpacity(look.colour, 0.85), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawRoundedRect(frame, kFolderRadius, kFolderRadius);
    if (!tile.showsHeader) {
        return;
    }
    // The header's height comes from the layout rect; the strip is painted over the tint, which
    // gives the two-layer fill tileColours assumed.
    const QRectF header(frame.left(), frame.top(), frame.width(), tile.rect->headerHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(look.colour, kHeaderTint));
    painter.drawRect(header);
    const QRectF text = header.adjusted(kHeaderPadding, 0, -kHeaderPadding, 0);
    painter.setFont(look.nameFont);
    painter.setPen(look.colours.name);
    drawLeftText(painter, text, look.name);
    painter.setFont(look.sizeFont);
    painter.setPen(look.colours.size);
    // headerTexts already left the size empty whenever name and size could not both fit, so the
    // two never overlap.
    painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, look.size);
}

} // namespace fernwick::ui
