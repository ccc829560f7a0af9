#include "FernwickUI/Visualisations/FlameGraphHierarchyView.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Visualisations/FlameGraphLayout.h"
#include "tests/Support/TextRecorder.h"
#include "tests/Support/TreeBuilder.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::makeFile;
using fernwick::test::makeFolder;

namespace {

QPoint centre(const Rect& rect) {
    return QPointF(rect.midX(), rect.midY()).toPoint();
}

} // namespace

class FlameGraphHierarchyViewTest : public QObject {
    Q_OBJECT
private slots:
    void rowsOfBarsAsWideAsTheirShares() {
        const auto folder = makeFolder("/r/d", {makeFile("/r/d/x", 60)});
        const auto root = makeFolder(
            "/r", {makeFile("/r/b", 30), folder, makeFile("/r/z", 0), makeFile("/r/c", 10)});
        const auto layout = FlameGraphLayout::compute(root, 828); // rows 800 wide
        const auto& bars = layout.bars();
        QCOMPARE(bars.size(), std::size_t{1 + 3 + 1});
        QVERIFY(bars[0].isRoot);
        QCOMPARE(bars[0].rect, (Rect{14, 14, 800, 32}));
        QCOMPARE(bars[0].widthFraction, 1.0);
        QCOMPARE(bars[1].node, folder);
        QCOMPARE(bars[1].rect, (Rect{14, 54, 0.6 * 800 - 3, 28}));
        QCOMPARE(bars[2].rect.x, 14 + 0.6 * 800);
        QCOMPARE(bars[2].rect.width, 0.3 * 800 - 3);
        QCOMPARE(bars[3].rect.x + bars[3].rect.width, 814.0); // the last bar has no gap
        QVERIFY(bars[4].isSmall);
        QCOMPARE(bars[4].rect, (Rect{14, 90, 0.6 * 800, 24}));
        QCOMPARE(bars[4].widthFraction, 0.6);
        QCOMPARE(FlameGraphLayout::contentHeight(), 128.0);

        QCOMPARE(layout.barAt(400, 30), 0);
        QCOMPARE(layout.barAt(100, 60), 1);
        QCOMPARE(layout.barAt(100, 100), 4);
        QCOMPARE(layout.barAt(14 + 0.6 * 800 - 1.5, 60), -1); // the gap after the first child
        QCOMPARE(layout.barAt(600, 100), -1);                 // a file has no group below it
    }

    void groupsShowTheFiveLargestAsSharesOfAllPositiveChildren() {
        std::vector<DiskNodePtr> grandchildren;
        for (int i = 0; i < 7; ++i) {
            grandchildren.push_back(makeFile("/r/d/g" + std::to_string(i), 10));
        }
        grandchildren.push_back(makeFile("/r/d/zero", 0));
        const auto folder = makeFolder("/r/d", grandchildren);
        const auto zeros = makeFolder("/r/zeros", {makeFile("/r/zeros/a", 0)});
        test::writable(zeros->size) = 70;
        const auto empty = makeFolder("/r/empty", {});
        test::writable(empty->size) = 70;
        const auto root = makeFolder("/r", {folder, zeros, empty});
        const auto layout = FlameGraphLayout::compute(root, 828);
        std::vector<FlameGraphLayout::Bar> small;
        for (const auto& bar : layout.bars()) {
            if (bar.isSmall) {
                small.push_back(bar);
            }
        }
        QCOMPARE(small.size(), std::size_t{5});
        const double pf = 70.0 / 210;
        QVERIFY(std::abs(small[0].widthFraction - pf / 7) < 1e-12);
        QCOMPARE(small[0].rect.x, 14.0);
        QVERIFY(std::abs(small[1].rect.x - (14 + pf / 7 * 800)) < 1e-9);
        QVERIFY(std::abs(small[0].rect.width - (pf / 7 * 800 - 2)) < 1e-9);
        // The five stop short of the folder's own width.
        QVERIFY(small[4].rect.x + small[4].rect.width < 14 + pf * 800);
    }

