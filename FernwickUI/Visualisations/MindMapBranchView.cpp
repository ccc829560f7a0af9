/*
 * Draws the mind map from a Scene that is rebuilt for each width. relayout builds one from the
 * current root and width, hands it to the base view with present, and raises the minimum size to
 * the layout's content size, rounded up. The Scene holds the MindMapLayout together with each
 * branch's name, size and item-count texts. Those texts are fitted once, when the Scene is built,
 * so painting only draws them, and m_texts runs parallel to the layout's branches. drawPlain
 * paints the root card and then every branch in layout order, while layout() and rootTitle() read
 * whichever Scene is shown.
 */
#include "FernwickUI/Visualisations/MindMapBranchView.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace fernwick::ui {

namespace {

// Card insets. The same figures size the room given to the name in the Scene constructor and place
// the icon and texts in paintBranch, so the fitted text matches what is drawn.
constexpr double kCardPaddingX = 10;
constexpr double kIconWidth = 16;
constexpr double kItemSpacing = 8;
constexpr double kMinimumSpacer = 12;

// Each font is made afresh on every call. The root fonts both measure the root texts for
// MindMapLayout::compute and paint them, so the root card is as wide as what it shows.
QFont rootNameFont() {
    return uiFont(12, QFont::Bold);
}
QFont rootSizeFont() {
    return uiFont(11, QFont::Black, FontDesign::monospaced);
}
QFont nameFont() {
    return uiFont(11, QFont::Bold);
}
QFont sizeFont() {
    return uiFont(10, QFont::Medium, FontDesign::monospaced);
}
QFont itemsFont() {
    return uiFont(9);
}

} // namespace

// The root card and its branches laid out for one width, with their texts.
class MindMapBranchView::Scene final : public ViewScene {
public:
    Scene(const DiskNodePtr& root, int width, const QString& itemsText);

    const MindMapLayout& layout() const { return m_layout; }
    const QString& rootName() const { return m_rootName; }

    // Paints every card whatever area is asked for. Without a root the layout has no branches, and
    // nothing is drawn.
    void drawPlain(QPainter& painter, const QRectF& /*area*/) const override {
        if (!m_hasRoot) {
            return;
        }
        paintRootCard(painter);
        for (std::size_t i = 0; i < m_layout.branches().size(); ++i) {
            paintBranch(painter, i);
        }
    }

    int itemCount() const override { return static_cast<int>(m_layout.branches().size()); }
    // Returns -1 off every branch card, so the root card and the connectors take no clicks.
    int itemAt(const QPointF& pos) const override { return m_layout.branchAt(pos.x(), pos.y()); }
    // at() throws for an index outside the branches.
    const DiskNodePtr& nodeOf(int item) const override {
        return m_layout.branches().at(static_cast<std::size_t>(item)).node;
    }
    QRectF itemRect(int item) const override {
        return toQRect(m_layout.branches().at(static_cast<std::size_t>(item)).card);
    }

private:
    // One entry per branch, at the same index as in the layout.
    struct BranchTexts {
        QString name;
        QString size;
        QString items; ///< empty for files
    };
    void paintRootCard(QPainter& painter) const;
    void paintBranch(QPainter& painter, std::size_t index) const;

    QString m_rootName;
    QString m_rootSize;
    MindMapLayout m_layout;
    bool m_hasRoot;
    std::vector<BranchTexts> m_texts;
};

// m_rootName and m_rootSize are declared before m_layout, so they are already built when
// m_layout's initializer measures them. Moving those members below m_layout would measure strings
// not yet constructed. A null root or an empty name shows "~".
MindMapBranchView::Scene::Scene(const DiskNodePtr& root, int width, const QString& itemsText)
    : m_rootName(root && !root->name().empty() ? displayText(root->name()) : QStringLiteral("~")),
      m_rootSize(root ? displayText(root->formattedSize()) : QString()),
      m_layout(MindMapLayout::compute(
          root, width,
          std::max(QFontMetricsF(rootNameFont()).horizontalAdvance(m_rootName),
                   QFontMetricsF(rootSizeFont()).horizontalAdvance(m_rootSize)))),
      m_hasRoot(root != nullptr) {
    // Room for the name and count is the card width less both paddings, the icon and the gap, so a
    // 200-wide card leaves 200 − 20 − 16 − 8 = 156 points. Files pass an empty count, so only
    // folders get the items text filled with itemCount.
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF itemsMetrics(itemsFont());
    for (const auto& branch : m_layout.branches()) {
        const auto& node = *branch.node;
        BranchTexts texts;
        texts.size = displayText(node.formattedSize());
        // The item count gives way to the name.
        auto fitted = fitNameAndNumber(
            displayText(node.name()), nameMetrics,
            node.isDirectory() ? itemsText.arg(static_cast<qlonglong>(node.itemCount)) : QString(),
            itemsMetrics, branch.card.width - 2 * kCardPaddingX - kIconWidth - kItemSpacing,
            kMinimumSpacer);
        texts.name = std::move(fitted.name);
        texts.items = std::move(fitted.number);
        m_texts.push_back(std::move(texts));
    }
}

MindMapBranchView::MindMapBranchView(QWidget* parent) : VisualisationView(parent) {
    setDrawnDirectly(true);
    setStretch(Stretch::width);
    // Presents a first Scene at once, so layout() and rootTitle(), which cast shownScene() to
    // Scene, have one to read.
    relayout(true);
}

