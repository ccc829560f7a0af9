#pragma once

#include "FernwickUI/Visualisations/FolderCardLayout.h"
#include "FernwickUI/Visualisations/VisualisationView.h"

#include <QColor>

#include <memory>

namespace fernwick::ui {

/// The "Folders" mode: one card per child of the shown node, largest first, in an adaptive
/// grid. Each card shows an icon tile in the category colour, the name, the category, an item
/// badge for folders, the size, its whole percentage of the largest child and a share bar;
/// hovering lifts the card (animated over 0.15 s). A click asks to select the child, a double
/// click on a folder to drill down; the menu holds "Inspect Details", "Drill Down Into Folder"
/// (folders), "Show in File Manager", a separator, "Copy Path" and "Move to Trash".
///
/// A picture holds the cards in view and as many again above and below; texts are made for the
/// cards a picture draws, so a folder of 10,000 items shows at once.
///
/// Tall content: put the view in a QScrollArea with widgetResizable set; the view reports its
/// height for a width. GUI thread only; the view keeps the nodes alive while it shows them.
class FolderCardView : public VisualisationView {
    Q_OBJECT
public:
    explicit FolderCardView(QWidget* parent = nullptr);

    /// Loads the cards' fonts and icons on the calling thread (see warmUpFonts).
    static void warmUp();

    /// The cards shown and hit (none before the first picture).
    const FolderCardLayout& layout() const;

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    /// A card of `category` lifted by `hover` (0 at rest, 1 hovered): its background and the
    /// labels on it (name, category, size, share), and the item badge's background and text,
    /// each label standing out by 3 : 1 (the name white wherever white does).
    struct CardColours {
        QColor card;
        QColor name;
        QColor category;
        QColor size;
        QColor percent;
        QColor badge;
        QColor badgeText;
    };
    static CardColours cardColours(StorageCategory category, double hover);

protected:
    void relayout(bool newData) override;

private:
    class Scene;

    /// The newest layout, for the height the view asks for.
    std::shared_ptr<const FolderCardLayout> m_layout;
};

} // namespace fernwick::ui
