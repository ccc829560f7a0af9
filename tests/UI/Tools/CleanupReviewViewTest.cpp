/*
 * Drives the cleanup review sheet inside a ToolsHarness window. Each test swaps the window's
 * cleanup services for lambdas that count, record or block calls, or for a real CleanupEngine over
 * files in the harness's temporary tree. A test sets a plan on the shared AppState, opens the
 * sheet the way the sidebar does, and then acts through clicks, keys and painted text. It checks
 * both the view's labels and the state behind them. A confirmation dialog stands between the run
 * button and a real run but not a dry run, and h.settle() follows every action whose effect
 * arrives later.
 */
#include "FernwickUI/Tools/CleanupReviewView.h"
#include "FernwickCore/Engines/CleanupEngine.h"
#include "FernwickUI/Kit/Spinner.h"
#include "FernwickUI/Kit/SwitchToggle.h"
#include "FernwickUI/Tools/CleanupCandidatesModel.h"
#include "tests/UI/Tools/ToolsHarness.h"

#include <QLabel>
#include <QPushButton>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::candidate;
using fernwick::test::click;
using fernwick::test::clickRow;
using fernwick::test::findButton;
using fernwick::test::Gate;
using fernwick::test::row;
using fernwick::test::ToolsHarness;

namespace {

// Low 1,000,000 ticked; medium 500,000 ticked; high 2,000,000 unticked.
CleanupPlan threeCandidates(const std::filesystem::path& folder) {
    CleanupPlan plan;
    // The ticked rows sum to 1,000,000 + 500,000 = 1,500,000 bytes, the footer's "1.5 MB". The
    // high row's 2,000,000 bytes stay out of every total until it is ticked.
    plan.candidates = {candidate(folder / "low", 1000000, RiskLevel::low, true),
                       candidate(folder / "medium", 500000, RiskLevel::medium, true),
                       candidate(folder / "high", 2000000, RiskLevel::high, false)};
    return plan;
}

CleanupReviewView* openCleanup(ToolsHarness& w) {
    // openSheet calls AppState::openTool and settles, so the view has finished loading the plan
    // before it is returned.
    w.openSheet(ActiveModal::cleanup);
    return w.screen<CleanupReviewView>();
}

} // namespace

// Each slot builds its own ToolsHarness, so no state, plan or sheet carries from one test to the
// next.
class CleanupReviewViewTest : public QObject {
    Q_OBJECT

private slots:
    // Tab enters the list at the first candidate's tick box; Down moves it, Space ticks.
    void theTickBoxesAnswerTheKeyboard() {
        ToolsHarness w(false);
        w.open();
        w.state->setCleanupPlan(threeCandidates(w.h.tree / "c"));
        auto* view = openCleanup(w);
        // Key events and keyboard focus need an active window, so the sheet's top-level window is
        // activated before the list takes focus.
        QApplication::setActiveWindow(w.window->sheet()->window());
        RowList* list = view->list();
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        // Focus given for a Tab reason must land on the first row's tick region, which the next
        // comparison checks.
        list->setFocus(Qt::TabFocusReason);
        QCOMPARE(list->focusedAction(), int(CleanupReviewView::tick));
        // Two Downs move from row 0 to row 2, the high-risk candidate that starts unticked, so
        // Space must tick it in the state's plan.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->focusedRow(), 2);
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(w.state->cleanupPlan().candidates[2].isSelected);
    }

    void aLongNameAndPurposeWrapWhileThePathKeepsToOneLine() {
        ToolsHarness w(false);
        w.open();
        // A 140-character name and a long purpose must wrap inside the row, while a folder of 300
        // characters makes the path too long for one line.
        const std::string name(140, 'n');
        const std::string purpose =
            "Temporary files that a package manager keeps between installs so that the next "
            "install of the same version needs no download; it fetches them again when needed.";
        const auto folder = w.h.tree / std::string(300, 'p');
        CleanupPlan plan;
        plan.candidates = {candidate(folder / name, 1000000, RiskLevel::low, true),
                           candidate(folder / "short", 1000, RiskLevel::low, true)};
        plan.candidates[0].purpose = purpose;
        w.state->setCleanupPlan(plan);
        auto* view = openCleanup(w);
        // The sheet is resized after opening and then settled, so the rows are laid out at that
        // width before they are painted.
        w.window->sheet()->resize(860, 580);
        w.h.settle();
        RowList* list = view->list();
        const QString painted = fernwick::test::paintedTexts(list, 0);
        // Spaces are removed before matching, so the check does not depend on how the pieces of
        // the wrapped name are joined in the recorded text.
        QVERIFY2(QString(painted).remove(QLatin1Char(' ')).contains(QString::fromStdString(name)),
                 qPrintable(painted));
        QVERIFY(fernwick::test::paintedTexts(list, 0).contains(QString::fromStdString(purpose)));
        // The path alone is cut to its line.
        QVERIFY(!fernwick::test::paintedTexts(list, 0).contains(QString::fromStdString(folder)));
        // Wrapping makes the first row taller than the second, whose short name and purpose fit in
        // one line each.
        QVERIFY(list->visualRect(list->model()->index(0, 0)).height() >
                list->visualRect(list->model()->index(1, 0)).height());
    }

