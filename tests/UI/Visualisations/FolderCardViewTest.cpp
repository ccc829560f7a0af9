/*
 * Tests the folder card view in two layers: the layout's arithmetic (percent, share ratio, bar
 * fill, adaptive grid, largest-first order, hit testing) and the widget built on it (menus,
 * clicks, painting, renderer pictures and scroll-area height). FolderCardLayout::compute(root,
 * width) builds a layout, and placedFor re-places it for another width. After setRoot, the widget
 * exposes the same layout through layout(), and the widget tests take their probe points from its
 * card frames. The shared helpers in VisualTestSupport read menu texts, send clicks, render the
 * widget and compare pictures.
 */
#include "FernwickUI/Visualisations/FolderCardView.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Visualisations/FolderCardLayout.h"
#include "tests/Support/TreeBuilder.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::makeFile;
using fernwick::test::makeFolder;

class FolderCardViewTest : public QObject {
    Q_OBJECT
private slots:
    // The whole part is truncated, not rounded: 999/1000 gives 99, and 25/1000 (2.5) gives 2. Any
    // nonzero total lifts small, zero or negative sizes to 2, while a zero total gives 0.
    // INT64_MAX/2 over INT64_MAX must yield 49 without overflowing.
    void percentIsTheExactWholePartLimitedToTwoAndAHundred() {
        QCOMPARE(FolderCardLayout::wholePercent(29, 100), 29);
        QCOMPARE(FolderCardLayout::wholePercent(57, 100), 57);
        QCOMPARE(FolderCardLayout::wholePercent(100, 100), 100);
        QCOMPARE(FolderCardLayout::wholePercent(50, 100), 50);
        QCOMPARE(FolderCardLayout::wholePercent(999, 1000), 99);
        QCOMPARE(FolderCardLayout::wholePercent(25, 1000), 2);
        QCOMPARE(FolderCardLayout::wholePercent(1, 100), 2);
        QCOMPARE(FolderCardLayout::wholePercent(0, 100), 2);
        QCOMPARE(FolderCardLayout::wholePercent(-5, 100), 2);
        QCOMPARE(FolderCardLayout::wholePercent(7, 0), 0);
        // size × 100 would overflow 64 bits.
        QCOMPARE(FolderCardLayout::wholePercent(INT64_MAX / 2, INT64_MAX), 49);
        QCOMPARE(FolderCardLayout::wholePercent(INT64_MAX, INT64_MAX), 100);
    }

    // A share of 1/100 comes out as 0.02, not 0.01. A bar of width 200 fills 4 even at a ratio of
    // zero, the same as at 0.02, so an empty entry still shows a sliver.
    void shareRatioAndBarFill() {
        QCOMPARE(FolderCardLayout::shareRatio(50, 100), 0.5);
        QCOMPARE(FolderCardLayout::shareRatio(1, 100), 0.02);
        QCOMPARE(FolderCardLayout::shareRatio(0, 0), 0.0);
        QCOMPARE(FolderCardLayout::barFillWidth(200, 1.0), 200.0);
        QCOMPARE(FolderCardLayout::barFillWidth(200, 0.02), 4.0);
        QCOMPARE(FolderCardLayout::barFillWidth(200, 0.0), 4.0);
    }

    // The numbers imply a margin of 14 on each side and a gap of 12: 1000 − 28 = 972, and 5 ×
    // 184.8 + 4 × 12 = 972. At 328 the 300 available take a single 240 column, centred at 14 +
    // (300 − 240) / 2 = 44.
    void adaptiveColumnsBetween180And240() {
        const auto root = makeFolder("/r", {makeFile("/r/a", 10)});
        auto layout = FolderCardLayout::compute(root, 1000); // 972 available: five columns of 184.8
        QCOMPARE(layout.grid().columns, 5);
        QCOMPARE(layout.grid().columnWidth, 184.8);
        QCOMPARE(layout.grid().originX, 14.0);
        layout = layout.placedFor(328); // one column, capped at 240 and centred
        QCOMPARE(layout.grid().columns, 1);
        QCOMPARE(layout.grid().columnWidth, 240.0);
        QCOMPARE(layout.grid().originX, 44.0);
        layout = layout.placedFor(100); // never narrower than 180
        QCOMPARE(layout.grid().columnWidth, 180.0);

        // Placing for another width leaves the source as it was and equals a fresh layout.
        const auto wide = FolderCardLayout::compute(root, 1000);
        // placedFor returns a new layout, so wide must still report five columns afterwards.
        const auto narrow = wide.placedFor(328);
        QCOMPARE(wide.grid().columns, 5);
        QCOMPARE(narrow.cards()[0].frame, FolderCardLayout::compute(root, 328).cards()[0].frame);
    }

