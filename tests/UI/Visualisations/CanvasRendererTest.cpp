#include "FernwickUI/Visualisations/CanvasRenderer.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QPainter>
#include <QRadialGradient>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::OpenOnExit;
using fernwick::test::RenderGate;

namespace {

// Glowing circles and thin rounded bars in three rows 100 apart, which antialiasing and
// gradients make sensitive to where and how they are drawn; remembers the threads that drew it.
class Circles final : public ViewScene {
public:
    explicit Circles(int count) : m_count(count) {}

    void drawPlain(QPainter& painter, const QRectF& area) const override {
        m_drawnOn.store(QThread::currentThread());
        for (int i = 0; i < m_count; ++i) {
            const QPointF centre(17.3 + i * 57.7, 45.4 + (i % 3) * 100.0);
            if (!area.intersects(QRectF(centre.x() - 42, centre.y() - 42, 84, 84))) {
                continue;
            }
            QRadialGradient glow(centre, 41.2);
            glow.setColorAt(0.1, QColor(90, 160, 250, 120));
            glow.setColorAt(1, QColor(250, 120, 60, 20));
            painter.setBrush(glow);
            painter.setPen(QPen(QColor(255, 255, 255, 150), 0.8));
            painter.drawEllipse(centre, 41.2, 38.7);
            painter.drawRoundedRect(QRectF(centre.x() - 2.1, 8.6, 0.3 + i * 0.45, 70), 4, 4);
        }
    }
    int itemCount() const override { return 0; }
    int itemAt(const QPointF& /*pos*/) const override { return -1; }
    const DiskNodePtr& nodeOf(int /*item*/) const override { return m_none; }
    QRectF itemRect(int /*item*/) const override { return {}; }

    QThread* drawnOn() const { return m_drawnOn.load(); }

private:
    int m_count;
    DiskNodePtr m_none;
    mutable std::atomic<QThread*> m_drawnOn{nullptr};
};

// What a client was handed, in order.
struct Received {
    std::vector<std::uint64_t> generations;
    std::vector<CanvasRenderer::Picture> pictures;
    CanvasRenderer::Deliver deliver() {
        return [this](CanvasRenderer::Picture picture) {
            generations.push_back(picture.generation);
            pictures.push_back(std::move(picture));
        };
    }
};

CanvasRenderer::Request requestFor(const std::shared_ptr<const ViewScene>& scene,
                                   std::uint64_t generation, QRectF area = {0, 0, 700, 300},
                                   qreal ratio = 1) {
    return {[scene] { return scene; }, area, ratio, generation};
}

} // namespace

class CanvasRendererTest : public QObject {
    Q_OBJECT
private slots:
    // The picture is the scene drawn once, on the renderer's thread: over the whole view and
    // over a band of it between rows of circles, on whole device pixels, at one and at one and
    // a half device pixels a point; it comes back with its scene, area and generation. The band
    // holds the rows of a picture of the whole view.
    void aPictureIsTheSceneDrawnOnceOnTheRenderersThread() {
        CanvasRenderer renderer;
        const auto scene = std::make_shared<Circles>(12);
        QObject client;
        Received received;
        const QRectF band(0, 96, 700, 100);
        for (const qreal ratio : {1.0, 1.5}) {
            for (const QRectF& area : {QRectF(0, 0, 700, 300), band}) {
                received = {};
                renderer.request(&client, requestFor(scene, 7, area, ratio), received.deliver());
                QTRY_COMPARE(received.pictures.size(), std::size_t{1});
                const CanvasRenderer::Picture& picture = received.pictures.front();
                QVERIFY(scene->drawnOn() != QThread::currentThread());
                QCOMPARE(picture.generation, std::uint64_t{7});
                QCOMPARE(picture.area, area);
                QCOMPARE(picture.scene, std::shared_ptr<const ViewScene>(scene));
                QCOMPARE(picture.image.devicePixelRatio(), ratio);
                QCOMPARE(picture.image, CanvasRenderer::draw(scene, area, ratio).image);
                if (area == band) {
                    const QImage whole =
                        CanvasRenderer::draw(scene, QRectF(0, 0, 700, 300), ratio).image;
                    const int top = static_cast<int>(band.top() * ratio);
                    QCOMPARE(fernwick::test::firstDifference(
                                 picture.image,
                                 whole.copy(0, top, whole.width(), picture.image.height())),
                             QString());
                }
            }
        }
    }

