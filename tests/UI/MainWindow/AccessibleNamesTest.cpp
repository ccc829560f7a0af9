/*
 * Tests what a screen reader gets from the main window and its tools. unnamedControls walks every
 * shown widget and every part a widget draws itself, and collects controls that act but have no
 * readable name. fillTools replaces the harness services with fixed results, so every tool screen
 * has rows to list. The tests then drive the app through the welcome screen, each result mode,
 * search, banners, each modal and both confirmations, collecting unnamed controls. Further tests
 * check the theme cards, the mode switcher's page tabs and the painted per-row buttons by their
 * accessible names and states.
 */
#include "FernwickUI/MainWindow/ModeSwitcher.h"
#include "FernwickUI/MainWindow/ThemePickerModal.h"
#include "FernwickUI/Tools/CleanupReviewView.h"
#include "FernwickUI/Tools/HistoryView.h"
#include "FernwickUI/Tools/LargeFilesView.h"
#include "tests/UI/Tools/ToolsHarness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>

#include <functional>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::ToolsHarness;
namespace fs = std::filesystem;

namespace {

QString nameOf(QAccessibleInterface* iface) {
    // A missing interface, such as an absent row, reads as an empty name instead of failing.
    return iface == nullptr ? QString() : iface->text(QAccessible::Name);
}

bool acts(QAccessibleInterface* iface) {
    const QAccessibleActionInterface* actions = iface->actionInterface();
    // A part counts as interactive if it can take the focus or offers at least one accessible
    // action.
    return iface->state().focusable || (actions != nullptr && !actions->actionNames().isEmpty());
}

/// What a screen reader finds unnamed below `root`: each shown widget that takes the focus or is
/// pressed, and each part such a widget draws itself (a tab, a row's button) that takes the
/// focus or acts. An icon-only button must be named as its tooltip reads; a button that takes
/// neither the focus nor a click (a key chip) must read as the text it shows.
QStringList unnamedControls(QWidget* root) {
    QStringList unnamed;
    // The recursion goes only into children that have no QObject behind them, meaning things a
    // widget draws itself. Each part is labelled with its owner and index path, for example "…
    // part 2 part 0".
    std::function<void(QAccessibleInterface*, const QString&)> walkParts =
        [&](QAccessibleInterface* iface, const QString& owner) {
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* part = iface->child(i);
                if (part == nullptr || part->object() != nullptr) {
                    continue; // widgets are walked on their own
                }
                const QString what = owner + QStringLiteral(" part ") + QString::number(i);
                if (acts(part) && nameOf(part).trimmed().isEmpty()) {
                    unnamed << what;
                }
                walkParts(part, what);
            }
        };
    // The root is prepended so the window itself is checked along with its descendants.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        // A widget that lets mouse events pass through cannot be clicked.
        const bool inert = widget->testAttribute(Qt::WA_TransparentForMouseEvents);
        // A visible button that takes neither focus nor clicks only displays text. It must expose
        // a static-text role and no actions, or it is reported.
        if (widget->isVisible() && button != nullptr && widget->focusPolicy() == Qt::NoFocus &&
            inert && (iface->role() != QAccessible::StaticText || acts(iface))) {
            unnamed << QStringLiteral("shown as text, not read as text: ") + nameOf(iface);
        }
        // Hidden widgets, and unfocusable widgets that are not clickable buttons, are skipped.
        if (!widget->isVisible() ||
            (widget->focusPolicy() == Qt::NoFocus && (button == nullptr || inert))) {
            continue;
        }
        // The report line names the class, object name, current accessible name and parent class,
        // so the control can be found.
        const QString what =
            QString::fromLatin1(widget->metaObject()->className()) + " '" + widget->objectName() +
            "' \"" + nameOf(iface) + "\" in " +
            QString::fromLatin1(widget->parentWidget() != nullptr
                                    ? widget->parentWidget()->metaObject()->className()
                                    : "none");
        if (nameOf(iface).trimmed().isEmpty()) {
            unnamed << what;
        }
        const auto* styled = qobject_cast<const StyledButton*>(widget);
        // An icon-only styled button has an empty label and a tooltip; its accessible name must be
        // exactly that tooltip.
        if (styled != nullptr && styled->label().isEmpty() && !widget->toolTip().isEmpty() &&
            nameOf(iface) != widget->toolTip()) {
            unnamed << what + QStringLiteral(" (named '") + nameOf(iface) +
                           QStringLiteral("', not as its tooltip)");
        }
        // Self-drawn parts are walked for every widget that reached this point.
        walkParts(iface, what);
    }
    return unnamed;
}

