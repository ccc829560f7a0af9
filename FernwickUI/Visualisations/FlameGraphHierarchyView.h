#pragma once

#include "FernwickUI/Visualisations/FlameGraphLayout.h"
#include "FernwickUI/Visualisations/VisualisationView.h"

#include <QColor>

namespace fernwick::ui {

/// The "Flame" mode: the shown node as a bar on top, its children of positive size as bars
/// below it, and under each folder child up to five of its largest children, every bar as wide
/// as its share. Bars are tinted in their category colour; the hovered bar is filled stronger
/// and outlined in white. A bar shows its icon, its name and, at its end, its size (a bar of
/// the bottom row its name alone, smaller), all clipped to the bar; the name gives way first. A
/// click asks to select the bar's node (the root's too), a double click on a folder's bar to drill
/// down. No context menu.
///
/// In a crowded row (more than two bars per pixel of its width) the bars narrower than a pixel
/// and than their outline, slivers, are composited into one image for the row, pixel column by
/// pixel column, from the part of each column that each one's fill and outline cover; drawing
/// every one of them gives the same colours to within a few levels. The row's wider bars are
/// drawn over it, and a hovered sliver in full.
///
/// The view pads its rows by 14 points and is at least 800 points wide; put it in a QScrollArea
/// with widgetResizable set. GUI thread only.
class FlameGraphHierarchyView : public VisualisationView {
    Q_OBJECT
public:
    explicit FlameGraphHierarchyView(QWidget* parent = nullptr);

    /// Loads the bars' fonts and icons on the calling thread (see warmUpFonts).
    static void warmUp();

    /// The bars shown and hit (none before the first picture).
    const FlameGraphLayout& layout() const;
    /// The node of the bar under the pointer; null when none.
    const DiskNodePtr& hoveredFlameNode() const { return hoveredNode(); }

    QSize sizeHint() const override { return minimumSize(); }

    /// Draws every bar of the shown scene in full, at rest, slivers one by one: what the
    /// picture's crowded rows stand for.
    void drawEveryBar(QPainter& painter) const;

    /// A bar of `category` as painted on the view's background (the root's and a hovered bar's
    /// filled stronger), and its name and size labels, each standing out from it by 3 : 1 (the
    /// name white wherever white does).
    struct BarColours {
        QColor fill;
        QColor name;
        QColor size;
    };
    static const BarColours& barColours(StorageCategory category, bool isRoot, bool isHovered);

protected:
    void relayout(bool newData) override;

private:
    class Scene;
};

} // namespace fernwick::ui
