#include "FernwickUI/Visualisations/ViewScene.h"

#include "FernwickUI/Kit/PlainLabel.h"

#include <limits>

namespace fernwick::ui {

QString sizeAndKind(const DiskNode& node) {
    return plainText(node.formattedSize()) +
           (node.isDirectory() ? QStringLiteral(", folder") : QStringLiteral(", file"));
}

void ViewScene::drawHovered(QPainter& /*painter*/, int /*item*/, double /*hover*/) const {}

std::pair<double, double> ViewScene::cutsAround(double /*top*/, double /*bottom*/) const {
    return {0, std::numeric_limits<double>::infinity()};
}

} // namespace fernwick::ui