/// Every tool with something to list: a plan big enough for the cleanup prompt, developer items
/// (one that cannot be cleaned), a cluster of copies, an application with a leftover, an audit
/// entry, the fixture's files as large files and one protected path.
void fillTools(ToolsHarness& w) {
    // All the stubbed results point into the fixture directory of the harness's scanned tree.
    const fs::path fixture = w.h.tree / "fixture";
    // The cleanup plan has two low-risk candidates. Beta is the one the row test later finds
    // unticked and ticks.
    w.h.services.generateSmartCleanupPlan = [fixture](const DiskNodePtr&) {
        CleanupPlan plan;
        plan.candidates = {test::candidate(fixture / "Alpha", 150000000, RiskLevel::low, true),
                           test::candidate(fixture / "Beta", 50000000, RiskLevel::low, false)};
        return plan;
    };
    // There are two developer items in one group; only the first can be cleaned and starts
    // selected.
    w.h.services.scanDeveloperStorage = [fixture] {
        std::vector<DeveloperStorageItem> items(2);
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].id = Uuid::random();
            items[i].name = i == 0 ? "npm cache" : "Docker images";
            items[i].groupName = "JavaScript";
            items[i].path = (fixture / (i == 0 ? "Alpha" : "Beta")).string();
            items[i].size = 20000;
            items[i].canClean = i == 0;
            items[i].isSelected = i == 0;
        }
        return items;
    };
    // The single cluster pairs one file from each of Alpha and Beta, so the duplicates screen has
    // a row once scanned.
    w.h.services.findDuplicates = [fixture](const DiskNodePtr&, std::int64_t,
                                            DuplicateResolutionRule) {
        return std::vector<DuplicateCluster>{test::duplicateCluster(
            {fixture / "Alpha/a1.dat", fixture / "Beta/b1.dat"}, 15000, {1})};
    };
    // One installed application with a leftover under Alpha fills the applications tool.
    w.h.services.scanInstalledApplications = [fixture] {
        InstalledApp app;
        app.id = Uuid::random();
        app.name = "Inkwell";
        app.bundleURL = fixture / "Inkwell.AppImage";
        app.appSize = 2000000;
        AppAssociatedItem leftover;
        leftover.name = "Inkwell";
        leftover.url = fixture / "Alpha";
        leftover.size = 55000;
        app.relatedItems = {leftover};
        return std::vector<InstalledApp>{app};
    };
    w.h.services.getAuditHistory = [fixture] {
        CleanupAuditEntry entry;
        entry.id = Uuid::random();
        entry.originalURL = fixture / "old.log";
        entry.reclaimedBytes = 4000;
        entry.status = "Successfully moved to Trash";
        return std::vector<CleanupAuditEntry>{entry};
    };
    // Every file anywhere under the root is returned; the size threshold argument is ignored. The
    // stable sort orders them largest first, and files of equal size keep their tree order.
    w.h.services.findLargeFiles = [](const DiskNodePtr& root, std::int64_t) {
        std::vector<DiskNodePtr> files;
        std::function<void(const DiskNodePtr&)> collect = [&](const DiskNodePtr& node) {
            for (const auto& child : node->children) {
                if (child->isDirectory()) {
                    collect(child);
                } else {
                    files.push_back(child);
                }
            }
        };
        collect(root);
        std::stable_sort(files.begin(), files.end(),
                         [](const DiskNodePtr& a, const DiskNodePtr& b) {
                             return a->size.get() > b->size.get();
                         });
        return files;
    };
    // A protected path gives the protected-paths list an entry to be read.
    QVERIFY(!w.h.safety->addProtectedPath((fixture / "Beta").string()));
}

