#include "FernwickCore/Model/StorageCategory.h"
#include "FernwickUI/Kit/CardFrame.h"
#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Style/TreemapTheme.h"
#include "FernwickUI/Visualisations/BubbleNodeView.h"
#include "FernwickUI/Visualisations/FlameGraphHierarchyView.h"
#include "FernwickUI/Visualisations/FolderCardView.h"
#include "FernwickUI/Visualisations/MindMapBranchView.h"
#include "FernwickUI/Visualisations/NestedTileLayout.h"
#include "FernwickUI/Visualisations/NestedTilePainter.h"
#include "FernwickUI/Visualisations/SunburstRadialView.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <map>

using namespace fernwick::ui;

namespace {

bool near(const QColor& c, double r, double g, double b, double a = 1.0) {
    constexpr double kTolerance = 1e-3;
    return std::abs(c.redF() - r) < kTolerance && std::abs(c.greenF() - g) < kTolerance &&
           std::abs(c.blueF() - b) < kTolerance && std::abs(c.alphaF() - a) < kTolerance;
}

} // namespace

class StyleKitTest : public QObject {
    Q_OBJECT

private slots:
    void namedColoursKeepTheirValues() {
        QVERIFY(near(Palette::contentBackground(), 0.05, 0.05, 0.07));
        QVERIFY(near(Palette::sheetHeaderBackground(), 0.1, 0.1, 0.12));
        QVERIFY(near(Palette::systemBlue(), 0.0, 0.48, 1.0));
        QVERIFY(near(Palette::chromeBackground(), 0.07, 0.07, 0.09));
        QVERIFY(near(Palette::inspectorBackground(), 0.09, 0.09, 0.11, 0.96));
        // A place that uses a shared palette colour gets that very colour.
        QCOMPARE(Palette::dialogBackground(), FernwickTheme::cardBackground());
        QCOMPARE(Palette::legendDeveloper(), FernwickTheme::developerGreen());
        QCOMPARE(&Palette::contentBackground(), &Palette::contentBackground());
        // Opacity multiplies and stays within 0..1; mixing goes component-wise.
        QVERIFY(near(withOpacity(whiteAt(0.5), 0.5), 1, 1, 1, 0.25));
        QVERIFY(near(withOpacity(Qt::black, 3), 0, 0, 0, 1));
        QVERIFY(near(mixColours(srgb(0, 0, 0, 0), srgb(1, 0.5, 0.2, 1), 0.5), 0.5, 0.25, 0.1, 0.5));
    }

    void textStylesHaveTheirSizesAndWeights() {
        const struct {
            QFont font;
            double size;
            int weight;
        } styles[] = {{title2(), 17, QFont::Bold},
                      {title3(), 15, QFont::Normal},
                      {headline(), 13, QFont::DemiBold},
                      {subheadline(), 11, QFont::Normal},
                      {caption(), 10, QFont::Normal}};
        for (const auto& style : styles) {
            // One interface point is one logical pixel, as for uiFont.
            QCOMPARE(style.font.pointSizeF(), style.size * kPointScale);
            QCOMPARE(style.font.weight(), style.weight);
        }
    }

    void namedButtonLooks() {
        const QFont font = uiFont(13);
        const ButtonLook plain = buttonLook(ButtonStyle::plain, font, Palette::selectionBlue());
        QCOMPARE(plain.textColour, Palette::selectionBlue());
        QCOMPARE(plain.background.alpha(), 0);
        QCOMPARE(plain.paddingH, 0.0);

        const ButtonLook bordered = buttonLook(ButtonStyle::bordered, font);
        QCOMPARE(bordered.textColour, QColor(Qt::white));
        QVERIFY(near(bordered.background, 1, 1, 1, 0.12));
        QCOMPARE(bordered.paddingH, 10.0);
        QCOMPARE(bordered.paddingV, 4.0);

        const ButtonLook prominent =
            buttonLook(ButtonStyle::borderedProminent, font, FernwickTheme::developerGreen(),
                       ControlSize::small);
        QCOMPARE(prominent.background, FernwickTheme::developerGreen());
        QCOMPARE(prominent.textColour, QColor(Qt::white));
        QCOMPARE(prominent.paddingH, 8.0);
        QCOMPARE(prominent.paddingV, 3.0);
        // Untinted, the prominent fill is the platform's blue.
        QCOMPARE(buttonLook(ButtonStyle::borderedProminent, font).background,
                 Palette::systemBlue());
        // The older helpers are the small size of the same looks.
        QCOMPARE(borderedLook(font).paddingV, 3.0);
        QCOMPARE(borderedProminentLook(font, Palette::systemRed()).background,
                 Palette::systemRed());

        StyledButton mini(QStringLiteral("Reveal"), ButtonStyle::bordered, QColor(),
                          ControlSize::mini);
        QCOMPARE(mini.look().font.pointSizeF(), 9 * kPointScale);
        QCOMPARE(mini.look().paddingH, 6.0);
        QCOMPARE(mini.label(), QStringLiteral("Reveal"));
    }