    void rowsFooterAndTheConfirmationThatReturnCannotAccept() {
        ToolsHarness w(false);
        std::atomic<int> runs{0};
        // This service only counts calls, so the test can prove that neither Cancel nor Return
        // starts a run.
        w.h.services.executeCleanup = [&](const CleanupPlan&, bool, const CheckedTrashMover&) {
            ++runs;
            return CleanupExecutionResult{};
        };
        w.open();
        w.state->setCleanupPlan(threeCandidates(w.h.tree / "c"));
        auto* view = openCleanup(w);
        QVERIFY(view != nullptr);
        QCOMPARE(view->model()->rowCount(), 3);
        QStringList badges;
        for (int i = 0; i < 3; ++i) {
            // Text 1 of each row is the risk badge, and the badges follow the plan's order: low,
            // medium, high.
            badges << row(view->model(), i)[1];
        }
        QCOMPARE(badges,
                 (QStringList{"Safe to Clean", "Review Recommended", "Protected / User Data"}));
        // The whole row in drawing order is name, badge, path, purpose, size and category;
        // 1,000,000 bytes shows as "1 MB".
        QCOMPARE(row(view->model(), 0),
                 (QStringList{"low", "Safe to Clean",
                              QString::fromStdString((w.h.tree / "c/low").native()),
                              "Purpose of low", "1 MB", "Caches"}));
        // Only ticked rows count: low and medium give 2 items, and 1,500,000 bytes shows as "1.5
        // MB".
        QCOMPARE(view->countLabel()->text(), QStringLiteral("2 items"));
        QCOMPARE(view->sizeLabel()->text(), QStringLiteral("1.5 MB"));
        // No run has reported a result yet, so the reclaimed line stays hidden.
        QVERIFY(!view->reclaimedLabel()->isVisibleTo(view));
        QCOMPARE(view->runButton()->label(), QStringLiteral("Clean Safely to Trash"));

        click(view->runButton());
        ConfirmationDialog* dialog = w.confirmation();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Move Selected Files to Trash?"));
        // The destructive button repeats the footer's selected size of 1.5 MB.
        QCOMPARE(dialog->destructiveButton()->text(), QStringLiteral("Move 1.5 MB to Trash"));
        // Named after the question opened, its buttons keep every question's padding: at least
        // 14 points on each side of the label, as "Cancel" has.
        QTRY_VERIFY(dialog->isVisible());
        // The button width minus the text advance is both side paddings together, so 14 on each
        // side means at least 28.
        for (const QPushButton* button : {dialog->destructiveButton(), dialog->cancelButton()}) {
            QVERIFY(button->width() - button->fontMetrics().horizontalAdvance(button->text()) >=
                    28);
        }
        QCOMPARE(dialog->messageLabel()->text(),
                 QStringLiteral("Selected files will be safely moved to the Trash. You can undo or "
                                "restore items from the Trash at any time."));
        // Cancel must close the dialog; after settling, no visible confirmation remains.
        click(dialog->cancelButton());
        w.h.settle();
        QVERIFY(w.confirmation() == nullptr);
        click(view->runButton());
        // Return goes to the reopened dialog. It must close it without accepting, so runs stays 0
        // and the state never starts cleaning.
        QTest::keyClick(w.confirmation(), Qt::Key_Return);
        w.h.settle();
        QVERIFY(w.confirmation() == nullptr);
        QCOMPARE(runs.load(), 0);
        QVERIFY(!w.state->isCleaning());
    }