    // Sizes 10, 50, 100, 50 and 29 sort as big, tieA, tieB, t29, small: equal sizes keep their
    // input order. Percent is taken against the largest card, so t29 is 29/100 = 29, not 29/239 of
    // the total.
    void cardsSortedLargestFirstStablyAndHitTested() {
        const auto root = makeFolder("/r", {makeFile("/r/small", 10), makeFile("/r/tieA", 50),
                                            makeFolder("/r/big", {makeFile("/r/big/x", 100)}),
                                            makeFile("/r/tieB", 50), makeFile("/r/t29", 29)});
        // 600 − 28 = 572 available, and (572 − 2 × 12) / 3 ≈ 182.67 per column.
        const auto layout = FolderCardLayout::compute(root, 600); // three columns of 182.67
        const auto& cards = layout.cards();
        QCOMPARE(cards.size(), std::size_t{5});
        QStringList names;
        for (const auto& card : cards) {
            names << QString::fromStdString(card.node->name());
        }
        QCOMPARE(names, QStringList({"big", "tieA", "tieB", "t29", "small"}));
        QCOMPARE(layout.maxSize(), std::int64_t{100});
        QCOMPARE(cards[3].percent, 29);
        QCOMPARE(cards[0].frame.y, 14.0);
        // The cards are 103 high with a 12 row gap, so the second row starts at 14 + 103 + 12 =
        // 129.
        QCOMPARE(cards[3].frame.y, 14.0 + 103 + 12);
        // Two rows plus one gap plus the top and bottom margins of 14: 28 + 206 + 12 = 246.
        QCOMPARE(layout.contentHeight(), 28.0 + 2 * 103 + 12);
        const auto& second = cards[1].frame;
        QCOMPARE(layout.cardAt(second.midX(), second.midY()), 1);
        // Six to the left of the second card's x lies inside the 12 gap, and a point in the gap
        // hits no card.
        QCOMPARE(layout.cardAt(second.x - 6, second.midY()), -1); // the gap between columns
        QCOMPARE(layout.cardAt(second.midX(), 5), -1);
        QCOMPARE(layout.cardAt(590, 300), -1); // below the last row
        // The pairs are first and one-past-last card indices. A band from 0 to 50 touches only the
        // first row (cards 0–2), and one from 130 to 400 touches only the second row (129–232),
        // which holds cards 3 and 4.
        QCOMPARE(layout.cardsInBand(0, 50), std::make_pair(0, 3));
        QCOMPARE(layout.cardsInBand(130, 400), std::make_pair(3, 5));
    }

