#pragma once

#include "FernwickUI/Style/TreemapTheme.h"
#include "FernwickUI/Visualisations/NestedTileLayout.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace fernwick::ui {

/// Draws the laid-out tiles of the "Treemap" mode: a leaf as a rounded, outlined tile in its
/// colour with its name and size where they fit, a folder as an outlined rounded tint with its
/// header strip. Any thread may draw (onto an image); it reads the tiles' nodes (names, sizes,
/// paths): the caller keeps the tree unchanged meanwhile.
class NestedTilePainter {
public:
    /// Draws every tile of `layout` in the colours of `theme` onto `painter` (antialiased).
    static void paint(QPainter& painter, const NestedTileLayout& layout, TreemapTheme theme);
    /// Loads the label fonts and rasterises their common glyphs on the calling thread, so that
    /// the first picture drawn there does not.
    static void warmUp();

    /// What a folder tile's header `width` points wide shows: the name and the size, both
    /// whole, when they fit inside the header's padding; else the name alone, elided to the
    /// room (empty when not even an ellipsis fits). Nothing reaches outside the header.
    struct HeaderTexts {
        QString name;
        QString size;
    };
    static HeaderTexts headerTexts(const QString& name, const QString& size, double width,
                                   const QFontMetricsF& nameMetrics,
                                   const QFontMetricsF& sizeMetrics);

    /// How a tile of `colour` shows over the opaque `backdrop` (the canvas, or the inside of the
    /// folder tile it lies in). A leaf: `fill` is the tile as painted, with its name and size
    /// labels on it. A folder: `fill` is its header strip as painted, with the labels on it, and
    /// `inside` its tint, which its nested tiles lie on. Every label stands out from its fill by
    /// 3 : 1 (readableLabel): a leaf's white wherever white does, a header's name in the tile's
    /// colour wherever that does.
    struct TileColours {
        QColor fill;
        QColor name;
        QColor size;
        QColor inside;
    };
    static TileColours tileColours(const QColor& colour, const QColor& backdrop, bool isLeaf);

private:
    struct TileLook {
        QColor colour;
        TileColours colours; ///< over what lies beneath the tile
        QString name;        ///< elided to fit; empty when no label or header is drawn
        QString size;
        QFont nameFont;
        QFont sizeFont;
    };
    static std::vector<TileLook> looksOf(const NestedTileLayout& layout, TreemapTheme theme);
    static void paintTile(QPainter& painter, const NestedTileLayout::Tile& tile,
                          const TileLook& look);
};

} // namespace fernwick::ui