/// The row texts, then "name: state" of each part of `list`'s row `row`.
QStringList partsOfRow(QWidget* list, int row) {
    // The list's interface is used without a null check; only the row is guarded, in the loop
    // condition.
    QAccessibleInterface* rowFace = QAccessible::queryAccessibleInterface(list)->child(row);
    // The first entry is the row's own name; callers take mid(1) to get just the parts.
    QStringList parts{nameOf(rowFace)};
    for (int i = 0; rowFace != nullptr && i < rowFace->childCount(); ++i) {
        QAccessibleInterface* part = rowFace->child(i);
        // Each part is rendered as its name, with [x] or [ ] if it is checkable and "(focused)" if
        // it has the focus, so a single comparison covers name, check and focus.
        parts << nameOf(part) +
                     (part->state().checkable ? (part->state().checked ? " [x]" : " [ ]")
                                              : QString()) +
                     (part->state().focused ? " (focused)" : "");
    }
    return parts;
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlOfEveryScreenIsNamed() {
        ToolsHarness w;
        fillTools(w);
        w.open();
        // Keying by control keeps only the first screen where a control appears, so a control
        // unnamed on many screens is reported once.
        QMap<QString, QString> unnamed; // each control, with the first screen it is met on
        const auto walk = [&](const QString& screen) {
            // Pending layout and events are settled before the tree is read, so new screens are
            // fully built.
            w.h.settle();
            for (const QString& control : unnamedControls(w.window.get())) {
                if (!unnamed.contains(control)) {
                    unnamed.insert(control, screen);
                }
            }
        };
        walk("welcome");
        // The top-level window must expose the Window role to a reader.
        QCOMPARE(QAccessible::queryAccessibleInterface(w.window.get())->role(),
                 QAccessible::Window);
        // The welcome screen is walked before the scan; every later screen needs scan results.
        QVERIFY(w.scanFixture());
        for (StorageVisualMode mode : allStorageVisualModes()) {
            w.state->setStorageVisualMode(mode);
            walk(QStringLiteral("result, ") + QString::fromUtf8(rawValue(mode).data()));
        }
        // A one-letter search yields results from the fixture; clearing it afterwards restores the
        // normal result view for the banner screens.
        w.state->setSearchText("a");
        walk("search results");
        w.state->setSearchText("");
        // An update notice, the one-time permission notice and a trashed file together show both
        // banners and the undo toast.
        w.state->setAvailableUpdate(AppUpdateInfo{"9.0", "https://example.invalid/get"});
        w.state->setShowOneTimePermissionNotice(true);
        w.state->trashNode(w.child("gamma.bin"));
        walk("banners and the undo toast");
        // Opening each tool in turn checks every modal sheet with its stubbed contents.
        for (const ActiveModal modal :
             {ActiveModal::apps, ActiveModal::systemMonitor, ActiveModal::shortcuts,
              ActiveModal::theme, ActiveModal::cleanup, ActiveModal::developer,
              ActiveModal::largeFiles, ActiveModal::duplicates, ActiveModal::history,
              ActiveModal::settings}) {
            w.state->openTool(modal);
            walk(QString::fromUtf8(rawValue(modal).data()));
        }
        // The duplicates sheet is reopened and scanned so the found-cluster rows appear, since the
        // first visit only showed the empty state.
        w.state->setActiveModal(ActiveModal::duplicates);
        w.h.settle();
        test::click(test::findButton(w.window->sheet(), QStringLiteral("Scan Duplicates")));
        walk("duplicates found");
        w.state->setActiveModal(ActiveModal::cleanup);
        w.h.settle();
        // The clean button must raise a confirmation dialog; the dialog's controls are then
        // walked.
        test::click(test::findButton(w.window->sheet(), QStringLiteral("Clean Safely to Trash")));
        QVERIFY(w.confirmation() != nullptr);
        walk("cleanup confirmation");
        // Each dialog is rejected after it is walked, so nothing is cleaned or emptied and the
        // next screen starts clear.
        w.confirmation()->reject();
        w.state->setActiveModal(std::nullopt);
        w.window->askToEmptyTrash();
        walk("empty trash confirmation");
        w.window->emptyTrashDialog()->reject();
        // A user alert is the last screen walked.
        w.state->setUserAlert(UserAlert("Could not move", "gamma.bin: no permission"));
        walk("alert");
        QStringList report;
        for (auto it = unnamed.cbegin(); it != unnamed.cend(); ++it) {
            report << it.value() + ": " + it.key();
        }
        if (!report.isEmpty()) {
            qInfo().noquote() << report.join('\n'); // the failure message is cut short
        }
        // The report lists each control with the first screen it was met on.
        QVERIFY2(unnamed.isEmpty(), qPrintable(report.join('\n')));
    }

    void themeCardsAreNamedByTheirTheme() {
        ToolsHarness w(false);
        w.open();
        w.state->setActiveModal(ActiveModal::theme);
        auto* picker = qobject_cast<ThemePickerModal*>(w.window->sheet());
        QVERIFY(picker != nullptr);
        QStringList names;
        QStringList expected;
        // Each card is read as its accessible name plus "[active]" when checked. The expected list
        // uses each card's theme display name plus "[active]" for the current theme, so names and
        // the check state are compared together.
        for (ThemeCard* card : picker->cards()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(card);
            names << nameOf(iface) + (iface->state().checked ? " [active]" : "");
            expected << QString::fromUtf8(displayName(card->theme()).data()) +
                            (card->theme() == w.state->currentTheme() ? " [active]" : "");
        }
        QCOMPARE(names, expected);
        // The first card is the active one in this harness.
        QCOMPARE(names.front(), QStringLiteral("Tarnbrook Classic [active]"));
    }

    void modeSwitcherReadsAsSevenPageTabs() {
        ToolsHarness w;
        w.open();
        QVERIFY(w.scanFixture());
        auto* switcher = w.window->findChild<ModeSwitcher*>();
        QVERIFY(switcher != nullptr);
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(switcher);
        QCOMPARE(tabs->role(), QAccessible::PageTabList);
        QVERIFY(!nameOf(tabs).isEmpty());
        // A child that is not a page tab, or whose index or parent does not round-trip, ends the
        // read with a single marker entry, so the comparison fails and names it. Otherwise, a
        // checked tab gets "*" and a focused tab gets "(focused)".
        const auto read = [tabs] {
            QStringList seen;
            for (int i = 0; i < tabs->childCount(); ++i) {
                QAccessibleInterface* tab = tabs->child(i);
                if (tab->role() != QAccessible::PageTab || tabs->indexOfChild(tab) != i ||
                    tab->parent() != tabs) {
                    return QStringList{QStringLiteral("not a page tab: ") + nameOf(tab)};
                }
                seen << nameOf(tab) + (tab->state().checked ? "*" : "") +
                            (tab->state().focused ? " (focused)" : "");
            }
            return seen;
        };
        // After the scan, Folders is the checked mode.
        QCOMPARE(read(), (QStringList{"Folders*", "Treemap", "Sunburst", "Bubbles", "Flame",
                                      "Mind Map", "List"}));
        // Each tab lies where it is drawn, and a point on it finds it.
        QAccessibleInterface* sunburst = tabs->child(2);
        // The tab's accessible rectangle must be the drawn button rectangle, moved to screen
        // coordinates.
        const QRect drawn = switcher->buttonRect(StorageVisualMode::sunburst).toAlignedRect();
        QCOMPARE(sunburst->rect(), QRect(switcher->mapToGlobal(drawn.topLeft()), drawn.size()));
        // A hit test at the centre of that rectangle must return the same tab interface.
        QCOMPARE(tabs->childAt(sunburst->rect().center().x(), sunburst->rect().center().y()),
                 sunburst);

        // A reader's press chooses the mode, and the check follows it.
        sunburst->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(w.state->storageVisualMode(), StorageVisualMode::sunburst);
        QCOMPARE(read(), (QStringList{"Folders", "Treemap", "Sunburst*", "Bubbles", "Flame",
                                      "Mind Map", "List"}));

        // The keys move the focus among the tabs as before, and the reader follows it.
        switcher->setFocus(Qt::TabFocusReason);
        // One Right key puts the focus on Treemap while the check stays on Sunburst, so focus and
        // selection are tracked separately.
        QTest::keyClick(switcher, Qt::Key_Right);
        QCOMPARE(switcher->focusedMode(), StorageVisualMode::treemap);
        QCOMPARE(read(), (QStringList{"Folders", "Treemap (focused)", "Sunburst*", "Bubbles",
                                      "Flame", "Mind Map", "List"}));
        // The reader's focus child must follow the keyboard focus.
        QCOMPARE(tabs->focusChild(), tabs->child(1));
        // Space selects the focused tab's mode.
        QTest::keyClick(switcher, Qt::Key_Space);
        QCOMPARE(w.state->storageVisualMode(), StorageVisualMode::treemap);
    }

    void paintedRowControlsAreNamedByActionAndRow() {
        ToolsHarness w;
        fillTools(w);
        w.open();
        QVERIFY(w.scanFixture());

        w.openSheet(ActiveModal::largeFiles);
        // Files are sorted largest first, so row 0 is a1.dat, the largest.
        RowList* files = w.screen<LargeFilesView>()->list();
        const fs::path a1 = w.h.tree / "fixture/Alpha/a1.dat";
        // The row's painted buttons are named by their action and the file's name.
        QCOMPARE(partsOfRow(files, 0).mid(1),
                 (QStringList{"Show a1.dat in File Manager", "Move a1.dat to Trash"}));
        // The row's own name includes the full path.
        QVERIFY(partsOfRow(files, 0).front().contains(QString::fromStdString(a1.string())));
        // Tab into the list: the reader is on the first row's first button; Right moves on.
        files->setFocus(Qt::TabFocusReason);
        QTest::keyClick(files, Qt::Key_Right);
        QCOMPARE(partsOfRow(files, 0).mid(1),
                 (QStringList{"Show a1.dat in File Manager", "Move a1.dat to Trash (focused)"}));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(files);
        // The list's focus child is the focused painted button itself, not the row.
        QCOMPARE(nameOf(list->focusChild()), QStringLiteral("Move a1.dat to Trash"));
        // Pressing the row's first part, the reveal button, must reveal a1.dat and nothing else.
        list->child(0)->child(0)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QCOMPARE(w.h.revealed, std::vector<fs::path>{a1});

        w.openSheet(ActiveModal::cleanup);
        RowList* candidates = w.screen<CleanupReviewView>()->list();
        // Beta is row 1, and its tick box starts unchecked.
        QCOMPARE(partsOfRow(candidates, 1).mid(1), QStringList{"Select Beta [ ]"});
        QAccessibleInterface* tick = QAccessible::queryAccessibleInterface(candidates)->child(1);
        // The toggle action must update the app's cleanup plan, not just the drawn box.
        tick->child(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(w.state->cleanupPlan().candidates.at(1).isSelected);
        QCOMPARE(partsOfRow(candidates, 1).mid(1), QStringList{"Select Beta [x]"});

        // Cards without controls read as their texts.
        w.openSheet(ActiveModal::history);
        // A history card has no controls, so the row's name begins with the file name of its audit
        // entry.
        QVERIFY(partsOfRow(w.screen<HistoryView>()->auditList(), 0)
                    .front()
                    .startsWith(QStringLiteral("old.log")));
    }
};

// The macro supplies main and runs the slots; the moc include provides this class's meta-object.
QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
