#include "FernwickUI/Visualisations/FlameGraphHierarchyView.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace fernwick::ui {

namespace {

constexpr double kContentPadding = 6;
constexpr double kContentSpacing = 4;
constexpr double kIconWidth = 12;
constexpr double kIconSize = 10;
constexpr double kOutline = 0.8;
constexpr double kFillOpacity = 0.22;
constexpr double kRootFillOpacity = 0.35;
constexpr double kHoverFillOpacity = 0.7;
constexpr double kOutlineOpacity = 0.6;
constexpr double kSizeOpacity = 0.85;

double fillOpacity(bool isRoot, bool isHovered) {
    return isHovered ? kHoverFillOpacity : (isRoot ? kRootFillOpacity : kFillOpacity);
}

QFont nameFont() {
    return uiFont(10, QFont::Bold);
}
QFont smallNameFont() {
    return uiFont(8.5, QFont::Bold);
}
QFont sizeFont() {
    return uiFont(9.5, QFont::DemiBold, FontDesign::monospaced);
}

// A colour in floating point: a category's (alpha unused), or a pixel, premultiplied.
struct Rgba {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

// One pixel row of slivers being composited, premultiplied, a value per device pixel column.
class SliverRow {
public:
    explicit SliverRow(int columns) : m_pixels(static_cast<std::size_t>(columns)) {}

    // Composites `colour` at `opacity` over the columns that [left, right) meets (device pixels),
    // each by the part of it the span covers.
    void blend(double left, double right, const Rgba& colour, float opacity) {
        const int first = std::max(0, static_cast<int>(std::floor(left)));
        const int end =
            std::min(static_cast<int>(m_pixels.size()), static_cast<int>(std::ceil(right)));
        for (int column = first; column < end; ++column) {
            const auto covered = static_cast<float>(std::min(right, column + 1.0) -
                                                    std::max(left, static_cast<double>(column)));
            const float alpha = opacity * covered;
            Rgba& pixel = m_pixels[static_cast<std::size_t>(column)];
            pixel.red = colour.red * alpha + pixel.red * (1 - alpha);
            pixel.green = colour.green * alpha + pixel.green * (1 - alpha);
            pixel.blue = colour.blue * alpha + pixel.blue * (1 - alpha);
            pixel.alpha = alpha + pixel.alpha * (1 - alpha);
        }
    }

    void store(QRgb* line) const {
        const auto level = [](float value) {
            return static_cast<int>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255));
        };
        for (const Rgba& pixel : m_pixels) {
            *line++ =
                qRgba(level(pixel.red), level(pixel.green), level(pixel.blue), level(pixel.alpha));
        }
    }

private:
    std::vector<Rgba> m_pixels;
};

} // namespace

// The bars laid out for one width, with their texts fitted; drawn on any thread.
class FlameGraphHierarchyView::Scene final : public ViewScene {
public:
    Scene(const DiskNodePtr& root, int viewWidth)
        : m_layout(FlameGraphLayout::compute(root, viewWidth)),
          m_rowWidth(std::max(viewWidth, static_cast<int>(FlameGraphLayout::kMinimumViewWidth)) -
                     2 * FlameGraphLayout::kPadding) {
        prepareTexts();
    }

    const FlameGraphLayout& layout() const { return m_layout; }

    void drawPlain(QPainter& painter, const QRectF& area) const override {
        draw(painter, area, true);
    }
    // `composited`: the slivers of crowded rows as one image per row, else each drawn in full.
    void draw(QPainter& painter, const QRectF& area, bool composited) const;
    // The bar drawn over a picture as hovered: in full, over the background where it is no
    // sliver (a sliver's white outline covers what lies beneath).
    void drawHovered(QPainter& painter, int item, double hover) const override;

    int itemCount() const override { return static_cast<int>(m_layout.bars().size()); }
    int itemAt(const QPointF& pos) const override { return m_layout.barAt(pos.x(), pos.y()); }
    const DiskNodePtr& nodeOf(int item) const override { return bar(item).node; }
    QRectF itemRect(int item) const override {
        // The hovered outline reaches 0.75 beyond the bar.
        return toQRect(bar(item).rect).adjusted(-1, -1, 1, 1);
    }

private:
    struct BarTexts {
        QString name;
        QString size;
        double sizeWidth = 0;
    };
    // Made for each drawing: a font keeps what it resolves to, for one thread.
    struct Fonts {
        QFont name = nameFont();
        QFont smallName = smallNameFont();
        QFont size = sizeFont();
    };
    struct Strip {
        QImage image;
        QPointF topLeft;
    };

