#pragma once

#include "FernwickUI/Visualisations/MindMapLayout.h"
#include "FernwickUI/Visualisations/VisualisationView.h"

#include <QColor>
#include <QString>

namespace fernwick::ui {

/// The "Mind Map" mode: a root card for the shown node and, beside it, a column of up to ten
/// branch cards for its largest children, each joined by a short connector in its category
/// colour. A click on a branch card asks to select its node, a double click on a folder's card
/// to drill down; the root card takes no clicks. No hover, no context menu.
///
/// The view pads the map by 20 points and is at least as wide as the map with its narrowest
/// branch cards; put it in a QScrollArea with widgetResizable set. A map this small is drawn
/// straight onto each frame. GUI thread only.
class MindMapBranchView : public VisualisationView {
    Q_OBJECT
public:
    explicit MindMapBranchView(QWidget* parent = nullptr);

    const MindMapLayout& layout() const;
    /// The name shown on the root card ("~" for an empty name).
    const QString& rootTitle() const;

    QSize sizeHint() const override { return minimumSize(); }

    /// The root card and a branch card, and the labels on each, every one standing out by
    /// 3 : 1 (the names white wherever white does).
    struct MapColours {
        QColor rootFill;
        QColor rootName;
        QColor rootSize;
        QColor branchFill;
        QColor branchName;
        QColor branchSize;
        QColor branchItems;
    };
    static const MapColours& colours();

protected:
    void relayout(bool newData) override;
    void hoverChanged(int /*previous*/, int /*current*/) override {} // the map shows no hover

private:
    class Scene;
};

} // namespace fernwick::ui
