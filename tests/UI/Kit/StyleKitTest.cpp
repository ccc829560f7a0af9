/*
 * Tests the UI style kit against fixed expectations. The areas covered are the named palette
 * colours and the ones shared with the theme, the opacity and mixing helpers, text style sizes,
 * and button looks for each style and control size. It also covers card painting, left-aligned
 * text drawing, fitting a name beside a size, and label contrast on every fill produced by every
 * theme and view. Each slot builds what it needs and runs on its own; colours are compared through
 * a tolerance helper rather than exact equality wherever values are written as fractions.
 */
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

// True when all four float components, alpha included (opaque unless given), lie within the
// tolerance of the expected values. This absorbs the rounding of components that the colour stores
// as integers.
bool near(const QColor& c, double r, double g, double b, double a = 1.0) {
    constexpr double kTolerance = 1e-3;
    return std::abs(c.redF() - r) < kTolerance && std::abs(c.greenF() - g) < kTolerance &&
           std::abs(c.blueF() - b) < kTolerance && std::abs(c.alphaF() - a) < kTolerance;
}

} // namespace

class StyleKitTest : public QObject {
    Q_OBJECT

private slots:
    // The expected fractions are the palette's fixed definitions; a change to any named colour
    // must be mirrored here.
    void namedColoursKeepTheirValues() {
        QVERIFY(near(Palette::contentBackground(), 0.05, 0.05, 0.07));
        QVERIFY(near(Palette::sheetHeaderBackground(), 0.1, 0.1, 0.12));
        QVERIFY(near(Palette::systemBlue(), 0.0, 0.48, 1.0));
        QVERIFY(near(Palette::chromeBackground(), 0.07, 0.07, 0.09));
        QVERIFY(near(Palette::inspectorBackground(), 0.09, 0.09, 0.11, 0.96));
        // A place that uses a shared palette colour gets that very colour.
        QCOMPARE(Palette::dialogBackground(), FernwickTheme::cardBackground());
        QCOMPARE(Palette::legendDeveloper(), FernwickTheme::developerGreen());
        // Equal addresses show that the accessor hands back the same stored object on every call,
        // not a fresh temporary.
        QCOMPARE(&Palette::contentBackground(), &Palette::contentBackground());
        // Opacity multiplies and stays within 0..1; mixing goes component-wise.
        QVERIFY(near(withOpacity(whiteAt(0.5), 0.5), 1, 1, 1, 0.25));
        // A factor of 3 on opaque black would give alpha 3, which is held at 1.
        QVERIFY(near(withOpacity(Qt::black, 3), 0, 0, 0, 1));
        // Halfway between transparent black and (1, 0.5, 0.2, 1), every channel is averaged, alpha
        // included: 0.5, 0.25, 0.1 and 0.5.
        QVERIFY(near(mixColours(srgb(0, 0, 0, 0), srgb(1, 0.5, 0.2, 1), 0.5), 0.5, 0.25, 0.1, 0.5));
    }

    // Each entry pairs a style's font with its size in interface points and its expected weight.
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
        // A plain look uses the tint as its text colour, with a fully transparent background and
        // no horizontal padding.
        const ButtonLook plain = buttonLook(ButtonStyle::plain, font, Palette::selectionBlue());
        QCOMPARE(plain.textColour, Palette::selectionBlue());
        QCOMPARE(plain.background.alpha(), 0);
        QCOMPARE(plain.paddingH, 0.0);

        // With no control size given, the bordered look uses the regular size, with 10 by 4
        // padding and white text on white at 0.12.
        const ButtonLook bordered = buttonLook(ButtonStyle::bordered, font);
        QCOMPARE(bordered.textColour, QColor(Qt::white));
        QVERIFY(near(bordered.background, 1, 1, 1, 0.12));
        QCOMPARE(bordered.paddingH, 10.0);
        QCOMPARE(bordered.paddingV, 4.0);

        // The small size shrinks the padding to 8 by 3, and the tint becomes the fill.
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