    void aDryRunRunsAtOnceAndShowsWhatItWouldReclaim() {
        ToolsHarness w(false);
        std::vector<bool> runs;
        // Each call records its dry-run flag, so the final comparison proves there was exactly one
        // call and that it was a dry run.
        w.h.services.executeCleanup = [&](const CleanupPlan& plan, bool isDryRun,
                                          const CheckedTrashMover&) {
            runs.push_back(isDryRun);
            CleanupExecutionResult result;
            // The reclaimed figure equals the plan's selected total, so the label must read
            // 1,500,000 bytes as "1.5 MB Reclaimed".
            result.reclaimedBytes = plan.totalSelectedSize();
            return result;
        };
        w.open();
        w.state->setCleanupPlan(threeCandidates(w.h.tree / "c"));
        auto* view = openCleanup(w);
        click(view->dryRunSwitch());
        QCOMPARE(view->runButton()->label(), QStringLiteral("Run Dry-Run Check"));
        click(view->runButton());
        // A dry run opens no confirmation; the click on the run button starts it at once.
        QVERIFY(w.confirmation() == nullptr);
        w.h.settle();
        QCOMPARE(runs, std::vector<bool>{true});
        QVERIFY(view->reclaimedLabel()->isVisibleTo(view));
        QCOMPARE(view->reclaimedLabel()->text(), QStringLiteral("1.5 MB Reclaimed"));
    }

