#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace fernwick::ui {

class AppState;

/// The one way the program ends, whatever asks for it: Quit in the menu or the tray, Ctrl+Q, the
/// last window closed where no tray keeps the program, SIGTERM or SIGINT. Each arrives as the
/// application's Quit event (QCoreApplication::quit(), the desktop, or a signal caught by
/// catchTerminationSignals), which this object takes over from Qt, so that no window can turn
/// it down. The end hides the windows, stops the state's work (the scan cancelled, no move or
/// restore begun, one under way finished whole; the canvas's renderer follows), waits, without
/// holding up the event loop, until every worker has finished (the state's pools and the
/// application's pool, where the renderer draws, their threads joined) or `bound` has passed,
/// and then ends the event loop.
/// GUI thread; one at a time, made after the application object; the state must outlive it.
class OrderlyEnd : public QObject {
    Q_OBJECT
public:
    /// How long the end waits for the workers.
    static constexpr std::chrono::milliseconds kBound{3000};

    struct Seams {
        std::chrono::milliseconds bound = kBound;
        /// How often the end looks whether the workers have finished.
        std::chrono::milliseconds poll{10};
        /// Ends the event loop. Default: QCoreApplication::exit(0).
        std::function<void()> exit;
    };

    explicit OrderlyEnd(AppState& state, QObject* parent = nullptr);
    OrderlyEnd(AppState& state, Seams seams, QObject* parent = nullptr);
    ~OrderlyEnd() override;
    OrderlyEnd(const OrderlyEnd&) = delete;
    OrderlyEnd& operator=(const OrderlyEnd&) = delete;

    /// From now on SIGTERM and SIGINT end the program the same way. The handler only writes the
    /// signal's number to a socket pair that the event loop reads (signal-safety(7)); the
    /// handlers found before come back when this object goes. False when they could not be set.
    bool catchTerminationSignals();
    /// From now on SIGTERM and SIGINT are kept, before any OrderlyEnd exists, for the one that
    /// catches them next, which then begins the end at once: a logout while the program starts
    /// ends it in order too. False when they could not be kept.
    static bool keepTerminationSignals();
    /// Begins the end; nothing when it has begun already.
    void begin();
    bool hasBegun() const { return m_begun; }
    /// Once the end is over: whether every worker finished within the bound. When false one is
    /// still at work, and the process should end without running the destructors of what it may
    /// be using (std::_Exit). A move or restore under way is waited for whatever the bound.
    bool joinedAll() const { return m_joinedAll; }

signals:
    /// The end has begun and the windows are hidden.
    void begun();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();
    void finish(bool joinedAll);
    void readSignals();

    AppState& m_state;
    Seams m_seams;
    bool m_begun = false;
    bool m_joinedAll = false;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer* m_poll = nullptr;
    QSocketNotifier* m_signals = nullptr;
};

} // namespace fernwick::ui
