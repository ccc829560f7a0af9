#pragma once

#include "FernwickUI/Visualisations/SunburstLayout.h"
#include "FernwickUI/Visualisations/VisualisationView.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>

namespace fernwick::ui {

/// The "Sunburst" mode: the shown node's children as an inner ring and their largest children
/// as an outer ring around a disc naming the node and its size (no node: the disc alone, named
/// "~"); centre and radii follow the view's size (centre in the middle, radii 0.12, 0.27 and 0.42
/// of the shorter side, at least 38, 75 and 115). Pointing at a sector highlights it and shows a
/// card with its name, path and size at the bottom. A click asks to select the sector's node, a
/// double click on a folder to drill down. No context menu.
///
/// The hovered sector and the card are drawn over the picture of the rings and the disc. GUI
/// thread only.
class SunburstRadialView : public VisualisationView {
    Q_OBJECT
public:
    explicit SunburstRadialView(QWidget* parent = nullptr);

    /// Loads the centre's and the hover card's fonts and icons on the calling thread (see
    /// warmUpFonts).
    static void warmUp();

    /// The sectors shown and hit (none before the first picture).
    const SunburstLayout& layout() const;
    /// The node under the pointer; null when none.
    const DiskNodePtr& hoveredSectorNode() const { return hoveredNode(); }
    /// Where the hover card is drawn while a sector is hovered: across the bottom, as high as
    /// the hovered node's name needs (it wraps, with no limit on its lines).
    QRectF hoverCardRect() const;

    /// The centre disc and the labels on it, each standing out by 3 : 1 (the name white
    /// wherever white does).
    struct CentreColours {
        QColor fill;
        QColor name;
        QColor size;
    };
    static const CentreColours& centreColours();
    /// The hover card of a node of `category`, as painted over the lightest sector it can lie
    /// on, and its name, path and size labels, each standing out by 3 : 1.
    struct HoverCardColours {
        QColor card;
        QColor name;
        QColor path;
        QColor size;
    };
    static HoverCardColours hoverCardColours(StorageCategory category);

protected:
    void hoverChanged(int previous, int current) override;
    void sceneShown(bool newData) override;
    void drawLive(QPainter& painter, const ViewScene& scene) const override;
    void relayout(bool newData) override;

private:
    class Scene;
    void prepareCard();
    void paintHoverCard(QPainter& painter) const;

    /// The hovered node's name broken into lines as wide as the card allows.
    QTextLayout m_cardName;
    int m_cardNameLines = 1;
    QString m_cardPath;
    QString m_cardSize;
    QFont m_cardNameFont;
    QFont m_cardPathFont;
    QFont m_cardSizeFont;
};

} // namespace fernwick::ui