    void menusListTheirEntriesInOrder() {
        FolderCardView view;
        view.resize(600, 400);
        const auto root = makeFolder(
            "/r", {makeFolder("/r/A & B", {makeFile("/r/A & B/x", 100)}), makeFile("/r/f", 50)});
        view.setRoot(root);
        const auto& cards = view.layout().cards();
        auto folderMenu = view.contextMenuAt(centre(cards[0].frame));
        QVERIFY(folderMenu);
        QCOMPARE(fernwick::test::menuTexts(*folderMenu),
                 QStringList({"Inspect Details", "Drill Down Into Folder", "Show in File Manager",
                              "-", "Copy Path", "Move to Trash"}));
        auto fileMenu = view.contextMenuAt(centre(cards[1].frame));
        QCOMPARE(fernwick::test::menuTexts(*fileMenu),
                 QStringList({"Inspect Details", "Show in File Manager", "-", "Copy Path",
                              "Move to Trash"}));
        // "Move to Trash" is destructive: its text is red, the others' is not.
        QVERIFY(fernwick::test::redPixelsOfEntry(*fileMenu, "Move to Trash") > 5);
        QCOMPARE(fernwick::test::redPixelsOfEntry(*fileMenu, "Copy Path"), 0);
        // A point in the top-left margin hits no card, so no menu is built.
        QVERIFY(!view.contextMenuAt(QPoint(3, 3)));

        QSignalSpy selected(&view, &VisualisationView::selectRequested);
        QSignalSpy drilled(&view, &VisualisationView::drillDownRequested);
        QSignalSpy revealed(&view, &VisualisationView::revealRequested);
        QSignalSpy trashed(&view, &VisualisationView::trashRequested);
        // Each entry is triggered once on the folder's menu. Each signal must fire exactly once,
        // and the trash signal must carry the card's node. Copy Path goes last, so the clipboard
        // is read right after it.
        QVERIFY(fernwick::test::triggerEntry(*folderMenu, "Inspect Details"));
        QVERIFY(fernwick::test::triggerEntry(*folderMenu, "Drill Down Into Folder"));
        QVERIFY(fernwick::test::triggerEntry(*folderMenu, "Show in File Manager"));
        QVERIFY(fernwick::test::triggerEntry(*folderMenu, "Move to Trash"));
        QVERIFY(fernwick::test::triggerEntry(*folderMenu, "Copy Path"));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(drilled.size(), 1);
        QCOMPARE(revealed.size(), 1);
        QCOMPARE(trashed.size(), 1);
        QCOMPARE(trashed.at(0).at(0).value<DiskNodePtr>(), cards[0].node);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("/r/A & B"));
    }

    void clickSelectsAndDoubleClickDrillsIntoFoldersOnly() {
        FolderCardView view;
        view.resize(600, 400);
        const auto folder = makeFolder("/r/d", {makeFile("/r/d/x", 100)});
        const auto file = makeFile("/r/f", 50);
        view.setRoot(makeFolder("/r", {folder, file}));
        const auto& cards = view.layout().cards();
        fernwick::test::checkClicks(view, centre(cards[1].frame), file, centre(cards[0].frame),
                                    folder, QPoint(3, 3));
        // checkClicks only records failures, so this check is what stops the test after a failed
        // click check.
        QVERIFY(!QTest::currentTestFailed());
    }

    void rendersCardBackgroundAndBar() {
        FolderCardView view;
        view.resize(600, 300);
        view.setRoot(makeFolder("/r", {makeFile("/r/a", 100, StorageCategory::videos),
                                       makeFile("/r/b", 50, StorageCategory::videos)}));
        const QImage image = fernwick::test::render(view);
        const auto& cards = view.layout().cards();
        // Card background between the value row and the bar.
        const QPointF inside(cards[0].frame.x + 6, cards[0].frame.y + 80);
        // At 80 below the card's top, the point lies between the value row and the bar, where only
        // the card background (23, 26, 33) shows.
        QVERIFY(fernwick::test::near(image.pixelColor(inside.toPoint()), QColor(23, 26, 33)));
        // The full bar of the largest card ends in the category colour; half of the second
        // card's track is unfilled.
        const auto track = FolderCardLayout::barTrackRect(cards[0].frame);
        const QColor category = FernwickTheme::color(StorageCategory::videos);
        // Card 0 is the largest, so its bar fills the whole track, and 4 inside the track's right
        // end shows the category colour.
        QVERIFY(fernwick::test::near(
            image.pixelColor(QPoint(int(track.maxX() - 4), int(track.midY()))), category, 20));
        const auto half = FolderCardLayout::barTrackRect(cards[1].frame);
        // Card 1 holds half the maximum, so 10 inside its track's right end must not be the
        // category colour.
        QVERIFY(!fernwick::test::near(
            image.pixelColor(QPoint(int(half.maxX() - 10), int(half.midY()))), category, 40));
    }

    void restingCardsDrawnInPlaceWithShadowAndOutline() {
        // Cards at rest are copied from a shared image: each must land on its own frame, in
        // every column, with its shadow below it and nothing left of its outline.
        FolderCardView view;
        // A width of 731 gives at least three columns (checked below), so cards in different
        // columns are probed.
        view.resize(731, 300);
        view.setRoot(fernwick::test::makeFolderOfFiles("/r", 6, [](int i) { return 100 - i; }));
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // The grey fill shows wherever the view draws nothing, so any stray shadow or outline
        // pixel would differ from it.
        image.fill(QColor(128, 128, 128));
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto& cards = view.layout().cards();
        QVERIFY(view.layout().grid().columns >= 3);
        for (int i = 0; i < 3; ++i) {
            const auto& frame = cards[static_cast<std::size_t>(i)].frame;
            const int midY = int(frame.y + 80);
            QVERIFY(
                fernwick::test::near(image.pixelColor(int(frame.x + 6), midY), QColor(23, 26, 33)));
            // Seven left of the card's floored x is back to plain grey, so nothing of the card
            // reaches there.
            QVERIFY(fernwick::test::near(image.pixelColor(int(std::floor(frame.x)) - 7, midY),
                                         QColor(128, 128, 128), 2));
            // Two below the card the shadow darkens the grey; seven below it has faded back to
            // grey.
            QVERIFY(image.pixelColor(int(frame.midX()), int(frame.maxY()) + 2).red() < 120);
            QVERIFY(fernwick::test::near(image.pixelColor(int(frame.midX()), int(frame.maxY()) + 7),
                                         QColor(128, 128, 128), 2));
        }
    }

    // The renderer's picture with the lifted card drawn over it equals every card drawn in
    // place, at rest, hovered (and animating), after, and for the next folder.
    void framesEqualAPlainDrawOfEveryCard() {
        // One renderer serves both views in turn, first for 100 cards and then for 1000.
        CanvasRenderer renderer;
        for (const int count : {100, 1000}) {
            FolderCardView view;
            view.resize(1000, 700);
            fernwick::test::showWithRenderer(view, renderer);
            view.setRoot(fernwick::test::wideFolder(count));
            QVERIFY(fernwick::test::pictureArrives(view));
            const auto& cards = view.layout().cards();
            std::vector<QPointF> points;
            // Cards 0, 1, 6 and 21 give points in the first row and in lower rows.
            for (const std::size_t i :
                 {std::size_t{0}, std::size_t{1}, std::size_t{6}, std::size_t{21}}) {
                points.emplace_back(cards[i].frame.midX(), cards[i].frame.midY());
            }
            fernwick::test::checkFramesEqualPlainDraw(view, points);
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(QString::number(count)));
            view.setRoot(fernwick::test::wideFolder(count / 10));
            QVERIFY(fernwick::test::pictureArrives(view));
            // An empty difference means the picture shown for the smaller folder equals a plain
            // draw of it.
            QCOMPARE(fernwick::test::firstDifference(fernwick::test::shownPicture(view),
                                                     fernwick::test::plainPicture(view)),
                     QString());
        }
    }

    void reportsItsHeightToAScrollArea() {
        QScrollArea area;
        // A resizable scroll area sizes the widget itself, so the view must ask for its content
        // height.
        area.setWidgetResizable(true);
        auto* view = new FolderCardView;
        area.setWidget(view);
        area.resize(600, 300);
        view->setRoot(fernwick::test::makeFolderOfFiles("/r", 30, [](int i) { return 100 - i; }));
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The height is polled with QTRY because the layout and sizing only settle after the
        // window is exposed.
        QTRY_VERIFY(view->height() >= int(view->layout().contentHeight()));
    }

private:
    // Rounds the frame's midpoint to the nearest whole pixel for mouse and menu events.
    static QPoint centre(const Rect& rect) { return QPointF(rect.midX(), rect.midY()).toPoint(); }
};

QTEST_MAIN(FolderCardViewTest)
#include "FolderCardViewTest.moc"
