/*
 * Tests a sunburst layout and the view that draws it. frameFor places the centre at half of each
 * side and sets three radii, angleOf and toQtDegrees convert between pointer angles and Qt's arc
 * angles, compute turns each child's share of the folder into an inner sector and each folder's
 * largest children into outer sectors, and sectorAt hit-tests a point against them. The view tests
 * check hover highlighting and its card, that partly redrawn frames match a whole redraw, that the
 * card wraps a long name, and click and double-click handling with no context menu.
 */
#include "FernwickUI/Visualisations/SunburstRadialView.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Visualisations/SunburstLayout.h"
#include "tests/Support/TreeBuilder.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <numbers>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::makeFile;
using fernwick::test::makeFolder;

namespace {

constexpr double kPi = std::numbers::pi;
// The frame frameFor gives a 1000 × 700 view, as the first test checks, so the layout tests read
// like that view.
const SunburstLayout::Frame kFrame{500, 350, 84, 189, 294};

// Tolerance for angles computed through π.
bool close(double a, double b) {
    return std::abs(a - b) < 1e-9;
}

} // namespace

class SunburstRadialViewTest : public QObject {
    Q_OBJECT
private slots:
    void frameFollowsTheShorterSide() {
        const auto frame = SunburstLayout::frameFor(1000, 700);
        QCOMPARE(frame.centerX, 500.0);
        QCOMPARE(frame.centerY, 350.0);
        QCOMPARE(frame.r0, 84.0);
        QCOMPARE(frame.r1, 189.0);
        QCOMPARE(frame.r2, 294.0);
        const auto small = SunburstLayout::frameFor(250, 250);
        QCOMPARE(small.r0, 38.0);
        QCOMPARE(small.r1, 75.0);
        QCOMPARE(small.r2, 115.0);
    }

    // Pointer y grows downward, so (0, 1), below the centre, is a quarter turn clockwise.
    void anglesRunClockwiseFromThreeOClock() {
        QCOMPARE(SunburstLayout::angleOf(1, 0), 0.0);
        QVERIFY(close(SunburstLayout::angleOf(0, 1), kPi / 2)); // below the centre
        QVERIFY(close(SunburstLayout::angleOf(-1, 0), kPi));
        QVERIFY(close(SunburstLayout::angleOf(0, -1), 3 * kPi / 2)); // above the centre
        // Qt counts counter-clockwise: a quarter turn clockwise is -90 degrees.
        QCOMPARE(SunburstLayout::toQtDegrees(kPi / 2), -90.0);
        // Qt degrees are the negated degrees, so angle 0 gives −0.0.
        QCOMPARE(SunburstLayout::toQtDegrees(0), -0.0);
    }

    // Of 100 bytes, a (50) sweeps π, b (30) 0.6π and c (20) 0.4π, largest first; the zero-sized
    // file gets no sector.
    void innerSectorsAreSharesOfTheTurnLargestFirst() {
        const auto root = makeFolder("/r", {makeFile("/r/c", 20), makeFile("/r/a", 50),
                                            makeFile("/r/zero", 0), makeFile("/r/b", 30)});
        const auto layout = SunburstLayout::compute(root, kFrame);
        const auto& s = layout.sectors();
        QCOMPARE(s.size(), std::size_t{3});
        QCOMPARE(s[0].node->name(), std::string("a"));
        QCOMPARE(s[0].startAngle, 0.0);
        QVERIFY(close(s[0].endAngle, kPi));
        QVERIFY(close(s[1].startAngle, kPi));
        QVERIFY(close(s[1].endAngle, 1.6 * kPi));
        // The inner ring is 84 to 189, fully opaque.
        QVERIFY(close(s[2].endAngle, 2 * kPi));
        QCOMPARE(s[0].innerRadius, 84.0);
        QCOMPARE(s[0].outerRadius, 189.0);
        QCOMPARE(s[0].colourOpacity, 1.0);

        // Below the centre lies a quarter turn clockwise: the first sector; above the centre,
        // three quarters: the second.
        QCOMPARE(layout.sectorAt(500, 350 + 120), 0);
        // (500, 230) lies at 3π/2, inside b's span from π to 1.6π.
        QCOMPARE(layout.sectorAt(500, 350 - 120), 1);
        // Exactly on the boundary at nine o'clock: the sector listed first.
        QCOMPARE(layout.sectorAt(500 - 120, 350), 0);
        // Inside the disc, beyond the rings, in the gap between them.
        QCOMPARE(layout.sectorAt(500, 350 + 50), -1);
        // Radius 50 falls inside r0 = 84, 300 lies beyond r2 = 294, and 190.5 sits in the gap
        // between 189 and the outer ring starting at 192.
        QCOMPARE(layout.sectorAt(500, 350 + 300), -1);
        QCOMPARE(layout.sectorAt(500, 350 + 190.5), -1);
    }

