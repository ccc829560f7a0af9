#include "FernwickUI/MainWindow/OrderlyEnd.h"

#include "FernwickUI/State/AppState.h"

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace fernwick::ui {
namespace {

// The socket pair the signals are written to while they are kept, -1 when they are not; the
// handlers found before; the end that reads them.
std::atomic<int> g_signalWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
int g_signalRead = -1;
struct sigaction g_previousTerm {};
struct sigaction g_previousInt {};
const OrderlyEnd* g_catcher = nullptr;

// signal-safety(7): write(2) is async-signal-safe; errno is kept for the code interrupted.
void onTerminationSignal(int signal) {
    const int saved = errno;
    const int fd = g_signalWrite.load();
    if (fd >= 0) {
        const char number = static_cast<char>(signal);
        (void)::write(fd, &number, 1);
    }
    errno = saved;
}

} // namespace

OrderlyEnd::OrderlyEnd(AppState& state, QObject* parent) : OrderlyEnd(state, Seams{}, parent) {}

OrderlyEnd::OrderlyEnd(AppState& state, Seams seams, QObject* parent)
    : QObject(parent), m_state(state), m_seams(std::move(seams)), m_poll(new QTimer(this)) {
    if (!m_seams.exit) {
        m_seams.exit = [] { QCoreApplication::exit(0); };
    }
    m_poll->setInterval(static_cast<int>(m_seams.poll.count()));
    connect(m_poll, &QTimer::timeout, this, &OrderlyEnd::look);
    QCoreApplication::instance()->installEventFilter(this);
}

OrderlyEnd::~OrderlyEnd() {
    if (m_signals != nullptr) {
        ::sigaction(SIGTERM, &g_previousTerm, nullptr);
        ::sigaction(SIGINT, &g_previousInt, nullptr);
        delete m_signals;
        ::close(g_signalWrite.exchange(-1));
        ::close(std::exchange(g_signalRead, -1));
        g_catcher = nullptr;
    }
}

bool OrderlyEnd::keepTerminationSignals() {
    if (g_signalWrite.load() >= 0) {
        return true;
    }
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    g_signalRead = pair[0];
    g_signalWrite.store(pair[1]);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);
    ::sigaction(SIGINT, &action, &g_previousInt);
    return true;
}

bool OrderlyEnd::catchTerminationSignals() {
    if (m_signals != nullptr) {
        return true;
    }
    if (g_catcher != nullptr || !keepTerminationSignals()) {
        return false; // another OrderlyEnd catches them, or they cannot be kept
    }
    g_catcher = this;
    // A signal kept before now is in the socket already: the notifier fires at once.
    m_signals = new QSocketNotifier(g_signalRead, QSocketNotifier::Read, this);
    connect(m_signals, &QSocketNotifier::activated, this, &OrderlyEnd::readSignals);
    return true;
}

void OrderlyEnd::readSignals() {
    char numbers[16];
    while (::read(g_signalRead, numbers, sizeof(numbers)) > 0) {
    }
    begin();
}

bool OrderlyEnd::eventFilter(QObject* watched, QEvent* event) {
    // Qt asks every window to close on a Quit and gives the Quit up when one declines or stays
    // open (with a tray, the main window hides instead of closing); the end takes the request
    // itself and asks no window.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        begin();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void OrderlyEnd::begin() {
    if (m_begun) {
        return;
    }
    m_begun = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            window->hide();
        }
    }
    m_state.stopWork();
    emit begun();
    m_deadline = std::chrono::steady_clock::now() + m_seams.bound;
    m_poll->start();
    look();
}

void OrderlyEnd::look() {
    // The state's pools first: their tasks may still hand work to the application's, where the
    // large-files list prepares its paths and the canvas's renderer draws.
    if (m_state.workFinished() && QThreadPool::globalInstance()->waitForDone(0)) {
        finish(true);
    } else if (std::chrono::steady_clock::now() >= m_deadline && m_state.movesFinished()) {
        finish(false);
    }
}

void OrderlyEnd::finish(bool joinedAll) {
    if (!m_poll->isActive()) {
        return;
    }
    m_poll->stop();
    m_joinedAll = joinedAll;
    m_seams.exit();
}

} // namespace fernwick::ui
