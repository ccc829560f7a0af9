#include "FernwickUI/Visualisations/CanvasRenderer.h"

#include "FernwickUI/Visualisations/VisualModes.h"

#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace fernwick::ui {

// What the GUI thread and the renderer's thread share; the thread keeps it alive for as long as
// it runs, also past a finish() that gave up on it.
struct CanvasRenderer::Shared {
    struct Job {
        QObject* client = nullptr;
        Request request;
        Deliver deliver;
        ScanTree::View hold;
    };

    Seams seams;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::deque<Job> waiting;
    std::vector<std::shared_ptr<const void>> garbage;
    // The client of the drawing under way; null when none, or when it may no longer be told.
    QObject* drawingFor = nullptr;
    bool stopping = false;
    bool hasEnded = false;
};

CanvasRenderer::CanvasRenderer() : CanvasRenderer(Seams{}) {}

CanvasRenderer::CanvasRenderer(Seams seams) : m_shared(std::make_shared<Shared>()) {
    if (!seams.warmUp) {
        seams.warmUp = warmUpVisualModes;
    }
    m_shared->seams = std::move(seams);
    // A thread of its own for as long as it lives, whatever the pool is busy with.
    QThreadPool::globalInstance()->reserveThread();
    QThreadPool::globalInstance()->startOnReservedThread([shared = m_shared] { run(shared); });
}

CanvasRenderer::~CanvasRenderer() {
    finish(m_shared->seams.joinBound);
}

void CanvasRenderer::request(QObject* client, Request request, Deliver deliver) {
    Shared::Job job{client, std::move(request), std::move(deliver),
                    m_hold ? m_hold() : ScanTree::View{}};
    {
        const std::lock_guard lock(m_shared->mutex);
        auto& waiting = m_shared->waiting;
        const auto same =
            std::find_if(waiting.begin(), waiting.end(),
                         [client](const Shared::Job& each) { return each.client == client; });
        if (m_shared->stopping) {
            return;
        }
        if (same != waiting.end()) {
            *same = std::move(job);
        } else {
            waiting.push_back(std::move(job));
        }
    }
    m_shared->wake.notify_one();
}

void CanvasRenderer::forget(QObject* client) {
    const std::lock_guard lock(m_shared->mutex);
    std::erase_if(m_shared->waiting,
                  [client](const Shared::Job& job) { return job.client == client; });
    if (m_shared->drawingFor == client) {
        m_shared->drawingFor = nullptr;
    }
}

void CanvasRenderer::retire(std::shared_ptr<const void> garbage) {
    const std::lock_guard lock(m_shared->mutex);
    if (!m_shared->stopping) {
        m_shared->garbage.push_back(std::move(garbage));
        m_shared->wake.notify_one();
    }
}

void CanvasRenderer::stop() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->drawingFor = nullptr;
    m_shared->waiting.clear();
    m_shared->wake.notify_one();
}

bool CanvasRenderer::hasEnded() const {
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->hasEnded;
}

bool CanvasRenderer::finish(std::chrono::milliseconds bound) {
    stop();
    // Past the bound the thread ends on its own, with what it shares; nothing waits for it.
    std::unique_lock lock(m_shared->mutex);
    return m_shared->ended.wait_for(lock, bound, [this] { return m_shared->hasEnded; });
}

CanvasRenderer::Picture CanvasRenderer::draw(std::shared_ptr<const ViewScene> scene,
                                             const QRectF& area, qreal ratio) {
    Picture picture;
    picture.area = area;
    picture.image = QImage((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.image.setDevicePixelRatio(ratio);
    picture.image.fill(Qt::transparent);
    if (scene && !picture.image.isNull()) {
        QPainter painter(&picture.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-area.topLeft());
        scene->drawPlain(painter, area);
    }
    picture.scene = std::move(scene);
    return picture;
}

void CanvasRenderer::run(const std::shared_ptr<Shared>& shared) {
    // Font engines and their glyphs belong to the thread that loads them.
    shared->seams.warmUp();
    std::unique_lock lock(shared->mutex);
    while (true) {
        shared->wake.wait(lock, [&] {
            return shared->stopping || !shared->waiting.empty() || !shared->garbage.empty();
        });
        // What is let go of here (retired scenes, a dropped picture's) is freed unlocked.
        auto garbage = std::exchange(shared->garbage, {});
        if (shared->stopping) {
            break;
        }
        if (shared->waiting.empty()) {
            lock.unlock();
            garbage.clear();
            lock.lock();
            continue;
        }
        Shared::Job job = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        shared->drawingFor = job.client;
        lock.unlock();
        garbage.clear();
        if (shared->seams.beforeDrawing) {
            shared->seams.beforeDrawing();
        }
        Picture picture = draw(job.request.make(), job.request.area, job.request.ratio);
        picture.generation = job.request.generation;
        job.hold = {};
        lock.lock();
        // Under the lock: the client cannot go between the question and the post (forget() and
        // stop() take it), and a post to a client that goes later is dropped with it.
        if (shared->drawingFor == job.client) {
            QMetaObject::invokeMethod(
                job.client,
                [deliver = std::move(job.deliver), picture = std::move(picture)]() mutable {
                    deliver(std::move(picture));
                },
                Qt::QueuedConnection);
        } else {
            shared->garbage.push_back(std::move(picture.scene));
        }
        shared->drawingFor = nullptr;
    }
    shared->hasEnded = true;
    shared->ended.notify_all();
}

} // namespace fernwick::ui