    // Many small children: every bar is drawn, each starts where its share begins, no hole opens
    // between neighbours and the row ends exactly at its width.
    void manySmallChildrenStayContiguousToTheRowsEnd() {
        for (const int count : {120, 10000}) {
            const auto root = fernwick::test::makeFolderOfFiles(
                "/r", count, [](int i) { return i < 3 ? 1000000 : 100 + i % 7; });
            const auto layout = FlameGraphLayout::compute(root, 828); // rows 800 wide
            std::vector<FlameGraphLayout::Bar> row;
            for (const auto& bar : layout.bars()) {
                if (!bar.isRoot && !bar.isSmall) {
                    row.push_back(bar);
                }
            }
            QCOMPARE(row.size(), static_cast<std::size_t>(count));
            QCOMPARE(row.front().rect.x, 14.0);
            double share = 0;
            for (std::size_t i = 0; i < row.size(); ++i) {
                QVERIFY(row[i].isVisible());
                QVERIFY(std::abs(row[i].rect.x - (14 + share * 800)) < 1e-6);
                share += row[i].widthFraction;
                if (i + 1 < row.size()) {
                    const double hole = row[i + 1].rect.x - (row[i].rect.x + row[i].rect.width);
                    QVERIFY(hole >= -1e-9 && hole <= 3 + 1e-9);
                }
            }
            QCOMPARE(row.back().rect.x + row.back().rect.width, 814.0);
            // The last sliver is hit like any other bar.
            QCOMPARE(layout.barAt(row.back().rect.x + row.back().rect.width / 2, 60),
                     static_cast<int>(row.size()));
        }
    }

    void aRootWithoutPositiveChildrenShowsItsBarAlone() {
        const auto layout = FlameGraphLayout::compute(makeFolder("/r", {makeFile("/r/a", 0)}), 900);
        QCOMPARE(layout.bars().size(), std::size_t{1});
        QVERIFY(FlameGraphLayout::compute(nullptr, 900).bars().empty());
        // Narrow views are laid out as wide as the canvas of the narrowest window.
        QCOMPARE(FlameGraphLayout::compute(makeFolder("/r", {}), 300).bars()[0].rect.width, 771.0);
    }

    void paintsTintsAndTheHoveredBar() {
        FlameGraphHierarchyView view;
        view.resize(828, 200);
        const auto child = makeFile("/r/a", 60, StorageCategory::videos);
        const auto root = makeFolder("/r", {child, makeFile("/r/b", 40)}, StorageCategory::photos);
        view.setRoot(root);
        const auto& bars = view.layout().bars();
        const QPoint inRoot(int(bars[0].rect.midX()), int(bars[0].rect.y + 4));
        const QPoint inChild(int(bars[1].rect.midX()), int(bars[1].rect.y + 4));
        const QImage image = fernwick::test::render(view);
        const QColor photos = FernwickTheme::color(StorageCategory::photos);
        QVERIFY(
            fernwick::test::near(image.pixelColor(inRoot),
                                 QColor::fromRgbF(photos.redF() * 0.35f, photos.greenF() * 0.35f,
                                                  photos.blueF() * 0.35f)));
        const QColor before = image.pixelColor(inChild);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::mouseMove(&view, inChild);
        QTRY_COMPARE(view.hoveredFlameNode(), child);
        const QColor after = fernwick::test::render(view).pixelColor(inChild);
        QVERIFY(after.value() > before.value() + 40);
    }

