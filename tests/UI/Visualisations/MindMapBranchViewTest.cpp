/*
 * Tests a mind map that sets a root card beside a column of branch cards, each branch joined to
 * the root by a short connector. The layout tests call MindMapLayout::compute with a root and a
 * view width, then check card and connector rectangles, content size, branch hit testing, and how
 * card width follows the width on offer. The view tests cover the title shown for an unnamed root,
 * the colours painted for a connector and a card, and click handling through the shared click
 * check, which finds no context menu.
 */
#include "FernwickUI/Visualisations/MindMapBranchView.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Visualisations/MindMapLayout.h"
#include "tests/Support/TreeBuilder.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QtTest>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::makeFile;
using fernwick::test::makeFolder;

namespace {

// Rounds a rectangle's midpoint to a whole pixel for mouse events.
QPoint centre(const Rect& rect) {
    return QPointF(rect.midX(), rect.midY()).toPoint();
}

} // namespace

class MindMapBranchViewTest : public QObject {
    Q_OBJECT
private slots:
    void rootCardBesideAColumnOfBranches() {
        const auto root =
            makeFolder("/r", {makeFile("/r/a", 10), makeFolder("/r/b", {makeFile("/r/b/x", 30)}),
                              makeFile("/r/c", 20)});
        const auto layout = MindMapLayout::compute(root, 1000, 100);
        // Root 128 × 113; column of three 300-wide cards 150 high; the map 500 wide, centred.
        QCOMPARE(layout.rootCard(), (Rect{250, 20 + (150 - 113) / 2.0, 128, 113}));
        const auto& branches = layout.branches();
        QCOMPARE(branches.size(), std::size_t{3});
        // Branches run largest first: b (30 bytes), then c (20), then a (10).
        QCOMPARE(branches[0].node->name(), std::string("b"));
        // The connector spans 418 to 438, 40 past the root card's right edge at 378; its y of 40
        // with height 2 centres it on the first card's middle at 41.
        QCOMPARE(branches[0].connector, (Rect{418, 40, 20, 2}));
        QCOMPARE(branches[0].card, (Rect{450, 20, 300, 42}));
        // Each card is 42 high with a 12-pixel gap, so the third card's top is 20 + 2 × 54 = 128.
        QCOMPARE(branches[2].card.y, 20.0 + 2 * (42 + 12));
        // 190 = 20 + 150 + 20: the column plus padding above and below.
        QCOMPARE(layout.contentHeight(), 190.0);
        // What the map needs at least: its width with 200-wide cards, padded.
        QCOMPARE(layout.contentWidth(), 20 + 128 + 40 + 20 + 12 + 200 + 20.0);

        // (600, 40) lies inside the first card, which spans 450 to 750 across and 20 to 62 down.
        QCOMPARE(layout.branchAt(600, 40), 0);
        QCOMPARE(layout.branchAt(425, 41), -1);  // a connector
        QCOMPARE(layout.branchAt(300, 100), -1); // the root card
        // Cards take the room the view leaves them, 200 to 300 wide.
        QCOMPARE(MindMapLayout::compute(root, 300, 100).branches()[0].card.width, 200.0);
        QCOMPARE(MindMapLayout::compute(root, 490, 100).branches()[0].card.width, 250.0);
        QCOMPARE(MindMapLayout::compute(root, 790, 100).branches()[0].card.width, 300.0);
    }

    // Six 5-byte files come before six empty ones; only ten branches are kept, files of equal size
    // keep their child order, and the empty f6 to f9 still take places.
    void tenLargestInStableOrderFilesAndEmptyItemsIncluded() {
        std::vector<DiskNodePtr> children;
        for (int i = 0; i < 12; ++i) {
            children.push_back(makeFile("/r/f" + std::to_string(i), i < 6 ? 5 : 0));
        }
        const auto layout = MindMapLayout::compute(makeFolder("/r", children), 1000, 50);
        QCOMPARE(layout.branches().size(), std::size_t{10});
        QCOMPARE(layout.branches()[0].node->name(), std::string("f0"));
        QCOMPARE(layout.branches()[6].node->name(), std::string("f6"));
        QCOMPARE(layout.branches()[9].node->name(), std::string("f9"));

        const auto alone = MindMapLayout::compute(makeFolder("/r", {}), 1000, 50);
        QVERIFY(alone.branches().empty());
        // With no branches the root card, 78 wide here, is centred alone: x = 461.
        QCOMPARE(alone.rootCard().x, (1000 - 78) / 2.0);
    }

    // An unnamed root directory is titled "~".
    void emptyRootNameShowsTilde() {
        DiskNode::Fields fields;
        fields.id = Uuid::random();
        fields.url = "/";
        fields.name = std::string();
        fields.isDirectory = true;
        MindMapBranchView view;
        view.setRoot(DiskNode::make(std::move(fields)));
        QCOMPARE(view.rootTitle(), QString("~"));
    }

    void paintsConnectorsAndCards() {
        MindMapBranchView view;
        view.resize(1000, 300);
        view.setRoot(makeFolder("/r", {makeFile("/r/a", 10, StorageCategory::audio)}));
        const QImage image = fernwick::test::render(view);
        const auto& branch = view.layout().branches()[0];
        const QColor audio = FernwickTheme::color(StorageCategory::audio);
        // Sampled one pixel below the connector's top edge, inside its 2-pixel height; the
        // connector is the audio colour at 60 % of each channel.
        QVERIFY(fernwick::test::near(
            image.pixelColor(int(branch.connector.midX()), int(branch.connector.y + 1)),
            QColor::fromRgbF(audio.redF() * 0.6f, audio.greenF() * 0.6f, audio.blueF() * 0.6f)));
        // Four pixels above the card's bottom the fill is a fixed dark colour, not the category
        // colour.
        QVERIFY(fernwick::test::near(
            image.pixelColor(int(branch.card.midX()), int(branch.card.maxY() - 4)),
            QColor(26, 28, 36)));
    }

    void branchClicksOnlyAndNoMenu() {
        MindMapBranchView view;
        view.resize(1000, 300);
        const auto folder = makeFolder("/r/d", {makeFile("/r/d/x", 60)});
        const auto file = makeFile("/r/f", 40);
        // The 60-byte folder outweighs the 40-byte file, so the folder is branch 0 and the file
        // branch 1; the root card serves as the spot where a click does nothing.
        view.setRoot(makeFolder("/r", {folder, file}));
        const auto& branches = view.layout().branches();
        fernwick::test::checkClicks(view, centre(branches[1].card), file, centre(branches[0].card),
                                    folder, centre(view.layout().rootCard()));
        QVERIFY(!QTest::currentTestFailed());
        // No menu opens on a branch.
        QVERIFY(!view.contextMenuAt(centre(branches[0].card)));
    }
};

QTEST_MAIN(MindMapBranchViewTest)
#include "MindMapBranchViewTest.moc"
