/*
 * Gives ViewScene its defaults, no hover drawing and no cuts inside a view, and builds the item a
 * reader hears for a node.
 */
#include "FernwickUI/Visualisations/ViewScene.h"

#include "FernwickUI/Kit/PlainLabel.h"

#include <limits>

namespace fernwick::ui {

PaintedItems::Item describedItem(const DiskNode& node, const QRectF& rect) {
    PaintedItems::Item item;
    item.name = plainText(node.name());
    item.description = plainText(node.formattedSize()) +
                       (node.isDirectory() ? QStringLiteral(", folder") : QStringLiteral(", file"));
    // Rounded outward to whole pixels, so the item covers every pixel its rectangle touches.
    item.rect = rect.toAlignedRect();
    return item;
}

void ViewScene::drawHovered(QPainter& /*painter*/, int /*item*/, double /*hover*/) const {}

std::pair<double, double> ViewScene::cutsAround(double /*top*/, double /*bottom*/) const {
    // Infinity as the lower cut means the picture may reach to the view's end.
    return {0, std::numeric_limits<double>::infinity()};
}

} // namespace fernwick::ui