    void aSingleChildFillsTheTurnAndTinyOnesLeaveAGap() {
        // A lone child sweeps the whole turn.
        const auto one = SunburstLayout::compute(makeFolder("/r", {makeFile("/r/a", 7)}), kFrame);
        QCOMPARE(one.sectors().size(), std::size_t{1});
        QVERIFY(close(one.sectors()[0].endAngle, 2 * kPi));

        // 1 of 1000 is 0.00628 rad, under 0.03: no sector, and none for anything smaller.
        const auto gap = SunburstLayout::compute(
            makeFolder("/r", {makeFile("/r/a", 997), makeFile("/r/b", 2), makeFile("/r/c", 1)}),
            kFrame);
        // b's 2 bytes sweep 0.0126 rad, also under 0.03, so only a remains, ending at 0.997 of the
        // turn.
        QCOMPARE(gap.sectors().size(), std::size_t{1});
        QVERIFY(gap.sectors()[0].endAngle < 2 * kPi);
        // (620, 349) lies just under 2π, in the sliver that b and c leave empty.
        QCOMPARE(gap.sectorAt(500 + 120, 350 - 1), -1); // just before three o'clock
    }

    void outerRingShowsEightLargestInTheParentsColour() {
        std::vector<DiskNodePtr> grandchildren;
        for (int i = 0; i < 10; ++i) {
            grandchildren.push_back(makeFile("/r/d/g" + std::to_string(i), 10));
        }
        // Ten 10-byte grandchildren make the folder 100 bytes, matching the file and the childless
        // folder forced to 100.
        const auto folder = makeFolder("/r/d", grandchildren, StorageCategory::caches);
        const auto emptyFolder = makeFolder("/r/e", {});
        test::writable(emptyFolder->size) = 100;
        const auto root = makeFolder("/r", {folder, makeFile("/r/f", 100), emptyFolder});
        const auto layout = SunburstLayout::compute(root, kFrame);
        const auto& s = layout.sectors();
        // folder (100), its 8 grandchildren, then the file, then the childless folder.
        QCOMPARE(s.size(), std::size_t{1 + 8 + 1 + 1});
        QCOMPARE(s[0].node, folder);
        const double folderSweep = s[0].endAngle - s[0].startAngle;
        QCOMPARE(s[1].startAngle, s[0].startAngle);
        // Each grandchild sweeps a tenth of its parent's span; only the eight largest are drawn,
        // so the eighth ends at 0.8 of the span.
        QVERIFY(close(s[1].endAngle - s[1].startAngle, folderSweep / 10));
        QVERIFY(close(s[8].endAngle, s[0].startAngle + folderSweep * 0.8)); // stops short
        // The outer ring starts 3 past r1 and ends at r2, in the parent's category colour at 0.75
        // opacity.
        QCOMPARE(s[1].innerRadius, 189.0 + 3);
        QCOMPARE(s[1].outerRadius, 294.0);
        QCOMPARE(s[1].colourCategory, StorageCategory::caches);
        QCOMPARE(s[1].colourOpacity, 0.75);
        QCOMPARE(s[9].node->name(), std::string("f"));
        QCOMPARE(s[10].node, emptyFolder);
        // Beyond the eighth grandchild the outer ring is empty.
        const double angle = s[0].startAngle + folderSweep * 0.9;
        // At 0.9 of the folder's span and radius 250, inside the outer ring, no sector is hit.
        QCOMPARE(layout.sectorAt(500 + 250 * std::cos(angle), 350 + 250 * std::sin(angle)), -1);
    }

    void nothingToDrawForEmptyOrZeroSizedChildren() {
        QVERIFY(SunburstLayout::compute(makeFolder("/r", {}), kFrame).sectors().empty());
        QVERIFY(SunburstLayout::compute(makeFolder("/r", {makeFile("/r/a", 0)}), kFrame)
                    .sectors()
                    .empty());
        // A null root also yields no sectors.
        QVERIFY(SunburstLayout::compute(nullptr, kFrame).sectors().empty());
    }

    void hoverHighlightsAndShowsTheCard() {
        SunburstRadialView view;
        view.resize(1000, 700);
        const auto folder =
            makeFolder("/r/d", {makeFile("/r/d/x", 50)}, StorageCategory::developerData);
        const auto file = makeFile("/r/f", 50, StorageCategory::videos);
        view.setRoot(makeFolder("/r", {folder, file}));
        // The two 50-byte children each take half a turn; the folder is listed first, so it holds
        // the lower half, and radius 130 lies inside the inner ring.
        const QPoint inFolder(500, 350 + 130); // below the centre: the first half turn
        const QColor before = fernwick::test::render(view).pixelColor(inFolder);
        const QColor colour = FernwickTheme::color(StorageCategory::developerData);
        // At rest a sector is filled with its category colour at 65 % of each channel.
        QVERIFY(
            fernwick::test::near(before,
                                 QColor::fromRgbF(colour.redF() * 0.65f, colour.greenF() * 0.65f,
                                                  colour.blueF() * 0.65f),
                                 8));
        // The window is shown so that mouse moves reach the view.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseMove(&view, inFolder);
        // The hover state may only settle once events are processed, so the check retries.
        QTRY_COMPARE(view.hoveredSectorNode(), folder);
        const QImage hovered = fernwick::test::render(view);
        QVERIFY(hovered.pixelColor(inFolder).green() > before.green());
        const QRectF card = view.hoverCardRect();
        // The card spans the width less 24 on each side, with its bottom 12 above the view's
        // bottom edge: x 24, width 952, top 700 − 12 − 45.
        QCOMPARE(card, QRectF(24, 700 - 12 - 45, 952, 45));
        QVERIFY(
            fernwick::test::near(hovered.pixelColor(int(card.center().x()), int(card.top() + 3)),
                                 QColor(20, 23, 31), 8));
        // The centre lies inside r0, where no sector is, so the hover clears.
        QTest::mouseMove(&view, QPoint(500, 350)); // onto the disc
        QTRY_VERIFY(!view.hoveredSectorNode());
    }

