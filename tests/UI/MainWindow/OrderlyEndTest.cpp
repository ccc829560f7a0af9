// The one way the program ends: Quit from wherever, the last window closed, SIGTERM and SIGINT;
// a move under way finishes whole, and nothing else begins.

#include "FernwickUI/MainWindow/OrderlyEnd.h"
#include "FernwickUI/MainWindow/MenuBarExtra.h"
#include "FernwickUI/MainWindow/ResultCanvas.h"
#include "FernwickUI/MainWindow/SearchField.h"
#include "FernwickUI/MainWindow/TopToolbar.h"
#include "tests/UI/MainWindow/MainWindowHarness.h"
#include "tests/UI/Visualisations/VisualTestSupport.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <utility>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::Gate;
using fernwick::test::WindowHarness;
namespace fs = std::filesystem;

namespace {

QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A window that stays open when asked to close. Qt asks every window to close on a Quit and
// gives the Quit up while one stays open: with a tray on a real desktop, Quit only hid the main
// window and the program ran on; this window brings that about here.
class StayingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Runs the application's event loop with `trigger` queued in it; its exit code, or -1 when the
// loop was still running after 20 s.
int runEventLoopWith(const std::function<void()>& trigger) {
    QTimer::singleShot(0, trigger);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    watchdog.start(20000);
    return QApplication::exec();
}

} // namespace

class OrderlyEndTest : public QObject {
    Q_OBJECT

private slots:
    // Where a tray keeps the program, closing the window only hides it; Quit from the menu,
    // Ctrl+Q and the tray's "Quit Tarnbrook" all end the event loop all the same. Without a
    // tray, closing the last window ends it the same way.
    void quitEndsTheProgramWhetherOrNotATrayKeepsIt() {
        for (int trigger = 0; trigger < 4; ++trigger) {
            WindowHarness w(false);
            w.open();
            OrderlyEnd end(*w.state);
            MenuBarExtra tray(*w.state, {{}, [] { QCoreApplication::quit(); }, {}});
            const bool hasTray = trigger < 3;
            StayingWindow trayWindow;
            trayWindow.setVisible(hasTray);
            w.window->setHidesOnClose(hasTray);
            QApplication::setQuitOnLastWindowClosed(!hasTray);
            if (hasTray) {
                w.window->close();
                QCoreApplication::processEvents();
                QVERIFY(!w.window->isVisible());
                QVERIFY(!end.hasBegun());
                w.window->show();
                w.window->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
            }
            QMenu* file = w.window->menuBar()->actions().at(0)->menu();
            const std::function<void()> triggers[] = {
                [&] { actionNamed(file, QStringLiteral("Quit Tarnbrook Ridar"))->trigger(); },
                [&] {
                    QLineEdit* edit = w.window->topToolbar()->searchField()->edit();
                    edit->setFocus();
                    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
                },
                [&] { actionNamed(tray.menu(), QStringLiteral("Quit Tarnbrook"))->trigger(); },
                [&] { w.window->close(); }};
            QCOMPARE(runEventLoopWith(triggers[trigger]), 0);
            QVERIFY2(end.hasBegun(), qPrintable(QString::number(trigger)));
            QVERIFY(end.joinedAll());
            QVERIFY(!w.window->isVisible());
        }
        QApplication::setQuitOnLastWindowClosed(true);
    }