        // An empty QColor is passed as the tint; the mini size gives a 9-point font and 6 of
        // horizontal padding.
        StyledButton mini(QStringLiteral("Reveal"), ButtonStyle::bordered, QColor(),
                          ControlSize::mini);
        QCOMPARE(mini.look().font.pointSizeF(), 9 * kPointScale);
        QCOMPARE(mini.look().paddingH, 6.0);
        QCOMPARE(mini.label(), QStringLiteral("Reveal"));
    }

    void cardPaintsFillAndBorderInsideItsRectangle() {
        // The default card has a radius of 10 and 12-pixel margins on its content column.
        CardFrame card;
        QCOMPARE(card.radius(), 10.0);
        QCOMPARE(card.column()->contentsMargins(), QMargins(12, 12, 12, 12));
        card.resize(80, 60);
        // The black backdrop lets the test tell the card's pixels from pixels the card left
        // untouched.
        QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The middle of the card must be exactly the card background in RGB, with no border or
        // blending reaching it.
        const QColor centre = image.pixelColor(40, 30);
        QCOMPARE(centre.rgb(), FernwickTheme::cardBackground().rgb());
        // The top edge's middle is the 1-point border: the card colour lifted by white at 0.08.
        const QColor edge = image.pixelColor(40, 0);
        // The border is brighter than the fill, so its red channel must exceed the centre's.
        QVERIFY(edge.red() > centre.red());
        // The rounded corner leaves the backdrop.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));

        // The static painter is drawn into a transparent 20 by 20 image, with a rectangle from 5
        // to 15, a red fill, a white border 2 wide and a radius of 2.
        QImage small(20, 20, QImage::Format_ARGB32_Premultiplied);
        small.fill(Qt::transparent);
        QPainter painter(&small);
        CardFrame::paint(painter, QRectF(5, 5, 10, 10), 2, Qt::red, Qt::white, 2);
        painter.end();
        // Nothing outside the rectangle.
        QCOMPARE(small.pixelColor(4, 10).alpha(), 0);
        QCOMPARE(small.pixelColor(15, 10).alpha(), 0);
        // At the centre, (10, 10), the 2-wide border does not reach, so the pixel is the pure
        // fill.
        QCOMPARE(small.pixelColor(10, 10), QColor(Qt::red));
    }

    // A line of text drawn at the left of a box, centred upright, has the pixels of the painter's
    // own aligned drawing: for fonts of the visual modes' kind, fractional boxes, device pixel
    // ratios of 1 and 2 and (the long way) 1.5, texts that fit, a box lower than the line and a
    // text with a line break.
    void leftTextHasThePixelsOfAnAlignedDrawing() {
        // The texts mix digits, markup-like characters, non-ASCII letters, an ellipsis and a line
        // break, so glyph shaping and line handling are both exercised.
        const QStringList texts = {QStringLiteral("file-5.mkv"),
                                   QStringLiteral("Dokumente"),
                                   QStringLiteral("<b>bold<b> & more.txt"),
                                   QStringLiteral("1.2 GB"),
                                   QStringLiteral("Ä straße 42 …"),
                                   QStringLiteral("two\nlines")};
        int compared = 0;
        // Three ratios times 60 cases make the 180 comparisons that are counted below.
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            for (int k = 0; k < 60; ++k) {
                // Sizes run from 7 to 12 in half steps. For example, k = 5 gives 9.5 in regular
                // weight and the standard design, while k = 0 gives 7, bold and monospaced.
                const QFont font =
                    uiFont(7 + k % 11 * 0.5, k % 3 == 0 ? QFont::Bold : QFont::Normal,
                           k % 4 == 0 ? FontDesign::monospaced : FontDesign::standard);
                const QString& text = texts[k % texts.size()];
                const QFontMetricsF metrics(font);
                // Fractional places; one box in six lower than the line.
                const QRectF box(3.37 + k * 0.29, 2.11 + k * 0.173,
                                 metrics.horizontalAdvance(text) + 0.3 + k % 5,
                                 metrics.height() + (k % 6 == 5 ? -2.5 : k * 0.07));
                // The image is 200 by 40 logical pixels, scaled to device pixels by the ratio.
                QImage aligned(QSize(200, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
                aligned.setDevicePixelRatio(ratio);
                aligned.fill(Qt::transparent);
                // The copy starts blank and identical, so any difference comes only from the
                // drawing.
                QImage left = aligned.copy();
                for (QImage* image : {&aligned, &left}) {
                    QPainter painter(image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setFont(font);
                    painter.setPen(Qt::white);
                    // Shifted as a band of a picture is, by whole device pixels.
                    painter.translate(-1 / ratio, -3 / ratio);
                    if (image == &aligned) {
                        // The reference drawing uses the painter's own alignment, with single-line
                        // handling for the text that contains a break.
                        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                         text);
                    } else {
                        drawLeftText(painter, box, text);
                    }
                }
                // The images must match pixel for pixel; on failure, the message names the case
                // index and the ratio.
                QVERIFY2(left == aligned, qPrintable(QStringLiteral("%1 at %2").arg(k).arg(ratio)));
                ++compared;
            }
        }
        // This confirms that no case was skipped, so a change to the loop bounds shows up here.
        QCOMPARE(compared, 180);
    }

    // A number shows only after at least four letters of its name (all of a shorter name, a
    // letter with its marks counting once); otherwise the name alone, elided to the whole room.
    void aNumberFollowsAtLeastFourLettersOfItsName() {
        // The name and the number are measured with the same bold 10-point font.
        const QFontMetricsF metrics(uiFont(10, QFont::Bold));
        const QString number = QStringLiteral("666.4 MB");
        const double numberWidth = metrics.horizontalAdvance(number);
        // The accent is a separate combining code unit, so this name's first four letters take
        // five code units.
        const QString accented = QStringLiteral("Cafe\u0301 Photos"); // "e" and its accent
        for (const QString& name : {QStringLiteral("Music"), QStringLiteral("Pictures"),
                                    QStringLiteral("Doc"), accented}) {
            // The minimum name prefix is 4 code units for "Music" and "Pictures", all 3 of "Doc",
            // and 5 for the accented name.
            const qsizetype least = name == accented ? 5 : std::min<qsizetype>(name.size(), 4);
            bool sawNumber = false;
            bool sawNameAlone = false;
            // The room grows from 0 to 200 in steps of 0.5, which gives 401 fittings per name.
            for (double room = 0; room <= 200; room += 0.5) {
                // The final 4 is the gap between name and number; it is the same 4 that the width
                // check below adds.
                const auto fitted = fitNameAndNumber(name, metrics, number, metrics, room, 4);
                const QByteArray where = name.toUtf8() + " in " + QByteArray::number(room) + ": " +
                                         fitted.name.toUtf8() + " / " + fitted.number.toUtf8();
                if (!fitted.number.isEmpty()) {
                    QVERIFY2(fitted.name.startsWith(name.left(least)), where.constData());
                    // The fitted name, the gap and the number must fit the room, with 1e-9 of
                    // slack for floating-point error.
                    QVERIFY2(metrics.horizontalAdvance(fitted.name) + 4 + numberWidth <=
                                 room + 1e-9,
                             where.constData());
                    sawNumber = true;
                } else {
                    // Without a number, the result must equal the plain name fitting over the
                    // whole room.
                    QCOMPARE(fitted.name, fittedName(name, metrics, room));
                    sawNameAlone = sawNameAlone || !fitted.name.isEmpty();
                }
            }
            // Across the sweep, both outcomes must occur for each name, so the test covers the
            // switch between them.
            QVERIFY(sawNumber && sawNameAlone);
        }
        // Where nothing fits, nothing shows; a missing number leaves the room to the name.
        QCOMPARE(fitNameAndNumber(QStringLiteral("Music"), metrics, number, metrics, 2, 4).name,
                 QString());
        // With an empty number and ample room, the full name shows without elision.
        QCOMPARE(
            fitNameAndNumber(QStringLiteral("Music"), metrics, QString(), metrics, 200, 4).name,
            QStringLiteral("Music"));
    }

    // Every label of every view reaches 3 : 1 on every fill of every theme (treemap tiles inside
    // every chain of folders, bars, cards, bubbles, sunburst, mind map, at rest and hovered), and
    // a label meant white stays white wherever white does.
    void everyLabelStandsOutOnEveryFillOfEveryTheme() {
        // This counts every contrast check; the final count confirms that the nested loops
        // actually ran.
        int checked = 0;
        // A check fails if the label falls below 3 : 1. It also fails if a label meant to be white
        // is some other colour on a fill where white itself would reach 3 : 1.
        const auto check = [&](const QColor& label, const QColor& fill, const QByteArray& where,
                               bool meantWhite = false) {
            ++checked;
            const bool white = label.rgb() == QColor(Qt::white).rgb();
            if (labelContrast(label, fill) < 3 ||
                (meantWhite && !white && labelContrast(Qt::white, fill) >= 3)) {
                QFAIL((where + " " + label.name(QColor::HexArgb).toUtf8() + " on " +
                       fill.name().toUtf8())
                          .constData());
            }
        };
        for (TreemapTheme theme : allTreemapThemes()) {
            const QByteArray name(displayName(theme).data());
            // Keying by RGBA value removes duplicate colours, which keeps the nesting below from
            // multiplying.
            std::map<QRgb, QColor> colours[2]; // folders, leaves
            // Tile colours are gathered over three sample paths, four depths, every storage
            // category, and both folders and leaves.
            for (const char* path : {"/u/app/node_modules/x", "/u/.cache/y", "/u/Documents/z"}) {
                for (int depth : {0, 1, 2, 3}) {
                    for (fernwick::StorageCategory category : fernwick::allStorageCategories()) {
                        for (bool leaf : {false, true}) {
                            const QColor colour =
                                FernwickTheme::tileColor(path, "x", leaf, depth, category, theme);
                            colours[leaf ? 1 : 0][colour.rgba()] = colour;
                        }
                    }
                }
            }
            // The outermost tiles sit on the content background; the key 0 only gives that first
            // backdrop a slot in the map.
            std::map<QRgb, QColor> backdrops{{0, Palette::contentBackground()}};
            // At each level, every folder and leaf colour is painted on every backdrop from the
            // level above. This covers every chain of fills down to the maximum visual depth.
            for (int level = 0; level < NestedTileLayout::kMaximumVisualDepth; ++level) {
                std::map<QRgb, QColor> inside;
                for (const auto& [unused, backdrop] : backdrops) {
                    for (bool leaf : {false, true}) {
                        for (const auto& [key, colour] : colours[leaf ? 1 : 0]) {
                            // The tile's fill depends on the backdrop it sits on, so the same tile
                            // colour is checked once per distinct backdrop.
                            const auto tile =
                                NestedTilePainter::tileColours(colour, backdrop, leaf);
                            check(tile.name, tile.fill, name + (leaf ? " leaf" : " header"), leaf);
                            check(tile.size, tile.fill, name + " size");
                            // A tile's inside colour becomes a backdrop at the next level down;
                            // the map again removes duplicates.
                            inside[tile.inside.rgba()] = tile.inside;
                        }
                    }
                }
                backdrops = std::move(inside);
            }
        }
        for (fernwick::StorageCategory category : fernwick::allStorageCategories()) {
            const QByteArray where(fernwick::displayName(category).data());
            // The two low bits of the state give all four combinations of the two flags passed to
            // barColours.
            for (int state = 0; state < 4; ++state) {
                const auto& bar = FlameGraphHierarchyView::barColours(category, (state & 1) != 0,
                                                                      (state & 2) != 0);
                check(bar.name, bar.fill, "bar " + where, true);
                check(bar.size, bar.fill, "bar size " + where);
            }
            // Hover runs from rest (0.0) to full (1.0), with 0.5 as a sample in between.
            for (double hover : {0.0, 0.5, 1.0}) {
                const auto c = FolderCardView::cardColours(category, hover);
                check(c.name, c.card, "card " + where, true);
                check(c.category, c.card, "card category " + where);
                check(c.size, c.card, "card size " + where);
                check(c.percent, c.card, "card share " + where);
                check(c.badgeText, c.badge, "card items " + where);
                const auto b = BubbleNodeView::bubbleColours(category, hover);
                check(b.name, b.fill, "bubble " + where, true);
                check(b.size, b.fill, "bubble size " + where);
                check(b.items, b.fill, "bubble items " + where);
            }
            // The sunburst hover card takes only the category, so it is checked once per category.
            const auto c = SunburstRadialView::hoverCardColours(category);
            check(c.name, c.card, "sunburst card " + where, true);
            check(c.path, c.card, "sunburst path " + where);
            check(c.size, c.card, "sunburst size " + where);
        }
        // The centre and mind map colours do not depend on category, so they are checked once
        // after the loop.
        const auto& c = SunburstRadialView::centreColours();
        check(c.name, c.fill, "sunburst centre", true);
        check(c.size, c.fill, "sunburst centre size");
        const auto& m = MindMapBranchView::colours();
        check(m.rootName, m.rootFill, "mind map root", true);
        check(m.rootSize, m.rootFill, "mind map root size");
        check(m.branchName, m.branchFill, "mind map branch", true);
        check(m.branchSize, m.branchFill, "mind map branch size");
        check(m.branchItems, m.branchFill, "mind map branch items");
        QVERIFY(checked > 100000);

        // A label that falls short is made as opaque as it must be, and no more.
        const QColor dim = readableLabel(whiteAt(0.2), Qt::black);
        // Multiplying by 1 − 0.02 / alpha lowers the alpha by exactly 0.02; for example, alpha 0.4
        // times 0.95 gives 0.38. Dropping below 3 : 1 at that point shows the chosen opacity is
        // within 0.02 of the least that works.
        QVERIFY(labelContrast(dim, Qt::black) >= 3 &&
                labelContrast(withOpacity(dim, 1 - 0.02 / dim.alphaF()), Qt::black) < 3);
        // Black against white is the extreme pair, so their ratio is the top of the scale.
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
    }
};

// The macro supplies main, creates the application and runs every private slot; the moc include
// provides the meta-object for this file's Q_OBJECT class.
QTEST_MAIN(StyleKitTest)
#include "StyleKitTest.moc"