    const FlameGraphLayout::Bar& bar(int item) const {
        return m_layout.bars().at(static_cast<std::size_t>(item));
    }
    void prepareTexts();
    // Which bars are slivers at `ratio` device pixels a point; the crowded rows' strips.
    std::vector<bool> slivers(qreal ratio, std::vector<Strip>* strips) const;
    Strip makeStrip(std::size_t rowStart, std::size_t rowEnd, qreal ratio,
                    const std::vector<bool>& slivers) const;
    void paintBar(QPainter& painter, std::size_t index, bool isHovered, const Fonts& fonts) const;

    FlameGraphLayout m_layout;
    double m_rowWidth;
    std::vector<BarTexts> m_texts;
};

void FlameGraphHierarchyView::warmUp() {
    warmUpFonts({nameFont(), smallNameFont(), sizeFont()}, {"folder.fill", "doc.fill"}, kIconSize);
}

FlameGraphHierarchyView::FlameGraphHierarchyView(QWidget* parent) : VisualisationView(parent) {
    // A double click is told from a click before the click selects: on a file it does nothing.
    setDoubleClickFirst(true);
    setStretch(Stretch::width);
    setMinimumSize(static_cast<int>(FlameGraphLayout::kMinimumViewWidth),
                   static_cast<int>(FlameGraphLayout::contentHeight()));
}

const FlameGraphLayout& FlameGraphHierarchyView::layout() const {
    return shownLayout<Scene>();
}

void FlameGraphHierarchyView::relayout(bool newData) {
    present(std::make_shared<Scene>(root(), width()), newData);
}

void FlameGraphHierarchyView::drawEveryBar(QPainter& painter) const {
    if (const auto* scene = static_cast<const Scene*>(shownScene())) {
        scene->draw(painter, QRectF(rect()), false);
    }
}

void FlameGraphHierarchyView::Scene::prepareTexts() {
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF smallMetrics(smallNameFont());
    const QFontMetricsF sizeMetrics(sizeFont());
    m_texts.assign(m_layout.bars().size(), {});
    for (std::size_t i = 0; i < m_layout.bars().size(); ++i) {
        const auto& bar = m_layout.bars()[i];
        // The content starts after the padding: on a bar no wider than that all of it is clipped.
        if (bar.rect.width <= kContentPadding) {
            continue;
        }
        auto& texts = m_texts[i];
        // Icon, name, a spacer and the size; the name gives way first, and a size that does
        // not fit after the icon is left out whole.
        const double room = bar.rect.width - 2 * kContentPadding;
        const QString name = displayText(bar.node->name());
        if (bar.isSmall) {
            texts.name = fittedName(name, smallMetrics, room);
            continue;
        }
        auto fitted =
            fitNameAndNumber(name, nameMetrics, displayText(bar.node->formattedSize()), sizeMetrics,
                             room - kIconWidth - kContentSpacing, kContentSpacing);
        texts.name = std::move(fitted.name);
        texts.size = std::move(fitted.number);
        texts.sizeWidth = fitted.numberWidth;
    }
}

std::vector<bool> FlameGraphHierarchyView::Scene::slivers(qreal ratio,
                                                          std::vector<Strip>* strips) const {
    const auto& bars = m_layout.bars();
    std::vector<bool> sliver(bars.size(), false);
    const double rowPixels = m_rowWidth * ratio;
    // The children row follows the root; the bottom row follows the children row.
    std::size_t rowStart = 1;
    while (rowStart < bars.size()) {
        std::size_t rowEnd = rowStart;
        while (rowEnd < bars.size() && bars[rowEnd].isSmall == bars[rowStart].isSmall) {
            ++rowEnd;
        }
        if (static_cast<double>(rowEnd - rowStart) > 2 * rowPixels) {
            for (std::size_t i = rowStart; i < rowEnd; ++i) {
                const double width = bars[i].rect.width;
                sliver[i] = width > 0 && width * ratio < 1 && width < kOutline;
            }
            if (strips != nullptr) {
                strips->push_back(makeStrip(rowStart, rowEnd, ratio, sliver));
            }
        }
        rowStart = rowEnd;
    }
    return sliver;
}