    // A quit while a move is under way: that move finishes whole (the item and its info file
    // both in the Trash), the end waits for it however long it takes, and neither a move queued
    // behind it nor one asked for later begins.
    void aQuitDuringAMoveLeavesTheItemAndItsInfoFileTogether() {
        test::Harness h;
        std::atomic<int> held{0};
        Gate release;
        h.trash = std::make_shared<Trash>(h.env, Trash::Seams{{}, test::noMountPoints, [&] {
                                                                  ++held;
                                                                  release.wait();
                                                              }});
        h.services.trash = h.trash;
        std::vector<DiskNodePtr> files;
        for (const char* name : {"one.txt", "two.txt", "three.txt", "four.txt"}) {
            const fs::path file = h.tree.denseFile(std::string("work/") + name, 100);
            files.push_back(test::makeNode(file, false, 100));
            struct stat info {};
            ::lstat(file.c_str(), &info);
            test::writable(files.back()->inode) = info.st_ino;
        }
        auto state = h.make();
        h.publish(*state, test::makeNode(h.tree / "work", true, 0, StorageCategory::other, files));
        bool exited = false;
        OrderlyEnd end(*state, {std::chrono::seconds(60), std::chrono::milliseconds(1),
                                [&] { exited = true; }});
        // Two moves at once (the pool's two threads), both held after their info files; the
        // third waits in the queue.
        for (int i = 0; i < 3; ++i) {
            state->trashNode(files[static_cast<std::size_t>(i)]);
        }
        QTRY_COMPARE(held.load(), 2);

        end.begin();
        state->trashNode(files[3]);
        QCoreApplication::processEvents();
        QVERIFY(!exited);
        release.open();
        QTRY_VERIFY(exited);
        QVERIFY(end.joinedAll());
        const fs::path trash = h.env.dataHome / "Trash";
        for (int i = 0; i < 4; ++i) {
            const std::string name = files[static_cast<std::size_t>(i)]->name();
            const bool moved = i < 2;
            QCOMPARE(fs::exists(h.tree / "work" / name), !moved);
            QCOMPARE(fs::exists(trash / "files" / name), moved);
            QCOMPARE(fs::exists(trash / "info" / (name + ".trashinfo")), moved);
        }
        QCOMPARE(held.load(), 2);
    }

    // A quit while the canvas's renderer draws: the end waits for it no longer than its bound
    // and says that not every worker finished (the program then ends without the destructors).
    // With the renderer idle, the end finds it ended at once.
    void aQuitDuringARenderEndsWithinTheBound() {
        for (const bool drawing : {true, false}) {
            const auto gate = fernwick::test::RenderGate::make();
            if (!drawing) {
                gate->open();
            }
            WindowHarness w(false);
            w.rendering = gate->seams();
            const fernwick::test::OpenOnExit opens{gate};
            w.open();
            w.state->setStorageVisualMode(StorageVisualMode::flame);
            w.h.publish(*w.state, test::makeFolder("/r", {test::makeFile("/r/a", 10)}));
            QTRY_VERIFY(gate->drawings() >= 1);
            bool exited = false;
            OrderlyEnd end(*w.state, {std::chrono::milliseconds(300), std::chrono::milliseconds(1),
                                      [&] { exited = true; }});
            CanvasRenderer& renderer = w.window->resultCanvas()->renderer();
            QElapsedTimer clock;
            clock.start();
            end.begin();
            QTRY_VERIFY(exited);
            QCOMPARE(end.joinedAll(), !drawing);
            QVERIFY2(drawing ? clock.elapsed() >= 300 && clock.elapsed() < 2000
                             : clock.elapsed() < 300,
                     qPrintable(QString::number(clock.elapsed())));
            gate->open();
            QTRY_VERIFY(renderer.hasEnded());
        }
    }

    // SIGTERM (a logout) and SIGINT begin the same end as Quit, also when they came while the
    // program started, before its end existed; once the end is gone, the handlers found before
    // it are back.
    void terminationSignalsBeginTheSameEnd() {
        for (const auto& [signal, beforeTheEnd] :
             {std::pair{SIGTERM, false}, {SIGINT, false}, {SIGTERM, true}}) {
            WindowHarness w(false);
            w.open();
            struct sigaction before {};
            ::sigaction(signal, nullptr, &before);
            if (beforeTheEnd) {
                QVERIFY(OrderlyEnd::keepTerminationSignals());
                QCOMPARE(::kill(::getpid(), signal), 0);
            }
            {
                bool exited = false;
                OrderlyEnd end(*w.state, {OrderlyEnd::kBound, std::chrono::milliseconds(1),
                                          [&] { exited = true; }});
                QVERIFY(end.catchTerminationSignals());
                if (!beforeTheEnd) {
                    QCOMPARE(::kill(::getpid(), signal), 0);
                }
                QTRY_VERIFY(exited);
                QVERIFY(end.hasBegun());
                QVERIFY(!w.window->isVisible());
            }
            struct sigaction after {};
            ::sigaction(signal, nullptr, &after);
            QVERIFY(after.sa_handler == before.sa_handler);
        }
    }
};

QTEST_MAIN(OrderlyEndTest)
#include "OrderlyEndTest.moc"