    void cardPaintsFillAndBorderInsideItsRectangle() {
        CardFrame card;
        QCOMPARE(card.radius(), 10.0);
        QCOMPARE(card.column()->contentsMargins(), QMargins(12, 12, 12, 12));
        card.resize(80, 60);
        QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor centre = image.pixelColor(40, 30);
        QCOMPARE(centre.rgb(), FernwickTheme::cardBackground().rgb());
        // The top edge's middle is the 1-point border: the card colour lifted by white at 0.08.
        const QColor edge = image.pixelColor(40, 0);
        QVERIFY(edge.red() > centre.red());
        // The rounded corner leaves the backdrop.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));

        QImage small(20, 20, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        QPainter painter(&small);
        CardFrame::paint(painter, QRectF(5, 5, 10, 10), 2, Qt::red, Qt::white, 2);
        painter.end();
        // Nothing outside the rectangle.
        QCOMPARE(small.pixelColor(4, 10).alpha(), 0);
        QCOMPARE(small.pixelColor(15, 10).alpha(), 0);
        QCOMPARE(small.pixelColor(10, 10), QColor(Qt::red));
    }

    // A line of text drawn at the left of a box, centred upright, has the pixels of the painter's
    // own aligned drawing: for fonts of the visual modes' kind, fractional boxes, device pixel
    // ratios of 1 and 2 and (the long way) 1.5, texts that fit, a box lower than the line and a
    // text with a line break.
    void leftTextHasThePixelsOfAnAlignedDrawing() {
        const QStringList texts = {QStringLiteral("file-5.mkv"),
                                   QStringLiteral("Dokumente"),
                                   QStringLiteral("<b>bold<b> & more.txt"),
                                   QStringLiteral("1.2 GB"),
                                   QStringLiteral("Ä straße 42 …"),
                                   QStringLiteral("two\nlines")};
        int compared = 0;
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            for (int k = 0; k < 60; ++k) {
                const QFont font =
                    uiFont(7 + k % 11 * 0.5, k % 3 == 0 ? QFont::Bold : QFont::Normal,
                           k % 4 == 0 ? FontDesign::monospaced : FontDesign::standard);
                const QString& text = texts[k % texts.size()];
                const QFontMetricsF metrics(font);
                // Fractional places; one box in six lower than the line.
                const QRectF box(3.37 + k * 0.29, 2.11 + k * 0.173,
                                 metrics.horizontalAdvance(text) + 0.3 + k % 5,
                                 metrics.height() + (k % 6 == 5 ? -2.5 : k * 0.07));
                QImage aligned(QSize(200, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
                aligned.setDevicePixelRatio(ratio);
                aligned.fill(Qt::transparent);
                QImage left = aligned.copy();
                for (QImage* image : {&aligned, &left}) {
                    QPainter painter(image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setFont(font);
                    painter.setPen(Qt::white);
                    // Shifted as a band of a picture is, by whole device pixels.
                    painter.translate(-1 / ratio, -3 / ratio);
                    if (image == &aligned) {
                        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                         text);
                    } else {
                        drawLeftText(painter, box, text);
                    }
                }
                QVERIFY2(left == aligned, qPrintable(QStringLiteral("%1 at %2").arg(k).arg(ratio)));
                ++compared;
            }
        }
        QCOMPARE(compared, 180);
    }

    // A number shows only after at least four letters of its name (all of a shorter name, a
    // letter with its marks counting once); otherwise the name alone, elided to the whole room.
    void aNumberFollowsAtLeastFourLettersOfItsName() {
        const QFontMetricsF metrics(uiFont(10, QFont::Bold));
        const QString number = QStringLiteral("666.4 MB");
        const double numberWidth = metrics.horizontalAdvance(number);
        const QString accented = QStringLiteral("Cafe\u0301 Photos"); // "e" and its accent
        for (const QString& name : {QStringLiteral("Music"), QStringLiteral("Pictures"),
                                    QStringLiteral("Doc"), accented}) {
            const qsizetype least = name == accented ? 5 : std::min<qsizetype>(name.size(), 4);
            bool sawNumber = false;
            bool sawNameAlone = false;
            for (double room = 0; room <= 200; room += 0.5) {
                const auto fitted = fitNameAndNumber(name, metrics, number, metrics, room, 4);
                const QByteArray where = name.toUtf8() + " in " + QByteArray::number(room) + ": " +
                                         fitted.name.toUtf8() + " / " + fitted.number.toUtf8();
                if (!fitted.number.isEmpty()) {
                    QVERIFY2(fitted.name.startsWith(name.left(least)), where.constData());
                    QVERIFY2(metrics.horizontalAdvance(fitted.name) + 4 + numberWidth <=
                                 room + 1e-9,
                             where.constData());
                    sawNumber = true;
                } else {
                    QCOMPARE(fitted.name, fittedName(name, metrics, room));
                    sawNameAlone = sawNameAlone || !fitted.name.isEmpty();
                }
            }
            QVERIFY(sawNumber && sawNameAlone);
        }
        // Where nothing fits, nothing shows; a missing number leaves the room to the name.
        QCOMPARE(fitNameAndNumber(QStringLiteral("Music"), metrics, number, metrics, 2, 4).name,
                 QString());
        QCOMPARE(
            fitNameAndNumber(QStringLiteral("Music"), metrics, QString(), metrics, 200, 4).name,
            QStringLiteral("Music"));
    }

    // Every label of every view stands out from what it is drawn on by at least 3 : 1, on
    // every fill of every theme: the treemap's tiles and folder headers over every folder they
    // can lie in, the flame graph's bars, the folder cards, the sunburst's centre and hover card,
    // the bubbles and the mind map's cards, at rest and hovered. A white label stays white
    // wherever white reaches 3 : 1.
    void everyLabelStandsOutOnEveryFillOfEveryTheme() {
        LabelChecks checks;
        for (TreemapTheme theme : allTreemapThemes()) {
            checkTreemapLabels(checks, theme);
        }
        // Cyberpunk Neon: the cyan tiles take the dark label, a magenta folder's header a white
        // name.
        const auto cyan = NestedTilePainter::tileColours(srgb(0.00, 0.95, 1.00),
                                                         Palette::contentBackground(), true);
        QCOMPARE(cyan.name, Palette::labelOnLightFill());
        const auto magenta = NestedTilePainter::tileColours(srgb(0.75, 0.10, 0.85),
                                                            Palette::contentBackground(), false);
        QCOMPARE(magenta.name.rgb(), QColor(Qt::white).rgb());

        // The other views colour by category, whatever the theme.
        for (fernwick::StorageCategory category : fernwick::allStorageCategories()) {
            checkCategoryLabels(checks, category);
        }
        const auto centre = SunburstRadialView::centreColours();
        checks.white(centre.name, centre.fill, "sunburst centre");
        checks.check(centre.size, centre.fill, "sunburst centre size");
        const auto& map = MindMapBranchView::colours();
        checks.white(map.rootName, map.rootFill, "mind map root");
        checks.check(map.rootSize, map.rootFill, "mind map root size");
        checks.white(map.branchName, map.branchFill, "mind map branch");
        checks.check(map.branchSize, map.branchFill, "mind map branch size");
        checks.check(map.branchItems, map.branchFill, "mind map branch items");
        QVERIFY(checks.checked > 100000);
        QCOMPARE(checks.failed, 0);

        // The measure itself, and a label as drawn: translucent over its fill.
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QVERIFY(std::abs(contrastRatio(srgb(0.5, 0.5, 0.5), Qt::white) - 3.95) < 0.02);
        QCOMPARE(labelContrast(whiteAt(0), Qt::black), 1.0);
        QCOMPARE(paintedOver(whiteAt(0.5), Qt::black).rgb(), qRgb(128, 128, 128));
        // A label that falls short is made as opaque as it must be, and no more.
        const QColor dim = readableLabel(whiteAt(0.2), Qt::black);
        QVERIFY(labelContrast(dim, Qt::black) >= 3);
        QVERIFY(labelContrast(withOpacity(dim, (dim.alphaF() - 0.02) / dim.alphaF()), Qt::black) <
                3);
    }

private:
    // Counts the labels checked and reports each that falls short of 3 : 1 on its fill (the
    // first few in full).
    struct LabelChecks {
        int checked = 0;
        int failed = 0;
        void check(const QColor& label, const QColor& fill, const QByteArray& where) {
            ++checked;
            const double contrast = labelContrast(label, fill);
            if (fill.alpha() != 255 || contrast < 3) {
                fail(where + ": " + label.name(QColor::HexArgb).toUtf8() + " on " +
                     fill.name().toUtf8() + ", " + QByteArray::number(contrast) + " : 1");
            }
        }
        // A label meant white is white where white reaches 3 : 1.
        void white(const QColor& label, const QColor& fill, const QByteArray& where) {
            check(label, fill, where);
            if (labelContrast(Qt::white, fill) >= 3 && label.rgb() != QColor(Qt::white).rgb()) {
                fail(where + ": not white on " + fill.name().toUtf8());
            }
        }
        void fail(const QByteArray& what) {
            if (++failed <= 10) {
                qWarning("%s", what.constData());
            }
        }
    };

    // Every tile colour of `theme`, leaves and folders, over the canvas and inside every chain
    // of folders down to the deepest nesting.
    static void checkTreemapLabels(LabelChecks& checks, TreemapTheme theme) {
        const QByteArray name(displayName(theme).data());
        const char* places[][2] = {{"/home/u/app/node_modules/x", "x"},
                                   {"/home/u/.cache/y", "y"},
                                   {"/home/u/Documents/z", "z"}};
        std::map<QRgb, QColor> colours[2]; // folders, leaves
        for (const auto& place : places) {
            for (int depth : {0, 1, 2, 3}) {
                for (fernwick::StorageCategory category : fernwick::allStorageCategories()) {
                    for (bool isLeaf : {false, true}) {
                        const QColor colour = FernwickTheme::tileColor(place[0], place[1], isLeaf,
                                                                       depth, category, theme);
                        colours[isLeaf ? 1 : 0][colour.rgba()] = colour;
                    }
                }
            }
        }
        std::map<QRgb, QColor> backdrops{
            {Palette::contentBackground().rgba(), Palette::contentBackground()}};
        for (int level = 0; level < NestedTileLayout::kMaximumVisualDepth; ++level) {
            std::map<QRgb, QColor> inner;
            for (const auto& [unused, backdrop] : backdrops) {
                for (const auto& [key, colour] : colours[1]) {
                    const auto tile = NestedTilePainter::tileColours(colour, backdrop, true);
                    checks.white(tile.name, tile.fill, name + " leaf");
                    checks.check(tile.size, tile.fill, name + " leaf size");
                }
                for (const auto& [key, colour] : colours[0]) {
                    const auto tile = NestedTilePainter::tileColours(colour, backdrop, false);
                    checks.check(tile.name, tile.fill, name + " header");
                    checks.check(tile.size, tile.fill, name + " header size");
                    inner[tile.inside.rgba()] = tile.inside;
                }
            }
            backdrops = std::move(inner);
        }
    }

    // The flame graph's bars, the folder cards, the bubbles and the sunburst's hover card of a
    // node of `category`, at rest and hovered.
    static void checkCategoryLabels(LabelChecks& checks, fernwick::StorageCategory category) {
        const QByteArray where(fernwick::displayName(category).data());
        for (bool isRoot : {false, true}) {
            for (bool isHovered : {false, true}) {
                const auto& bar = FlameGraphHierarchyView::barColours(category, isRoot, isHovered);
                checks.white(bar.name, bar.fill, "flame " + where);
                checks.check(bar.size, bar.fill, "flame size " + where);
            }
        }
        for (double hover : {0.0, 0.5, 1.0}) {
            const auto card = FolderCardView::cardColours(category, hover);
            checks.white(card.name, card.card, "card " + where);
            checks.check(card.category, card.card, "card category " + where);
            checks.check(card.size, card.card, "card size " + where);
            checks.check(card.percent, card.card, "card share " + where);
            checks.check(card.badgeText, card.badge, "card items " + where);
            const auto bubble = BubbleNodeView::bubbleColours(category, hover);
            checks.white(bubble.name, bubble.fill, "bubble " + where);
            checks.check(bubble.size, bubble.fill, "bubble size " + where);
            checks.check(bubble.items, bubble.fill, "bubble items " + where);
        }
        const auto hoverCard = SunburstRadialView::hoverCardColours(category);
        checks.white(hoverCard.name, hoverCard.card, "sunburst card " + where);
        checks.check(hoverCard.path, hoverCard.card, "sunburst card path " + where);
        checks.check(hoverCard.size, hoverCard.card, "sunburst card size " + where);
    }
};

QTEST_MAIN(StyleKitTest)
#include "StyleKitTest.moc"