FlameGraphHierarchyView::Scene::Strip
FlameGraphHierarchyView::Scene::makeStrip(std::size_t rowStart, std::size_t rowEnd, qreal ratio,
                                          const std::vector<bool>& slivers) const {
    const auto& bars = m_layout.bars();
    // An outline at most a device pixel wide is drawn as a hairline along each side, a pixel
    // wide and as opaque as the outline is wide; a wider one covers the sliver and half its
    // width either side. The fill covers the sliver.
    const double outline = kOutline * ratio;
    const bool hairlines = outline <= 1;
    const double reach = hairlines ? 0.5 : outline / 2;
    const Rect& first = bars[rowStart].rect;
    const int left = static_cast<int>(std::floor(first.x * ratio - reach));
    const int right = static_cast<int>(std::ceil(bars[rowEnd - 1].rect.maxX() * ratio + reach));
    const double fillTop = first.y * ratio;
    const double fillBottom = first.maxY() * ratio;
    const double outlineTop = hairlines ? fillTop : fillTop - reach;
    const double outlineBottom = hairlines ? fillBottom : fillBottom + reach;
    const int top = static_cast<int>(std::floor(outlineTop));
    const int bottom = static_cast<int>(std::ceil(outlineBottom));
    QImage image(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    // Pixel rows differ only by how much of them the fill and the outline cover: the top and
    // bottom ones, partly. Each kind is composited once.
    // By category, in the order of its values.
    std::vector<Rgba> tints(allStorageCategories().size());
    for (const StorageCategory category : allStorageCategories()) {
        const QColor k = FernwickTheme::color(category);
        tints.at(static_cast<std::size_t>(category)) = {k.redF(), k.greenF(), k.blueF()};
    }
    std::vector<std::pair<float, float>> kinds;
    std::vector<int> rowOfKind;
    for (int y = top; y < bottom; ++y) {
        const auto covered = [y](double from, double to) {
            return static_cast<float>(
                std::max(0.0, std::min(y + 1.0, to) - std::max(from, static_cast<double>(y))));
        };
        const std::pair kind(covered(fillTop, fillBottom), covered(outlineTop, outlineBottom));
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y - top));
        const auto known = std::find(kinds.begin(), kinds.end(), kind);
        if (known != kinds.end()) {
            const int row = rowOfKind[static_cast<std::size_t>(known - kinds.begin())];
            std::copy_n(reinterpret_cast<const QRgb*>(image.constScanLine(row)), image.width(),
                        line);
            continue;
        }
        kinds.push_back(kind);
        rowOfKind.push_back(y - top);
        SliverRow row(image.width());
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            if (!slivers[i]) {
                continue;
            }
            const Rgba& k = tints.at(static_cast<std::size_t>(bars[i].category));
            const double x = bars[i].rect.x * ratio - left;
            const double end = bars[i].rect.maxX() * ratio - left;
            row.blend(x, end, k, static_cast<float>(kFillOpacity) * kind.first);
            if (hairlines) {
                const auto opacity = static_cast<float>(kOutlineOpacity * outline) * kind.second;
                row.blend(x - reach, x + reach, k, opacity);
                row.blend(end - reach, end + reach, k, opacity);
            } else {
                row.blend(x - reach, end + reach, k,
                          static_cast<float>(kOutlineOpacity) * kind.second);
            }
        }
        row.store(line);
    }
    image.setDevicePixelRatio(ratio);
    return {std::move(image), QPointF(left, top) / ratio};
}

