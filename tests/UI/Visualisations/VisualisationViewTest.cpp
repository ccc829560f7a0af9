// What every mode's view does with the pictures the renderer draws for it, pinned on the flame
// graph (a picture of the whole view) and the folder cards (pictures of a band of a tall view).

#include "FernwickUI/Visualisations/VisualisationView.h"
#include "FernwickUI/Visualisations/FlameGraphHierarchyView.h"
#include "FernwickUI/Visualisations/FolderCardView.h"
#include "tests/Support/TreeBuilder.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::makeFile;
using fernwick::test::makeFolder;
using fernwick::test::OpenOnExit;
using fernwick::test::RenderGate;

namespace {

DiskNodePtr folderOf(const std::string& path, int count) {
    return fernwick::test::makeFolderOfFiles(path, count, [](int i) { return 1000 + 37 * i; });
}

// The view's frame as the window shows it.
QImage frameOf(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class VisualisationViewTest : public QObject {
    Q_OBJECT
private slots:
    // While the renderer's thread is held in the middle of a drawing, the GUI thread paints,
    // navigates, resizes and hovers without waiting for it: a frame shows the picture it has
    // (the previous folder's, stretched to the new width), and the new picture shows once drawn.
    // A paint that waited for the thread would hold this one until the guard lets the thread go.
    void theGuiThreadNeverWaitsForAPicture() {
        const auto gate = RenderGate::make();
        CanvasRenderer renderer(gate->seams());
        const OpenOnExit opens{gate};
        FlameGraphHierarchyView view;
        view.resize(1000, 160);
        fernwick::test::showWithRenderer(view, renderer);
        const auto first = folderOf("/a", 40);
        view.setRoot(first);
        QTRY_COMPARE(gate->drawings(), 1);
        gate->open();
        QVERIFY(fernwick::test::pictureArrives(view));
        const QImage firstFrame = frameOf(view);

        const auto held = RenderGate::make();
        CanvasRenderer slow(held->seams());
        const OpenOnExit opensSlow{held};
        view.setRenderer(&slow);
        view.setRoot(folderOf("/b", 7));
        QTRY_COMPARE(held->drawings(), 1);
        std::mutex mutex;
        std::condition_variable back;
        bool doneHere = false;
        bool guardOpened = false;
        std::thread guard([&] {
            // Lets the thread go only when this one has not come back within ten seconds.
            std::unique_lock lock(mutex);
            if (!back.wait_for(lock, std::chrono::seconds(10), [&] { return doneHere; })) {
                guardOpened = true;
                held->open();
            }
        });
        view.repaint();
        QCOMPARE(frameOf(view), firstFrame); // the previous folder until its successor comes
        QVERIFY(view.isPicturePending());
        view.setRoot(first);
        view.resize(1300, 160);
        QCoreApplication::processEvents();
        fernwick::test::movePointer(view, QPointF(100, 60));
        view.repaint();
        const QImage stretched = frameOf(view);
        {
            const std::lock_guard lock(mutex);
            doneHere = true;
        }
        back.notify_all();
        guard.join();
        QVERIFY(!guardOpened);
        // The root bar, 972 wide, stands stretched over 1272.
        QCOMPARE(stretched.pixel(1250, 20), firstFrame.pixel(960, 20));
        QVERIFY(stretched.pixel(1250, 20) != stretched.pixel(1295, 20));
        held->open();
        QVERIFY(fernwick::test::pictureArrives(view));
        QCOMPARE(held->drawings(), 2); // the first request, then the newest: no third
        QCOMPARE(fernwick::test::firstDifference(fernwick::test::shownPicture(view),
                                                 fernwick::test::plainPicture(view)),
                 QString());
        QCOMPARE(view.layout().bars().front().node, first);
        view.setRenderer(nullptr); // the renderers go before the view
    }

    // Pictures that were asked for before the newest are dropped as they come: the view shows
    // the newest folder's picture, never an older one drawn after it was replaced.
    void anOlderPictureIsDroppedAndTheNewestShown() {
        const auto gate = RenderGate::make();
        CanvasRenderer renderer(gate->seams());
        const OpenOnExit opens{gate};
        FlameGraphHierarchyView view;
        view.resize(1000, 160);
        fernwick::test::showWithRenderer(view, renderer);
        const auto older = folderOf("/older", 5);
        const auto newer = folderOf("/newer", 9);
        view.setRoot(older);
        QTRY_COMPARE(gate->drawings(), 1);
        view.setRoot(newer);
        QCoreApplication::processEvents(); // the request, which waits behind the drawing
        QSignalSpy shown(&view, &VisualisationView::pictureShown);
        gate->open();
        QVERIFY(fernwick::test::pictureArrives(view));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(view.layout().bars().front().node, newer);
    }

    // A tall view is drawn in bands around what is in view, cut between rows of cards. Scrolled
    // far past the band before the next one comes, the rows in view are drawn at once: no frame
    // shows them blank, and the band that follows shows the same pixels.
    void rowsScrolledPastThePictureAreDrawnAtOnce() {
        const auto gate = RenderGate::make();
        CanvasRenderer renderer(gate->seams());
        const OpenOnExit opens{gate};
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* cards = new FolderCardView;
        cards->setRenderer(&renderer);
        area.setWidget(cards);
        area.resize(1000, 700);
        area.show();
        cards->setRoot(folderOf("/many", 2000));
        gate->open();
        QVERIFY(fernwick::test::pictureArrives(*cards));
        QTRY_VERIFY(cards->height() > 40000);
        gate->close();
        const int drawings = gate->drawings();
        QSignalSpy shown(cards, &VisualisationView::pictureShown);
        area.verticalScrollBar()->setValue(cards->height() / 2);
        QTRY_COMPARE(gate->drawings(), drawings + 1);
        const QImage atOnce = frameOf(*area.viewport());
        const QColor background = atOnce.pixelColor(2, 2);
        int drawn = 0;
        for (int y = 0; y < atOnce.height(); y += 7) {
            for (int x = 0; x < atOnce.width(); x += 7) {
                drawn += atOnce.pixelColor(x, y) != background;
            }
        }
        QVERIFY2(drawn > 3000, qPrintable(QString::number(drawn)));
        gate->open();
        QTRY_COMPARE(shown.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(gate->drawings(), drawings + 1);
        QCOMPARE(fernwick::test::firstDifference(frameOf(*area.viewport()), atOnce), QString());
    }
};

QTEST_MAIN(VisualisationViewTest)
#include "VisualisationViewTest.moc"
