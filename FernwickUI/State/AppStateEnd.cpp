#include "FernwickUI/State/AppState.h"

#include "FernwickCore/Platform/Trash.h"

#include <QThreadPool>

namespace fernwick::ui {

void AppState::stopWork() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    // No result reaches the state from now on, and nothing new is started: a worker that ends
    // meanwhile finds no one to hand its result to.
    {
        const std::lock_guard lock(m_lifeline->mutex);
        m_lifeline->state = nullptr;
    }
    ++m_scanGeneration;
    if (m_scanner) {
        m_scanner->cancel();
    }
    for (const auto& rescan : m_rescans) {
        if (const auto scanner = rescan.lock()) {
            scanner->cancel();
        }
    }
    m_rescans.clear();
    m_monitorTimer.stop();
    m_undoExpiryTimer.stop();
    if (m_services.trash) {
        m_services.trash->endMoves();
    }
    // Work queued but not begun is dropped whole; a move among it never started.
    m_longWork->clear();
    m_quickWork->clear();
    emit workStopped();
}

bool AppState::movesFinished() const {
    return m_stopped && (!m_services.trash || m_services.trash->movesEnded());
}

bool AppState::workFinished() {
    // QThreadPool::waitForDone(0) answers at once while a task runs; once none does, it joins
    // the pool's idle threads (they end as soon as they are woken).
    return movesFinished() && m_longWork->waitForDone(0) && m_quickWork->waitForDone(0);
}

} // namespace fernwick::ui
