/*
 * Tests the settings page's list of user-protected paths, its access badge and its diagnostic
 * export. The page's two file choosers are replaced by ToolSeams lambdas that return whatever the
 * test sets. Page builds an AppState from the Harness and a SettingsView over it. Its helpers find
 * buttons by label, read rows from the ElidedLabel texts, and read the stored list back from the
 * harness preferences under SafetyEngine's key. Most checks compare what the page shows with what
 * was stored, so a change must keep the two in step.
 */
#include "FernwickUI/Tools/SettingsView.h"
#include "FernwickCore/Platform/AtomicFile.h"
#include "FernwickUI/Kit/Badge.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/Tools/ProcessFacts.h"
#include "FernwickUI/Tools/ToolSeams.h"
#include "tests/UI/State/AppStateHarness.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <set>

using fernwick::test::Harness;
using namespace fernwick;
using namespace fernwick::ui;
namespace fs = std::filesystem;

namespace {

// showsEmptyText compares whole label texts, so this must match the page's empty-state text
// exactly.
constexpr const char* kEmptyText =
    "No custom protected paths added yet. System directories and sensitive personal folders "
    "(~/.ssh, ~/Documents, keyrings) are protected by default.";

/// A settings page over the harness's state, with choosers that answer what the test says.
struct Page {
    Harness& h;
    std::unique_ptr<AppState> state;
    // When left empty, the item chooser returns nothing, as a cancelled dialog would.
    std::optional<fs::path> chosenItem;
    std::optional<fs::path> chosenReport;
    // The file name the view suggests to the report chooser, kept so a test can check it.
    QString presetName;
    int chooserRuns = 0;
    std::unique_ptr<SettingsView> view;

    // The chooser lambdas capture this, so a Page must stay where it is while its view lives.
    explicit Page(Harness& harness) : h(harness), state(harness.make()) {
        ToolSeams seams;
        seams.chooseProtectedItem = [this](QWidget*) {
            ++chooserRuns;
            return chosenItem;
        };
        seams.chooseReportLocation = [this](QWidget*, const QString& preset) {
            presetName = preset;
            return chosenReport;
        };
        view = std::make_unique<SettingsView>(*state, seams);
        // The view is shown and settled so its children exist and are laid out before any test
        // queries them.
        view->resize(900, 900);
        view->show();
        h.settle();
    }

    StyledButton* button(const QString& label) const {
        // Returns the first StyledButton whose label matches, or null when there is none.
        for (auto* b : view->findChildren<StyledButton*>()) {
            if (b->label() == label) {
                return b;
            }
        }
        return nullptr;
    }
    void click(const QString& label) {
        StyledButton* b = button(label);
        // On failure QVERIFY2 returns from this helper only: the click is skipped, and the calling
        // test goes on with the failure recorded.
        QVERIFY2(b != nullptr, qPrintable(label));
        QTest::mouseClick(b, Qt::LeftButton);
        h.settle();
    }
    /// The path texts of the rows, top to bottom.
    QStringList rows() const {
        QStringList texts;
        for (auto* label : view->findChildren<ElidedLabel*>()) {
            texts.push_back(label->text());
        }
        return texts;
    }
    bool showsEmptyText() const {
        for (auto* label : view->findChildren<QLabel*>()) {
            if (label->text() == QString::fromUtf8(kEmptyText)) {
                return true;
            }
        }
        return false;
    }
    void remove(const QString& path) {
        // All remove buttons share one object name. They are told apart by accessible name,
        // "Remove " followed by the path exactly as shown.
        for (auto* b : view->findChildren<StyledButton*>(QStringLiteral("removeProtectedPath"))) {
            if (b->accessibleName() == "Remove " + path) {
                QTest::mouseClick(b, Qt::LeftButton);
                h.settle();
                return;
            }
        }
        QFAIL(qPrintable("no row for " + path));
    }
    std::set<std::string> stored() const {
        // A missing key and an empty stored list both give an empty set.
        const auto array = h.preferences->stringArray(SafetyEngine::kUserProtectedPathsKey);
        return array ? std::set<std::string>(array->begin(), array->end())
                     : std::set<std::string>{};
    }
    std::set<std::string> shown() const {
        std::set<std::string> out;
        for (const auto& row : rows()) {
            out.insert(row.toStdString());
        }
        return out;
    }
    // Reads the first Badge child, so the page must hold one.
    QString badge() const { return view->findChild<Badge*>()->text(); }
};

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT

private slots:
    // Zeta is listed before alpha because byte order puts 'Z' (0x5A) before 'a' (0x61).
    void pathsAreListedInByteOrderWithoutDuplicatesAndRemovedPerRow() {
        Harness h;
        Page page(h);
        QVERIFY(page.showsEmptyText());
        const fs::path alpha = h.tree.folder("t/alpha");
        const fs::path zeta = h.tree.folder("t/Zeta");
        page.chosenItem = alpha;
        page.click(QStringLiteral("Add Folder / File"));
        QVERIFY(!page.showsEmptyText());
        page.chosenItem = zeta;
        page.click(QStringLiteral("Add Folder / File"));
        QCOMPARE(page.rows(), (QStringList{QString::fromStdString(zeta.string()),
                                           QString::fromStdString(alpha.string())}));
        QCOMPARE(page.stored(), page.shown());
        // Alpha with a trailing slash is the same path, so there are still two rows and the stored
        // set does not change.
        page.chosenItem = alpha.string() + "/";
        page.click(QStringLiteral("Add Folder / File"));
        QCOMPARE(page.rows().size(), 2);
        QCOMPARE(page.stored(), page.shown());

        page.remove(QString::fromStdString(zeta.string()));
        QCOMPARE(page.rows(), QStringList{QString::fromStdString(alpha.string())});
        QCOMPARE(page.stored(), page.shown());
        page.remove(QString::fromStdString(alpha.string()));
        QVERIFY(page.rows().isEmpty());
        QVERIFY(page.showsEmptyText());
        // After the last removal nothing is left in the stored list.
        QCOMPARE(page.stored(), std::set<std::string>{});
    }