    void ticksLiveInTheStateAndDecideTheButton() {
        ToolsHarness w(false);
        w.open();
        w.state->setCleanupPlan(threeCandidates(w.h.tree / "c"));
        auto* view = openCleanup(w);
        // Unticking rows 0 and 1 leaves nothing selected, and the run button must then stay
        // disabled in either mode.
        clickRow(view->list(), 0, CleanupReviewView::tick);
        clickRow(view->list(), 1, CleanupReviewView::tick);
        QCOMPARE(view->countLabel()->text(), QStringLiteral("0 items"));
        QVERIFY(!view->runButton()->isEnabled());
        click(view->dryRunSwitch());
        QVERIFY(!view->runButton()->isEnabled());
        click(view->dryRunSwitch());
        // Ticking only the high row gives 1 item of 2,000,000 bytes, shown as "2 MB".
        clickRow(view->list(), 2, CleanupReviewView::tick);
        QCOMPARE(view->countLabel()->text(), QStringLiteral("1 items"));
        QCOMPARE(view->sizeLabel()->text(), QStringLiteral("2 MB"));
        QVERIFY(view->runButton()->isEnabled());
        // Dry run is left on before Done. Reopening must reset it, while the ticks, which live in
        // the AppState plan, survive.
        click(view->dryRunSwitch());

        click(findButton(w.window->toolSheet(), QStringLiteral("Done")));
        w.h.settle();
        view = openCleanup(w);
        QCOMPARE(view->model()->data(view->model()->index(2), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QCOMPARE(view->model()->data(view->model()->index(0), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        QVERIFY(!view->dryRunSwitch()->isChecked());
        QCOMPARE(view->runButton()->label(), QStringLiteral("Clean Safely to Trash"));
    }

    void anEmptyPlanOffersAScanAndTheSheetStays() {
        ToolsHarness w(false);
        std::vector<std::filesystem::path> scanned;
        // The scan body records each root it is asked for and returns a node for that root, so no
        // disk scan runs.
        w.h.scanBody = [&](const std::filesystem::path& root, int, auto&&, auto&&) {
            scanned.push_back(root);
            return fernwick::test::makeNode(root, true);
        };
        w.open();
        auto* view = openCleanup(w);
        // No plan was set, so the view opens on its empty state.
        QVERIFY(view->showsEmptyState());
        // It names a place this program has.
        const auto labels = view->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
            return label->isVisibleTo(label->window()) &&
                   label->text() ==
                       QStringLiteral("Run a scan from the sidebar to discover disposable files.");
        }));
        QCOMPARE(view->countLabel()->text(), QStringLiteral("0 items"));
        // An empty plan totals zero bytes, which the footer spells "Zero KB".
        QCOMPARE(view->sizeLabel()->text(), QStringLiteral("Zero KB"));
        QVERIFY(!view->runButton()->isEnabled());
        click(findButton(view, QStringLiteral("Run Scan Now")));
        w.h.settle();
        // One scan of the harness tree's root must run, and afterwards the sheet stays open with
        // the same view object.
        QCOMPARE(scanned, std::vector<std::filesystem::path>{w.h.tree.root()});
        QVERIFY(w.window->toolSheet() != nullptr);
        QVERIFY(w.screen<CleanupReviewView>() == view);
    }

    void whileARunIsGoingTheButtonWaitsWithASpinner() {
        ToolsHarness w(false);
        Gate release;
        // The run blocks on the Gate until the test opens it, which keeps the run in progress
        // while the view is inspected.
        w.h.services.executeCleanup = [&](const CleanupPlan&, bool, const CheckedTrashMover&) {
            release.wait();
            return CleanupExecutionResult{};
        };
        w.open();
        w.state->setCleanupPlan(threeCandidates(w.h.tree / "c"));
        auto* view = openCleanup(w);
        // Dry run skips the confirmation, so a single click starts the blocked run.
        click(view->dryRunSwitch());
        click(view->runButton());
        QVERIFY(w.state->isCleaning());
        QVERIFY(view->runSpinner()->isVisibleTo(view));
        QVERIFY(!view->runButton()->isEnabled());
        // Opening the gate lets the run return; settling delivers its result, which hides the
        // spinner and enables the button again.
        release.open();
        w.h.settle();
        QVERIFY(!view->runSpinner()->isVisibleTo(view));
        QVERIFY(view->runButton()->isEnabled());
    }

    void aRealRunMovesTheFilesAndTheirRowsGo() {
        ToolsHarness w(false);
        // Three real files of 1000, 500 and 2000 bytes; the real CleanupEngine moves the ticked
        // ones into the harness trash.
        const auto low = w.h.tree.denseFile("c/low", 1000);
        const auto medium = w.h.tree.denseFile("c/medium", 500);
        w.h.tree.denseFile("c/high", 2000);
        auto engine = std::make_shared<CleanupEngine>(w.h.safety, w.h.trash, w.h.clock);
        w.h.services.executeCleanup = [engine](const CleanupPlan& plan, bool isDryRun,
                                               const CheckedTrashMover& mover) {
            return engine->executeCleanup(plan, isDryRun, mover);
        };
        // The plan made after a run lists what is still there.
        const auto folder = w.h.tree / "c";
        w.h.services.generateSmartCleanupPlan = [folder](const DiskNodePtr&) {
            CleanupPlan plan = threeCandidates(folder);
            // Existence is checked on each candidate's url, so after the first run only high,
            // still on disk, is listed again.
            std::erase_if(plan.candidates,
                          [](const auto& c) { return !std::filesystem::exists(c.url); });
            return plan;
        };
        w.open();
        // A scan tree is published so the state has a root to pass to generateSmartCleanupPlan
        // when it replans.
        w.h.publish(*w.state, fernwick::test::makeNode(folder, true));
        CleanupPlan plan = threeCandidates(folder);
        // Sizes are set to match the real files, so the run reclaims 1000 + 500 = 1500 bytes.
        plan.candidates[0].size = 1000;
        plan.candidates[1].size = 500;
        w.state->setCleanupPlan(plan);
        auto* view = openCleanup(w);
        click(view->runButton());
        click(w.confirmation()->destructiveButton());
        w.h.settle();
        QVERIFY(!std::filesystem::exists(low));
        QVERIFY(!std::filesystem::exists(medium));
        // Only the two ticked files reach the trash; the unticked high file stays and becomes the
        // only row.
        QCOMPARE(w.h.trash->itemCount(), std::int64_t{2});
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(row(view->model(), 0)[0], QStringLiteral("high"));
        // 1500 bytes is shown rounded as "2 KB".
        QCOMPARE(view->reclaimedLabel()->text(), QStringLiteral("2 KB Reclaimed"));

        // Moving the last one leaves the empty state with the reclaimed line.
        clickRow(view->list(), 0, CleanupReviewView::tick);
        // The replanned high candidate carries threeCandidates' size of 2,000,000 bytes, so the
        // line below reads "2 MB" even though the file on disk holds 2000.
        click(view->runButton());
        click(w.confirmation()->destructiveButton());
        w.h.settle();
        QVERIFY(view->showsEmptyState());
        QVERIFY(view->reclaimedLabel()->isVisibleTo(view));
        QCOMPARE(view->reclaimedLabel()->text(), QStringLiteral("2 MB Reclaimed"));
    }
};

// Creates the QApplication that the widgets and QTest need, and runs each private slot as a test.
QTEST_MAIN(CleanupReviewViewTest)
#include "CleanupReviewViewTest.moc"
