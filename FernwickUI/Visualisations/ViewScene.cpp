#include "FernwickUI/Visualisations/ViewScene.h"

#include <limits>

namespace fernwick::ui {

std::pair<double, double> ViewScene::cutsAround(double /*top*/, double /*bottom*/) const {
    return {0, std::numeric_limits<double>::infinity()};
}

} // namespace fernwick::ui
