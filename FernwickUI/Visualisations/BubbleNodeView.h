#pragma once

#include "FernwickUI/Visualisations/BubbleLayout.h"
#include "FernwickUI/Visualisations/VisualisationView.h"

#include <QColor>

namespace fernwick::ui {

/// The "Bubbles" mode: the 30 largest children of the shown node as glowing circles in the
/// category colour, sized by the square root of their share of the largest, with icon, name,
/// size and (large folder bubbles) item count. Hovering grows a bubble by 6 % with a spring and
/// whitens its outline. A click asks to select the child, a double click on a folder to drill
/// down; the menu holds "Inspect Details", "Drill Down Into Folder" (folders), "Show in File
/// Manager", a separator and "Move to Trash".
///
/// Tall content: put the view in a QScrollArea with widgetResizable set. GUI thread only.
class BubbleNodeView : public VisualisationView {
    Q_OBJECT
public:
    explicit BubbleNodeView(QWidget* parent = nullptr);

    /// Loads the bubbles' fonts and icons on the calling thread (see warmUpFonts).
    static void warmUp();

    /// The bubbles shown and hit (none before the first picture).
    const BubbleLayout& layout() const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    /// A bubble of `category` lifted by `hover` (0 at rest, 1 hovered): its fill where it is
    /// strongest (its middle, on the view's background) and its name, size and item labels, each
    /// standing out by 3 : 1 (the name white wherever white does).
    struct BubbleColours {
        QColor fill;
        QColor name;
        QColor size;
        QColor items;
    };
    static BubbleColours bubbleColours(StorageCategory category, double hover);

protected:
    void relayout(bool newData) override;

private:
    class Scene;

    /// The newest layout, for the height the view asks for.
    BubbleLayout m_layout;
};

} // namespace fernwick::ui