    // While the thread draws, a newer request of the same view replaces the one still waiting:
    // generation 2 is never drawn. Requests of different views are drawn in the order they
    // came; a view that forgets its requests (as it does when it goes) is handed nothing, not
    // even the picture being drawn.
    void aNewerRequestReplacesTheOneWaitingAndAForgottenViewGetsNothing() {
        const auto gate = RenderGate::make();
        CanvasRenderer renderer(gate->seams());
        const OpenOnExit opens{gate};
        const auto scene = std::make_shared<Circles>(3);
        QObject first;
        QObject second;
        QObject third;
        Received one;
        Received two;
        Received three;
        std::vector<QObject*> order;
        const auto noting = [&order](QObject* client, Received& into) {
            return [&order, client, deliver = into.deliver()](CanvasRenderer::Picture picture) {
                order.push_back(client);
                deliver(std::move(picture));
            };
        };
        renderer.request(&first, requestFor(scene, 1), noting(&first, one));
        QVERIFY(gate->waitForDrawings(1));
        renderer.request(&first, requestFor(scene, 2), noting(&first, one));
        renderer.request(&second, requestFor(scene, 1), noting(&second, two));
        renderer.request(&first, requestFor(scene, 3), noting(&first, one));
        renderer.request(&third, requestFor(scene, 1), noting(&third, three));
        gate->open();
        QTRY_COMPARE(one.generations, (std::vector<std::uint64_t>{1, 3}));
        QTRY_COMPARE(two.generations, (std::vector<std::uint64_t>{1}));
        QTRY_COMPARE(three.generations.size(), std::size_t{1});
        QCOMPARE(order, (std::vector<QObject*>{&first, &first, &second, &third}));

        // Forgotten while its picture is drawn: that picture is dropped, the next view's comes.
        const auto held = RenderGate::make();
        CanvasRenderer slow(held->seams());
        const OpenOnExit opensSlow{held};
        slow.request(&first, requestFor(scene, 4), one.deliver());
        QVERIFY(held->waitForDrawings(1));
        slow.forget(&first);
        slow.request(&second, requestFor(scene, 2), two.deliver());
        held->open();
        QTRY_COMPARE(two.generations, (std::vector<std::uint64_t>{1, 2}));
        QCoreApplication::processEvents();
        QCOMPARE(one.generations, (std::vector<std::uint64_t>{1, 3}));
    }

    // Fonts load once, first thing, on the renderer's own thread: one it keeps of the application
    // pool's, the only threads the raster engine paints a tall fill on without handing it out.
    void warmsUpOnceOnItsOwnThreadBeforeAnyDrawing() {
        std::atomic<int> warmUps{0};
        std::atomic<QThread*> warmedOn{nullptr};
        CanvasRenderer::Seams seams;
        seams.warmUp = [&] {
            warmedOn.store(QThread::currentThread());
            ++warmUps;
        };
        CanvasRenderer renderer(seams);
        const auto scene = std::make_shared<Circles>(2);
        QObject client;
        Received received;
        for (std::uint64_t generation = 1; generation <= 3; ++generation) {
            renderer.request(&client, requestFor(scene, generation), received.deliver());
            QTRY_COMPARE(received.generations.size(), static_cast<std::size_t>(generation));
        }
        QCOMPARE(warmUps.load(), 1);
        QCOMPARE(warmedOn.load(), scene->drawnOn());
        QVERIFY(QThreadPool::globalInstance()->contains(warmedOn.load()));
    }

    // Ending waits for a drawing under way no longer than its bound, then leaves the thread
    // to end on its own; an idle renderer ends at once. What is retired is freed on the
    // renderer's thread.
    void finishingWaitsNoLongerThanItsBound() {
        const auto gate = RenderGate::make();
        auto renderer = std::make_unique<CanvasRenderer>(gate->seams());
        const OpenOnExit opens{gate};
        QObject client;
        Received received;
        renderer->request(&client, requestFor(std::make_shared<Circles>(2), 1), received.deliver());
        QVERIFY(gate->waitForDrawings(1));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!renderer->finish(std::chrono::milliseconds(200)));
        QVERIFY(clock.elapsed() >= 200 && clock.elapsed() < 2000);
        QVERIFY(!renderer->hasEnded());
        gate->open();
        QTRY_VERIFY(renderer->hasEnded());
        QCoreApplication::processEvents();
        QVERIFY(received.generations.empty()); // stopped: its picture is dropped
        renderer.reset();

        CanvasRenderer idle;
        std::atomic<QThread*> freedOn{nullptr};
        idle.retire(std::shared_ptr<const void>(new int(1), [&freedOn](const int* value) {
            freedOn.store(QThread::currentThread());
            delete value;
        }));
        QTRY_VERIFY(freedOn.load() != nullptr);
        QVERIFY(freedOn.load() != QThread::currentThread());
        clock.restart();
        QVERIFY(idle.finish(std::chrono::milliseconds(2000)));
        QVERIFY(idle.hasEnded());
        QVERIFY(clock.elapsed() < 1000);
    }
};

QTEST_MAIN(CanvasRendererTest)
#include "CanvasRendererTest.moc"