    void aStoredEntryOutOfStandardFormIsShownAndRemovedAsItStands() {
        Harness h;
        // The key is written before a new SafetyEngine is built so the engine loads "/x/A/".
        // Storing the engine in services makes the Page's state use it.
        QVERIFY(h.preferences->setStringArray(SafetyEngine::kUserProtectedPathsKey, {"/x/A/"}));
        h.safety = std::make_shared<SafetyEngine>(h.env, h.preferences);
        h.services.safety = h.safety;
        Page page(h);
        // The entry keeps its trailing slash both in the row and in the remove button's name.
        QCOMPARE(page.rows(), QStringList{QStringLiteral("/x/A/")});
        page.remove(QStringLiteral("/x/A/"));
        QVERIFY(page.showsEmptyText());
        QCOMPARE(page.stored(), std::set<std::string>{});
    }

    void cancelledChoosersChangeAndShowNothing() {
        Harness h;
        Page page(h);
        // Both choosers return empty optionals: the add must write nothing, and the export must
        // raise no alert.
        page.click(QStringLiteral("Add Folder / File"));
        QCOMPARE(page.chooserRuns, 1);
        // An add would have written the (whole) list.
        QVERIFY(!h.preferences->stringArray(SafetyEngine::kUserProtectedPathsKey).has_value());
        page.click(QStringLiteral("Export Diagnostic Logs"));
        // The report chooser still receives the suggested file name, even though the test answers
        // it with no location.
        QCOMPARE(page.presetName, QStringLiteral("Fernwick_Diagnostic_Report.txt"));
        QVERIFY(!page.state->userAlert().has_value());
        QVERIFY(page.showsEmptyText());
    }

    void theAccessBadgeChangesOnlyOnRefresh() {
        Harness h;
        h.fullDiskAccess = false;
        Page page(h);
        QCOMPARE(page.badge(), QStringLiteral("STANDARD ACCESS"));
        h.fullDiskAccess = true;
        // Opening the system settings must not read the access status again, so the badge keeps
        // its old text.
        page.click(QStringLiteral("Open Privacy & Security Settings"));
        QCOMPARE(page.badge(), QStringLiteral("STANDARD ACCESS"));
        page.click(QStringLiteral("Refresh Status"));
        QCOMPARE(page.badge(), QStringLiteral("FULL DISK ACCESS"));
    }

    void theExportWritesThreeLinesWithTheSystemNameAndTheUtcDate() {
        Harness h;
        Page page(h);
        page.chosenReport = h.tree.root() / "r.txt";
        page.click(QStringLiteral("Export Diagnostic Logs"));
        const auto written = readWholeFile(*page.chosenReport);
        QVERIFY(written.ok());
        const QString text = QString::fromStdString(*written);
        // Pins exactly three lines, each ending in a newline, with the date in UTC shown as +0000.
        static const QRegularExpression shape(
            QStringLiteral("^Fernwick Diagnostics\\nOS: [^\\n]*\\nDate: \\d{4}-\\d\\d-\\d\\d "
                           "\\d\\d:\\d\\d:\\d\\d \\+0000\\n$"));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
        // The OS line must carry the same text that ProcessFacts reports.
        QCOMPARE(text.split(QLatin1Char('\n')).at(1),
                 QStringLiteral("OS: ") +
                     QString::fromStdString(ProcessFacts::operatingSystemVersion()));
        QVERIFY(!page.state->userAlert().has_value());
    }

    // The save dialog for the report offers the file name in the home folder, not in the
    // working directory the program was started from.
    void theReportSaveDialogOffersTheNameInTheHomeFolder() {
        Harness h;
        // With the working directory set to /, a name offered relative to it would not resolve to
        // the home folder, so the last check tells the two apart.
        QVERIFY(QDir::setCurrent(QStringLiteral("/")));
        QStringList offered;
        QTimer poll;
        // The modal dialog blocks the call below. A 10 ms timer finds it from inside that wait,
        // reads the offered selection and rejects it.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                offered = dialog->selectedFiles();
                dialog->reject();
            }
        });
        poll.start(10);
        const QString name = QStringLiteral("Fernwick_Diagnostic_Report.txt");
        // These seams open a real QFileDialog; rejecting it makes chooseReportLocation return an
        // empty optional.
        QVERIFY(!withDefaultDialogs({}).chooseReportLocation(nullptr, name));
        QCOMPARE(offered.size(), 1);
        QCOMPARE(QFileInfo(offered.front()).fileName(), name);
        QCOMPARE(QFileInfo(offered.front()).absolutePath(), QDir::homePath());
    }
};

// Creates the QApplication that QFileDialog and the widgets need, and runs each private slot as a
// test.
QTEST_MAIN(SettingsViewTest)
#include "SettingsViewTest.moc"
