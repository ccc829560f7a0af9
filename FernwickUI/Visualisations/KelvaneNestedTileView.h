#pragma once

#include "FernwickUI/Style/TreemapTheme.h"
#include "FernwickUI/Visualisations/NestedTileLayout.h"
#include "FernwickUI/Visualisations/NestedTilePainter.h"
#include "FernwickUI/Visualisations/VisualisationView.h"

#include <vector>

namespace fernwick::ui {

/// The "Treemap" mode: the children of the shown node as nested tiles coloured by the treemap
/// theme, laid out (maximum visual depth 4, minimum tile 6) in the view less a 12-point padding
/// and the bottom inset kept for the inspector. A leaf is a rounded coloured tile with its name
/// and size where they fit; a folder tile is an outlined tint with a header strip and its own
/// tiles inside. Each tile reports the pointer entering and leaving it (hoveredNodeChanged); a
/// click asks to select the tile's node, a double click on a folder to drill down; the menu
/// holds "Show in File Manager", "Move to Trash", "Copy Path" and, for folders, "Drill Down Into
/// Folder".
///
/// With a renderer the tiles are laid out on its thread too, for each change of data, theme, size
/// or inset. GUI thread only.
class KelvaneNestedTileView : public VisualisationView {
    Q_OBJECT
public:
    explicit KelvaneNestedTileView(QWidget* parent = nullptr);

    /// The colour theme of the tiles.
    void setTheme(TreemapTheme theme);
    TreemapTheme theme() const { return m_theme; }
    /// Points kept free at the bottom for the inspector: 56 while it is shown, 14 otherwise.
    void setBottomInset(double inset);
    double bottomInset() const { return m_bottomInset; }

    /// The tiles shown and hit (none before the first picture).
    const NestedTileLayout& layout() const;
    /// The tile under the pointer as the tiles report it; null when none (or after a relayout
    /// until the pointer moves).
    const TreemapRect* hoveredTile() const;

signals:
    /// The pointer entered a tile (its node) or left one (null).
    void hoveredNodeChanged(fernwick::DiskNodePtr node);

protected:
    void updateHover(const QPointF& pos) override;
    void hoverChanged(int /*previous*/, int /*current*/) override {
        emit hoveredNodeChanged(hoveredNode());
    }
    void sceneShown(bool newData) override;
    void leaveEvent(QEvent* event) override;
    void relayout(bool newData) override;

private:
    class Scene;

    TreemapTheme m_theme = TreemapTheme::kelvane;
    double m_bottomInset = 14;
    std::vector<int> m_chain;
    std::vector<int> m_probe;
};

} // namespace fernwick::ui