    // The renderer's picture with the hovered bar drawn over it equals a plain draw, with a bar
    // hovered in each row (a wide one and a narrow one) and after.
    void framesEqualAPlainDrawOfEveryBar() {
        CanvasRenderer renderer;
        for (const int count : {100, 1000}) {
            FlameGraphHierarchyView view;
            view.resize(1000, 160);
            fernwick::test::showWithRenderer(view, renderer);
            view.setRoot(fernwick::test::wideFolder(count));
            QVERIFY(fernwick::test::pictureArrives(view));
            const auto& bars = view.layout().bars();
            std::vector<QPointF> points;
            for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t(count) / 2,
                                        std::size_t(count), bars.size() - 1, std::size_t{2}}) {
                points.emplace_back(bars[i].rect.midX(), bars[i].rect.midY());
            }
            fernwick::test::checkFramesEqualPlainDraw(view, points);
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(QString::number(count)));
        }
    }

    // Ten thousand children crowd the rows: there the bars narrower than a pixel are composited
    // into one image per row. Inside every bar a pixel wide or more the picture equals a draw of
    // every bar in full; elsewhere in the rows it differs from it by about a level on average
    // (where hundreds of slivers share a pixel such a draw rounds to eight bits at each), and
    // far less than leaving out the slivers that others cover (38 levels). A hovered sliver is
    // drawn in full over the others. Also run at two device pixels a point, where the outline is
    // no longer a hairline.
    void crowdedRowsMatchADrawOfEveryBar() {
        CanvasRenderer renderer;
        FlameGraphHierarchyView view;
        view.resize(1000, 160);
        fernwick::test::showWithRenderer(view, renderer);
        view.setRoot(fernwick::test::wideFolder(10000));
        QVERIFY(fernwick::test::pictureArrives(view));
        const auto& bars = view.layout().bars();
        const double ratio = view.devicePixelRatioF();
        const auto pixel = [ratio](double at) { return int(std::floor(at * ratio)); };
        QImage every((QSizeF(view.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        every.setDevicePixelRatio(ratio);
        every.fill(Qt::transparent);
        {
            QPainter painter(&every);
            painter.setRenderHint(QPainter::Antialiasing);
            view.drawEveryBar(painter);
        }
        const QImage shown = fernwick::test::shownPicture(view);
        int checked = 0;
        for (const auto& bar : bars) {
            const int right = pixel(bar.rect.maxX() - 0.5); // exclusive
            for (int x = pixel(bar.rect.x + 0.5) + 1; x < right; ++x) {
                for (int y = pixel(bar.rect.y + 1) + 1; y < pixel(bar.rect.maxY() - 1); ++y) {
                    QCOMPARE(shown.pixel(x, y), every.pixel(x, y));
                    ++checked;
                }
            }
        }
        QVERIFY(checked > 20000);
        int largest = 0;
        double total = 0;
        int count = 0;
        for (const auto& row : {bars[1].rect, bars.back().rect}) {
            for (int y = pixel(row.y); y < pixel(row.maxY()); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    const QRgb a = shown.pixel(x, y);
                    const QRgb b = every.pixel(x, y);
                    const int difference =
                        std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    largest = std::max(largest, difference);
                    total += difference;
                    ++count;
                }
            }
        }
        // At two device pixels a point the painter strokes a sliver's round ends a little wider
        // than its outline is, up to a fifth of a pixel more on each side.
        QVERIFY2(ratio == 1 ? largest <= 48 && total / count < 2 : total / count < 6,
                 qPrintable(QStringLiteral("%1, %2").arg(largest).arg(total / count)));

        const std::size_t sliver = bars.size() / 2;
        const Rect hovered = bars[sliver].rect;
        QVERIFY(hovered.width < 0.5);
        const auto middle = [&] {
            return fernwick::test::shownPicture(view).pixel(pixel(hovered.x),
                                                            pixel(hovered.midY()));
        };
        const QRgb atRest = middle();
        fernwick::test::movePointer(view, {hovered.midX(), hovered.midY()});
        QCOMPARE(view.hoveredFlameNode(), bars[sliver].node);
        QVERIFY(qGray(middle()) > qGray(atRest) + 40);
        QCOMPARE(fernwick::test::firstDifference(fernwick::test::shownPicture(view),
                                                 fernwick::test::plainPicture(view)),
                 QString());
    }

    // A bar 60 wide named "b" shows its name, not its size: a size is never drawn without its
    // name. One 16 wide shows as much of its icon as fits.
    void narrowBarsShowTheirNameBeforeTheirSizeAndTheirContentClipped() {
        FlameGraphHierarchyView view;
        view.resize(828, 200);
        const auto wide = makeFile("/r/a", 721000);
        const auto medium = makeFile("/r/b", 63000);
        const auto narrow = makeFile("/r/c", 16000);
        view.setRoot(makeFolder("/r", {wide, medium, narrow}));
        const auto& bars = view.layout().bars();
        QCOMPARE(bars[2].rect.width, 60.0);
        QCOMPARE(bars[3].rect.width, 16.0);
        const QImage image = fernwick::test::render(view);
        // Pixels inside the bar that are neither its fill nor its outline.
        const auto marks = [&](const Rect& bar, double from, double to) {
            const QColor fill = image.pixelColor(int(bar.x + from), int(bar.y + 3));
            int count = 0;
            for (int x = int(bar.x + from); x < int(bar.x + to); ++x) {
                for (int y = int(bar.y + 4); y < int(bar.maxY() - 4); ++y) {
                    count += !fernwick::test::near(image.pixelColor(x, y), fill, 30);
                }
            }
            return count;
        };
        QVERIFY(marks(bars[2].rect, 22, 30) > 5); // "b"
        QCOMPARE(marks(bars[2].rect, 34, 53), 0); // no "63 KB"
        QVERIFY(marks(bars[3].rect, 7, 15) > 5);  // the icon's start
    }

    // At every width a bar shows its size only after at least four letters of its name; where
    // they do not fit beside it, the name shows alone, elided.
    void aSizeShowsOnlyAfterItsName() {
        const auto root =
            makeFolder("/r", {makeFolder("/r/Documents", {makeFile("/r/Documents/x", 20000000000)}),
                              makeFolder("/r/Pictures", {makeFile("/r/Pictures/y", 892700000)}),
                              makeFile("/r/Music", 666400000)});
        FlameGraphHierarchyView view;
        bool sawNameAlone = false;
        for (int width = 828; width <= 2400; width += 8) {
            view.resize(width, 200);
            view.setRoot(root);
            fernwick::test::TextRecorder recorder(view.size());
            {
                QPainter painter(&recorder);
                view.drawPlain(painter);
            }
            const QStringList& texts = recorder.texts();
            const QByteArray where = QByteArray::number(width) + ": " + texts.join(" | ").toUtf8();
            for (qsizetype i = 0; i < texts.size(); ++i) {
                for (const auto& [size, name] :
                     {std::pair{"892.7 MB", "Pictures"}, std::pair{"666.4 MB", "Music"}}) {
                    const QString prefix = QString::fromLatin1(name).left(4);
                    if (texts[i] == QLatin1String(size)) {
                        QVERIFY2(i + 1 < texts.size() && texts[i + 1].startsWith(prefix),
                                 where.constData());
                    } else if (texts[i].startsWith(QString::fromLatin1(name).left(1)) &&
                               texts[i].endsWith(QChar(0x2026)) &&
                               !texts.contains(QLatin1String(size))) {
                        sawNameAlone = true;
                    }
                }
            }
        }
        QVERIFY(sawNameAlone);
    }

    // A size is drawn whole or not at all: on bars too narrow for it (about 55 points) it is
    // left out, never cut to "25" or "455.8 M"; where it fits it shows.
    void sizesAreDrawnWholeOrNotAtAll() {
        FlameGraphHierarchyView view;
        view.resize(828, 200);
        const auto grandchild = makeFile("/r/big/one", 1200000000);
        view.setRoot(makeFolder(
            "/r", {makeFolder("/r/big", {grandchild, makeFile("/r/big/two", 1323000000)}),
                   makeFile("/r/narrow", 252300000), makeFile("/r/third", 293000000),
                   makeFile("/r/fourth", 455800000), makeFile("/r/last", 180000000)}));
        const auto [numbers, cut] = fernwick::test::paintedNumbers(
            view.size(), [&](QPainter& painter) { view.drawPlain(painter); });
        QCOMPARE(cut.join(" | "), QString());
        QVERIFY2(numbers.contains("3.7 GB") && numbers.contains("2.52 GB"),
                 qPrintable(numbers.join(" | ")));
    }

    void clicksSelectAnyBarAndDoubleClicksDrillIntoFolders() {
        FlameGraphHierarchyView view;
        view.resize(828, 200);
        const auto folder = makeFolder("/r/d", {makeFile("/r/d/x", 60)});
        const auto file = makeFile("/r/f", 40);
        const auto root = makeFolder("/r", {folder, file});
        view.setRoot(root);
        const auto& bars = view.layout().bars();
        fernwick::test::checkClicks(view, centre(bars[2].rect), file, centre(bars[1].rect), folder,
                                    QPoint(400, 180));
        QVERIFY(!QTest::currentTestFailed());
        fernwick::test::checkDoubleClickFirst(view, centre(bars[2].rect), file,
                                              centre(bars[1].rect), folder);
        QVERIFY(!QTest::currentTestFailed());
        QSignalSpy selected(&view, &VisualisationView::selectRequested);
        QSignalSpy drilled(&view, &VisualisationView::drillDownRequested);
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(bars[0].rect));
        QTRY_COMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0).at(0).value<DiskNodePtr>(), root);
        QTest::mouseDClick(&view, Qt::LeftButton, {}, centre(bars[0].rect));
        QCOMPARE(drilled.size(), 1);
        QCOMPARE(drilled.at(0).at(0).value<DiskNodePtr>(), root);
        QVERIFY(!view.contextMenuAt(centre(bars[1].rect)));
    }
};

QTEST_MAIN(FlameGraphHierarchyViewTest)
#include "FlameGraphHierarchyViewTest.moc"