const MindMapLayout& MindMapBranchView::layout() const {
    // The cast relies on relayout being where this view presents scenes, and it always presents a
    // Scene.
    return static_cast<const Scene*>(shownScene())->layout();
}

const QString& MindMapBranchView::rootTitle() const {
    return static_cast<const Scene*>(shownScene())->rootName();
}

void MindMapBranchView::relayout(bool newData) {
    auto scene = std::make_shared<Scene>(root(), width(), tr("%1 items"));
    // Rounds the content size up, so 439.2 becomes 440 and the minimum never cuts off a fraction
    // of the map.
    const QSize needed(static_cast<int>(std::ceil(scene->layout().contentWidth())),
                       static_cast<int>(std::ceil(scene->layout().contentHeight())));
    present(std::move(scene), newData);
    // Sets and announces the size with updateGeometry only when it has changed, so relayouts at
    // the same size leave the enclosing layout alone.
    if (minimumSize() != needed) {
        setMinimumSize(needed);
        updateGeometry();
    }
}

const MindMapBranchView::MapColours& MindMapBranchView::colours() {
    // Built on the first call and then kept. Every label colour is derived from its own fill
    // through labelColourOn or readableLabel.
    static const MapColours made = [] {
        MapColours colours;
        colours.rootFill = Palette::chartCentreBackground();
        colours.rootName = labelColourOn(colours.rootFill);
        colours.rootSize = readableLabel(FernwickTheme::accentCyan(), colours.rootFill);
        colours.branchFill = Palette::mindMapBranchBackground();
        colours.branchName = labelColourOn(colours.branchFill);
        colours.branchSize = readableLabel(whiteAt(0.6), colours.branchFill);
        colours.branchItems = readableLabel(whiteAt(0.4), colours.branchFill);
        return colours;
    }();
    return made;
}

void MindMapBranchView::Scene::paintRootCard(QPainter& painter) const {
    const QRectF card = toQRect(m_layout.rootCard());
    const QColor& blue = FernwickTheme::primaryBlue();
    drawSoftShadow(painter, card, 12, withOpacity(blue, 0.3), 8, 0);
    painter.setBrush(colours().rootFill);
    painter.setPen(QPen(blue, 1.5));
    painter.drawRoundedRect(card, 12, 12);

    // Stacks the badge, the name line and the size line down from the top padding, with
    // kRootSpacing between them. The heights add to 14 + 48 + 4 + 15 + 4 + 14 + 14 = 113, the
    // rootHeight that MindMapLayout gives the card.
    double top = card.top() + MindMapLayout::kRootPadding;
    const QRectF badge(card.center().x() - MindMapLayout::kBadgeSize / 2, top,
                       MindMapLayout::kBadgeSize, MindMapLayout::kBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::mindMapRootBadge());
    painter.drawEllipse(badge);
    drawSystemIcon(painter, badge, "internaldrive.fill", 22, blue);
    top += MindMapLayout::kBadgeSize + MindMapLayout::kRootSpacing;
    const QRectF text(card.left(), top, card.width(), MindMapLayout::kRootNameLine);
    painter.setFont(rootNameFont());
    painter.setPen(colours().rootName);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, m_rootName);
    top += MindMapLayout::kRootNameLine + MindMapLayout::kRootSpacing;
    painter.setFont(rootSizeFont());
    painter.setPen(colours().rootSize);
    painter.drawText(QRectF(card.left(), top, card.width(), MindMapLayout::kRootSizeLine),
                     Qt::AlignCenter | Qt::TextSingleLine, m_rootSize);
}

void MindMapBranchView::Scene::paintBranch(QPainter& painter, std::size_t index) const {
    const auto& branch = m_layout.branches()[index];
    const auto& texts = m_texts[index];
    const auto& node = *branch.node;
    // The node's category colour tints the connector at 60% and the card outline at 50%.
    const QColor category = FernwickTheme::color(node.category);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(category, 0.6));
    painter.drawRect(toQRect(branch.connector));

    const QRectF card = toQRect(branch.card);
    painter.setBrush(colours().branchFill);
    painter.setPen(QPen(withOpacity(category, 0.5), 1));
    painter.drawRoundedRect(card, 7, 7);

    // Content is the card less 10 on each side and 7 top and bottom, so a 42-high card leaves 28.
    // That height holds the 14-high name line, a 1-point gap and the 13-high size line drawn at
    // top + 15.
    const QRectF content = card.adjusted(kCardPaddingX, 7, -kCardPaddingX, -7);
    drawSystemIcon(painter, QRectF(content.left(), content.top(), kIconWidth, content.height()),
                   node.isDirectory() ? "folder.fill" : "doc.fill", 13, category);
    const double textLeft = content.left() + kIconWidth + kItemSpacing;
    painter.setFont(nameFont());
    painter.setPen(colours().branchName);
    painter.drawText(QRectF(textLeft, content.top(), content.right() - textLeft, 14),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts.name);
    painter.setFont(sizeFont());
    painter.setPen(colours().branchSize);
    painter.drawText(QRectF(textLeft, content.top() + 15, content.right() - textLeft, 13),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texts.size);
    // The count is right-aligned across the whole content and centred vertically, so it sits
    // beside both lines. It is empty for files and may also come back empty from fitNameAndNumber.
    if (!texts.items.isEmpty()) {
        painter.setFont(itemsFont());
        painter.setPen(colours().branchItems);
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         texts.items);
    }
}

} // namespace fernwick::ui