void FlameGraphHierarchyView::Scene::draw(QPainter& painter, const QRectF& area,
                                          bool composited) const {
    std::vector<Strip> strips;
    const std::vector<bool> sliver = composited
                                         ? slivers(painter.device()->devicePixelRatio(), &strips)
                                         : std::vector<bool>(m_layout.bars().size(), false);
    for (const Strip& strip : strips) {
        if (area.intersects(QRectF(strip.topLeft, strip.image.deviceIndependentSize()))) {
            painter.drawImage(strip.topLeft, strip.image);
        }
    }
    const Fonts fonts;
    for (std::size_t i = 0; i < m_layout.bars().size(); ++i) {
        const auto& bar = m_layout.bars()[i];
        // An outline reaches up to 0.75 beyond its bar.
        if (bar.isVisible() && !sliver[i] &&
            area.intersects(toQRect(bar.rect).adjusted(-1, -1, 1, 1))) {
            paintBar(painter, i, false, fonts);
        }
    }
}

void FlameGraphHierarchyView::Scene::drawHovered(QPainter& painter, int item,
                                                 double /*hover*/) const {
    const auto index = static_cast<std::size_t>(item);
    const auto& bar = m_layout.bars().at(index);
    if (!bar.isVisible()) {
        return;
    }
    if (!slivers(painter.device()->devicePixelRatio(), nullptr)[index]) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(toQRect(bar.rect), Palette::contentBackground());
        painter.restore();
    }
    paintBar(painter, index, true, Fonts());
}

const FlameGraphHierarchyView::BarColours&
FlameGraphHierarchyView::barColours(StorageCategory category, bool isRoot, bool isHovered) {
    // Made once for every category and state, on whichever thread draws first.
    static const auto table = madeForEveryCategory([](StorageCategory each) {
        std::array<BarColours, 4> states;
        for (const bool root : {false, true}) {
            for (const bool hovered : {false, true}) {
                BarColours& colours = states[(root ? 2 : 0) + (hovered ? 1 : 0)];
                colours.fill =
                    paintedOver(withOpacity(FernwickTheme::color(each), fillOpacity(root, hovered)),
                                Palette::contentBackground());
                colours.name = labelColourOn(colours.fill);
                colours.size = readableLabel(withOpacity(colours.name, kSizeOpacity), colours.fill);
            }
        }
        return states;
    });
    return table[static_cast<std::size_t>(category)][(isRoot ? 2 : 0) + (isHovered ? 1 : 0)];
}

void FlameGraphHierarchyView::Scene::paintBar(QPainter& painter, std::size_t index, bool isHovered,
                                              const Fonts& fonts) const {
    const auto& bar = m_layout.bars()[index];
    const auto& texts = m_texts[index];
    const QColor k = FernwickTheme::color(bar.category);
    const BarColours& colours = barColours(bar.category, bar.isRoot, isHovered);
    const QRectF rect = toQRect(bar.rect);
    painter.setBrush(withOpacity(k, fillOpacity(bar.isRoot, isHovered)));
    painter.setPen(isHovered ? QPen(Qt::white, 1.5)
                             : QPen(withOpacity(k, kOutlineOpacity), kOutline));
    painter.drawRoundedRect(rect, 4, 4);
    if (bar.rect.width <= kContentPadding) {
        return;
    }
    // An icon that does not fit is clipped at the bar's edges; the texts fit.
    painter.save();
    painter.setClipRect(rect);
    const QRectF content = rect.adjusted(kContentPadding, 0, -kContentPadding, 0);
    double nameLeft = content.left();
    if (!bar.isSmall) {
        drawSystemIcon(painter, QRectF(content.left(), content.top(), kIconWidth, content.height()),
                       bar.node->isDirectory() ? "folder.fill" : "doc.fill", kIconSize, k);
        nameLeft += kIconWidth + kContentSpacing;
        if (!texts.size.isEmpty()) {
            painter.setFont(fonts.size);
            painter.setPen(colours.size);
            drawLeftText(painter,
                         QRectF(content.right() - texts.sizeWidth, content.top(),
                                texts.sizeWidth + 1, content.height()),
                         texts.size);
        }
    }
    if (!texts.name.isEmpty()) {
        painter.setFont(bar.isSmall ? fonts.smallName : fonts.name);
        painter.setPen(colours.name);
        drawLeftText(painter,
                     QRectF(nameLeft, content.top(), std::max(content.right() - nameLeft, 0.0),
                            content.height()),
                     texts.name);
    }
    painter.restore();
}

} // namespace fernwick::ui