    // The kept picture, drawn again only around the sectors and the card a hover changes, equals
    // a plain whole draw at rest, with an inner and an outer sector hovered, on the disc and after.
    void framesEqualAPlainWholeDraw() {
        // One renderer serves both views in turn.
        CanvasRenderer renderer;
        for (const int count : {100, 1000}) {
            SunburstRadialView view;
            view.resize(1000, 700);
            fernwick::test::showWithRenderer(view, renderer);
            view.setRoot(fernwick::test::wideFolder(count));
            // Comparing before the renderer has delivered a picture would compare against a stale
            // frame.
            QVERIFY(fernwick::test::pictureArrives(view));
            const auto& sectors = view.layout().sectors();
            QVERIFY(sectors.size() > 3);
            const auto& frame = view.layout().frame();
            std::vector<QPointF> points;
            // Middle points of the first two inner sectors and of the last sector, at their mid
            // angle and mid radius.
            for (const std::size_t i : {std::size_t{0}, std::size_t{1}, sectors.size() - 1}) {
                const auto& sector = sectors[i];
                const double angle = (sector.startAngle + sector.endAngle) / 2;
                const double radius = (sector.innerRadius + sector.outerRadius) / 2;
                points.emplace_back(frame.centerX + radius * std::cos(angle),
                                    frame.centerY + radius * std::sin(angle));
            }
            points.emplace_back(frame.centerX, frame.centerY);
            // Back to the first sector after the disc, so a sector is hovered again after a hover
            // has been cleared.
            points.push_back(points.front());
            fernwick::test::checkFramesEqualPlainDraw(view, points);
            // The failure message names the count.
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(QString::number(count)));
        }
    }

    // A long name wraps inside the card, which grows by its lines: the name's end is drawn on
    // the lines below the first, none of it cut off.
    void theHoverCardWrapsALongName() {
        SunburstRadialView view;
        view.resize(1000, 700);
        const QString word = QString(60, QLatin1Char('w'));
        // Three 60-letter words, each too long to share a line, so the name needs at least three
        // lines.
        const auto file = makeFile("/r/" + (word + " " + word + " " + word).toStdString(), 50);
        view.setRoot(makeFolder("/r", {file}));
        fernwick::test::render(view); // delivers the pending resize first
        // Delivers the move straight to the view, which was never shown.
        fernwick::test::movePointer(view, QPointF(500, 350 + 130));
        QCOMPARE(view.hoveredSectorNode(), file);
        const QRectF card = view.hoverCardRect();
        // Each line past the first adds 15 pixels to the 45-pixel card.
        QVERIFY(card.height() >= 45 + 2 * 15); // three lines at least
        // The card grows upward, keeping its bottom 12 above the view's bottom edge.
        QCOMPARE(card.bottom(), 700.0 - 12);
        const QImage image = fernwick::test::render(view);
        // White strokes of the name on its third line.
        int white = 0;
        // The third line's band runs from 8 + 30 to 8 + 45 below the card's top; a pixel whose
        // value is over 200 counts as part of a white stroke.
        for (int y = int(card.top() + 8 + 30); y < int(card.top() + 8 + 45); ++y) {
            for (int x = int(card.left() + 50); x < int(card.left() + 300); ++x) {
                white += image.pixelColor(x, y).value() > 200;
            }
        }
        QVERIFY(white > 20);
    }

    void clicksSelectAndDoubleClicksDrillIntoFolders() {
        SunburstRadialView view;
        view.resize(1000, 700);
        const auto folder = makeFolder("/r/d", {makeFile("/r/d/x", 50)});
        const auto file = makeFile("/r/f", 50);
        view.setRoot(makeFolder("/r", {folder, file}));
        // The folder is listed first, so it holds the lower half, with the file above and the
        // centre as empty space.
        const QPoint inFolder(500, 350 + 130);
        const QPoint inFile(500, 350 - 130);
        fernwick::test::checkClicks(view, inFile, file, inFolder, folder, QPoint(500, 350));
        QVERIFY(!QTest::currentTestFailed());
        // Double clicks are told apart from clicks first: a click's selection waits out the
        // double-click interval.
        fernwick::test::checkDoubleClickFirst(view, inFile, file, inFolder, folder);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(!view.contextMenuAt(inFolder));
    }
};

QTEST_MAIN(SunburstRadialViewTest)
#include "SunburstRadialViewTest.moc"
