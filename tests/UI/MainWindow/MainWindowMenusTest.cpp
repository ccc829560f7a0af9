/*
 * Drives the main window's menu bar, its keyboard shortcuts and the tray menu built by
 * MenuBarExtra, through a WindowHarness opened with false so that no test walks the disk. Each
 * test opens its own window. Scan bodies set on the harness record the roots they receive and
 * return a made-up node, and a Gate holds one open when a test must see the scanning state. The
 * final test gives the whole application the dark appearance, so the order of the slots matters.
 */
#include "FernwickUI/MainWindow/MainWindowDialogs.h"
#include "FernwickUI/MainWindow/MenuBarExtra.h"
#include "FernwickUI/MainWindow/SearchField.h"
#include "FernwickUI/MainWindow/TopToolbar.h"
#include "FernwickUI/MainWindow/WindowActivation.h"
#include "FernwickUI/Style/DarkAppearance.h"
#include "tests/UI/MainWindow/MainWindowHarness.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::WindowHarness;

class MainWindowMenusTest : public QObject {
    Q_OBJECT

    static QAction* action(QMenu* menu, const QString& text) {
        // Walks the actions in menu order, separators included; the first action whose text equals
        // `text` exactly wins, and null comes back when none does.
        for (QAction* candidate : menu->actions()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        return nullptr;
    }

private slots:
    void fileAndHelpMenusInOrderWithTheirShortcuts() {
        WindowHarness w(false);
        w.open();
        // Top-level menus appear as actions of the menu bar, and exactly two are allowed, so any
        // third menu fails here.
        const auto menus = w.window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("File"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Help"));
        // File items are checked by position, with the separator at index 2; the File list's
        // length is not compared, but the loop below rejects any item in either menu whose text
        // contains "New".
        const auto file = menus[0]->menu()->actions();
        QCOMPARE(file[0]->text(), QStringLiteral("Start Home Scan"));
        QCOMPARE(file[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(file[1]->text(), QStringLiteral("Choose Folder to Scan..."));
        QCOMPARE(file[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QVERIFY(file[2]->isSeparator());
        QCOMPARE(file[3]->text(), QStringLiteral("Quit Tarnbrook Ridar"));
        const auto help = menus[1]->menu()->actions();
        QCOMPARE(help.size(), 2);
        QCOMPARE(help[0]->text(), QStringLiteral("About Tarnbrook Ridar"));
        QCOMPARE(help[1]->text(), QStringLiteral("Check for Updates..."));
        QVERIFY(help[1]->shortcut().isEmpty());
        for (QAction* menu : menus) {
            for (QAction* item : menu->menu()->actions()) {
                QVERIFY(!item->text().contains(QStringLiteral("New")));
            }
        }
        // The main view keeps its 700 points below the menu bar.
        QCOMPARE(w.window->minimumHeight(), 700 + w.window->menuBar()->sizeHint().height());
        QCOMPARE(w.window->minimumWidth(), 1050);
    }

    void scanShortcutsReachTheWindowFromTheSearchField() {
        WindowHarness w(false);
        // Held by shared_ptr because the lambda is copied into the harness, while the test goes on
        // reading the same vector after the scan has run.
        auto roots = std::make_shared<std::vector<std::filesystem::path>>();
        w.h.scanBody = [roots](const std::filesystem::path& root, auto&&...) {
            roots->push_back(root);
            return fernwick::test::makeNode(root, true);
        };
        w.open();
        QLineEdit* edit = w.window->topToolbar()->searchField()->edit();
        edit->setFocus();
        // The key goes to the focused line edit, so this checks that Ctrl+S still reaches the
        // window's action and scans the harness home, tree.root().
        QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        w.h.settle();
        QCOMPARE(*roots, std::vector<std::filesystem::path>{w.h.tree.root()});
        // The state after the home scan is kept so the chooser below can be shown to leave it
        // alone; chosenFolder was never set, so the chooser answers nullopt, a cancel.
        const auto scanKind = w.state->scanState().kind();
        QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
        w.h.settle();
        QCOMPARE(w.chooserRuns, 1);
        QCOMPARE(roots->size(), std::size_t{1});
        QCOMPARE(w.state->scanState().kind(), scanKind);
    }

    void hiddenWindowKeepsItsAlertUntilOpenedFromTheTray() {
        WindowHarness w(false);
        w.open();
        int quits = 0;
        // The first callback reopens the window and the second counts quits; the third is left
        // empty.
        MenuBarExtra extra(*w.state,
                           {[&] { showAllWindows(w.window.get()); }, [&] { ++quits; }, {}});
        w.window->setHidesOnClose(true);
        const QPoint position = w.window->pos();
        QVERIFY(w.window->close() == false); // refused: hidden instead
        QVERIFY(!w.window->isVisible());
        w.state->setUserAlert(UserAlert("Title <b>", "Message & more"));
        // While the window is hidden, the alert waits in the state and no dialog is built; the
        // dialog appears only once the tray's Open action shows the window again, at its old
        // position.
        QVERIFY(w.window->alertDialog() == nullptr);
        action(extra.menu(), QStringLiteral("Open Tarnbrook"))->trigger();
        QVERIFY(w.window->isVisible());
        QCOMPARE(w.window->pos(), position);
        QVERIFY(w.window->alertDialog() != nullptr);
        QCOMPARE(w.window->alertDialog()->titleLabel()->text(), QStringLiteral("Title <b>"));
        QCOMPARE(w.window->alertDialog()->messageLabel()->text(), QStringLiteral("Message & more"));
        action(extra.menu(), QStringLiteral("Quit Tarnbrook"))->trigger();
        QCOMPARE(quits, 1);
    }

    void trayMenuTextsFollowTheMetrics() {
        WindowHarness w(false);
        w.open();
        MenuBarExtra extra(*w.state, {});
        QVERIFY(extra.trayIcon() == nullptr); // offscreen: no tray, the menu is still built
        const auto items = extra.menu()->actions();
        QStringList texts;
        for (QAction* item : items) {
            // Separators become "-" so that the whole menu layout compares as a single list.
            texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
        QCOMPARE(
            texts,
            (QStringList{QStringLiteral("Tarnbrook Ridar"),
                         QStringLiteral("Disk Free: ") +
                             QString::fromStdString(w.state->systemMetrics().formattedDiskFree()),
                         QStringLiteral("-"), QStringLiteral("Start Quick Scan"),
                         QStringLiteral("Open Tarnbrook"), QStringLiteral("-"),
                         QStringLiteral("Quit Tarnbrook")}));
        QVERIFY(!items[0]->isEnabled() && !items[1]->isEnabled());
        QVERIFY(items[0]->font().bold());
        SystemMetrics metrics;
        // 1500000000000 bytes is 1.5 × 10^12, so the header reads 1.5 TB in decimal units;
        // items[1] is the same action as before, so the text changes in place without a rebuilt
        // menu.
        metrics.diskFreeBytes = 1500000000000;
        w.state->setSystemMetrics(metrics);
        QCOMPARE(items[1]->text(), QStringLiteral("Disk Free: 1.5 TB"));

        // A quick scan while the window is hidden scans the home folder.
        auto gate = std::make_shared<fernwick::test::Gate>();
        auto root = std::make_shared<std::filesystem::path>();
        // The gate blocks the scan body, so the state can be seen as scanning before any result
        // returns; root records the URL that the tray's quick scan chose.
        w.h.scanBody = [gate, root](const std::filesystem::path& url, auto&&...) {
            *root = url;
            gate->wait();
            return fernwick::test::makeNode(url, true);
        };
        w.window->hide();
        action(extra.menu(), QStringLiteral("Start Quick Scan"))->trigger();
        QCOMPARE(w.state->scanState().kind(), ScanState::Kind::scanning);
        gate->open();
        w.h.settle();
        QCOMPARE(*root, w.h.tree.root());
    }

    // The tray menu's two header lines are plain, dim text on the dark menu: no etched copy
    // lighter than the text. (Last: it gives the application the dark appearance.)
    void trayMenuHeaderLinesArePlainDimText() {
        WindowHarness w(false);
        w.open();
        applyDarkAppearance(*qApp);
        MenuBarExtra extra(*w.state, {});
        extra.menu()->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(extra.menu()));
        const QImage image = extra.menu()->grab().toImage();
        for (int i : {0, 1}) {
            const QRect row = extra.menu()->actionGeometry(extra.menu()->actions()[i]);
            int text = 0;
            // Visits every pixel of the row's rectangle: p % width gives the column and p / width
            // gives the row.
            for (int p = 0; p < row.width() * row.height(); ++p) {
                const int lightness =
                    image.pixelColor(row.topLeft() + QPoint(p % row.width(), p / row.width()))
                        .lightness();
                // The limit is the lightness of (110, 110, 115), which is (115 + 110) / 2 = 112,
                // plus 12, so no pixel in the row may be brighter than 124.
                QVERIFY(lightness <= QColor(110, 110, 115).lightness() + 12);
                text += lightness > 60 ? 1 : 0;
            }
            // Pixels above 60 count as text, and more than 20 of them prove the row is drawn at
            // all, so a blank row cannot pass the brightness check.
            QVERIFY(text > 20);
        }
    }
};

// Creates the application and runs the private slots in declaration order, which keeps the
// dark-appearance test last.
QTEST_MAIN(MainWindowMenusTest)
#include "MainWindowMenusTest.moc"
