// The pieces every tool screen is built from: the confirmation, the painted controls, the
// virtualised row list and the painted card list.

#include "FernwickUI/Kit/Badge.h"
#include "FernwickUI/Kit/CheckBox.h"
#include "FernwickUI/Kit/Chip.h"
#include "FernwickUI/Kit/ConfirmationDialog.h"
#include "FernwickUI/Kit/PaintedCardList.h"
#include "FernwickUI/Kit/RowList.h"
#include "FernwickUI/Kit/SwitchToggle.h"
#include "FernwickUI/Kit/ToolPage.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <array>
#include <map>

using namespace fernwick;
using namespace fernwick::ui;

namespace {

// Rows of 30 px, each with a box (action 0) at its left and a button (action 1) at its right.
class NumberModel final : public IdRowModel {
public:
    // Display text for each row, indexed by row number in data().
    std::vector<QString> names;
    // Counts the times setIds ran the callback; the tests compare it with the number of show
    // calls.
    int rebuilds = 0;
    void show(std::vector<Uuid> ids, std::vector<QString> newNames) {
        // An empty list keeps the current names, so show(ids, {}) re-sends the same rows
        // unchanged.
        if (newNames.empty()) {
            newNames = names;
        }
        // The callback moves the names in and counts the rebuild. The test below expects it to run
        // for both the same ids and new ids.
        setIds(std::move(ids), [&] {
            names = std::move(newNames);
            ++rebuilds;
        });
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Only the display role has a value. The row must lie within names.
        if (role == Qt::DisplayRole) {
            return names[static_cast<std::size_t>(index.row())];
        }
        return {};
    }
};

class NumberDelegate final : public RowDelegate {
public:
    using RowDelegate::RowDelegate;
    // Two regions per row: the check box 4 px in from the left is action 0, and a 30×20 button is
    // action 1. On a row spanning x 0 to 300 at top 0, the button covers x 260 to 290 and y 5 to
    // 25.
    std::vector<RowHit> hits(const QRectF& row, const QModelIndex&) const override {
        return {{checkBoxRect(row, row.left() + 4), 0},
                {QRectF(row.right() - 40, row.top() + 5, 30, 20), 1}};
    }
    RowControl control(const QModelIndex& index, int action) const override {
        // Each control takes the row's text as its label; the second field is true only for the
        // box (action 0).
        return {index.data().toString(), action == 0};
    }

protected:
    // Nothing is painted per row, so the viewport shows only what RowList draws itself; the
    // separator test relies on this.
    void paintRow(QPainter&, const QRectF&, const QModelIndex&) const override {}
    int rowHeight(const QModelIndex&, double) const override { return 30; }
};

// Rows whose name wraps: 20 px a line, a letter 8 px wide. Counts how often each row is measured.
class WrapDelegate final : public RowDelegate {
public:
    using RowDelegate::RowDelegate;
    // Row number mapped to how often rowHeight measured it. The map is mutable because rowHeight
    // is const.
    mutable std::map<int, int> measured;
    std::vector<RowHit> hits(const QRectF&, const QModelIndex&) const override { return {}; }
    RowControl control(const QModelIndex&, int) const override { return {}; }
    bool wrapsTexts() const override { return true; }

protected:
    void paintRow(QPainter&, const QRectF&, const QModelIndex&) const override {}
    // Height is 20 px per line, with lines = ⌈letters × 8 / width⌉ and at least 1. The qsizetype
    // conversion truncates, which gives the ceiling for whole widths. For 60 letters (480 px), a
    // width from 240 to 479 gives 2 lines (40 px) and a width from 160 to 239 gives 3 lines (60
    // px).
    int rowHeight(const QModelIndex& index, double width) const override {
        ++measured[index.row()];
        const auto letters = index.data().toString().size();
        return 20 * static_cast<int>(std::max<qsizetype>(1, (letters * 8 + width - 1) / width));
    }
};

// Fresh random ids each call, so two calls give different id sets; the tests use this to force a
// reset.
std::vector<Uuid> ids(int count) {
    std::vector<Uuid> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(Uuid::random());
    }
    return result;
}

} // namespace

class ScreenKitTest : public QObject {
    Q_OBJECT

private slots:
    void confirmationNeverConfirmsFromTheKeyboardAndShowsPlainText() {
        QWidget parent;
        parent.show();
        // Each key press closes its dialog, and WA_DeleteOnClose then deletes it, so every round
        // asks with a new dialog.
        const auto ask = [&] {
            auto* dialog = new ConfirmationDialog(QStringLiteral("<b>Move</b>?"),
                                                  QStringLiteral("Tom & <i>Jerry</i>"),
                                                  QStringLiteral("Move A & B to Trash"), &parent);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            return dialog;
        };
        ConfirmationDialog* dialog = ask();
        // The title keeps its markup as typed and is shown as plain text, so nothing in it is
        // rendered as rich text.
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("<b>Move</b>?"));
        QCOMPARE(dialog->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->messageLabel()->textFormat(), Qt::PlainText);
        // "&" is doubled so it shows as typed instead of becoming a mnemonic.
        QCOMPARE(dialog->destructiveButton()->text(), QStringLiteral("Move A && B to Trash"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        // With Cancel as the default and the destructive button not auto-default, Return and Enter
        // can only cancel.
        QVERIFY(dialog->cancelButton()->isDefault());
        QVERIFY(!dialog->destructiveButton()->isDefault());
        QVERIFY(!dialog->destructiveButton()->autoDefault());
        // Neither label touches its button's frame.
        for (QPushButton* button : {dialog->destructiveButton(), dialog->cancelButton()}) {
            // Each button must leave at least 14 px on each side of its label.
            QVERIFY(button->width() >=
                    button->fontMetrics().horizontalAdvance(button->text()) + 2 * 14);
        }

        // Return, Enter and Escape must each reject once and never accept.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
            dialog = ask();
            QSignalSpy accepted(dialog, &QDialog::accepted);
            QSignalSpy rejected(dialog, &QDialog::rejected);
            QTest::keyClick(dialog, static_cast<Qt::Key>(key));
            QCOMPARE(accepted.count(), 0);
            QCOMPARE(rejected.count(), 1);
        }
        dialog = ask();
        QSignalSpy accepted(dialog, &QDialog::accepted);
        // Only a mouse click on the destructive button accepts.
        QTest::mouseClick(dialog->destructiveButton(), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
    }

    void controlsToggleOnClickButChipsFollowTheirOwner() {
        CheckBox box(QStringLiteral("Select cache"));
        SwitchToggle toggle(QStringLiteral("Dry Run Simulation"));
        QSignalSpy boxToggled(&box, &QAbstractButton::toggled);
        // One click checks a box and a switch, and toggled fires once for it; a second click on
        // the switch turns it off.
        QTest::mouseClick(&box, Qt::LeftButton);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(box.isChecked());
        QVERIFY(toggle.isChecked());
        QCOMPARE(boxToggled.count(), 1);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QVERIFY(!toggle.isChecked());

        Chip chip(QStringLiteral("> 1 GB"));
        QSignalSpy clicked(&chip, &QAbstractButton::clicked);
        // A chip reports the click but does not select itself. Its owner selects it with
        // setSelected, which makes the font bold and gives it the selected background.
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!chip.isSelected());
        QCOMPARE(chip.look().font.bold(), false);
        chip.setSelected(true);
        QCOMPARE(chip.look().font.bold(), true);
        QCOMPARE(chip.look().background, Chip::selectedLook().background);

        // A badge measures its text as typed: markup is not interpreted away.
        const BadgeLook look{uiFont(9, QFont::Bold), Qt::green};
        Badge plain(QStringLiteral("b"), look);
        Badge markup(QStringLiteral("<b>b</b>"), look);
        // "<b>b</b>" is eight characters against one, so its measured width is clearly larger.
        QVERIFY(markup.sizeHint().width() > plain.sizeHint().width() + 10);
        QCOMPARE(markup.text(), QStringLiteral("<b>b</b>"));
    }

    // Tab reaches a box and a switch, which show the focus ring then, and Space toggles them.
    void boxesAndSwitchesAnswerTheKeyboard() {
        QWidget window;
        // The chip comes first so that Tab from it lands on the box, and Tab from the box lands on
        // the switch.
        const std::array<QAbstractButton*, 3> controls{
            new Chip(QStringLiteral("First"), &window),
            new CheckBox(QStringLiteral("Select cache"), &window),
            new SwitchToggle(QStringLiteral("Dry Run Simulation"), &window)};
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        for (std::size_t i = 1; i < controls.size(); ++i) {
            // Taken before focus arrives, so that a later grab which differs shows the focus ring
            // was drawn.
            const QImage plain = controls[i]->grab().toImage();
            controls[i - 1]->setFocus(Qt::TabFocusReason);
            QTest::keyClick(controls[i - 1], Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), controls[i]);
            QVERIFY(controls[i]->grab().toImage() != plain);
            QTest::keyClick(controls[i], Qt::Key_Space);
            QVERIFY(controls[i]->isChecked());
        }
    }

    // 100 rows of 30 px make 3000 px of content; scrolling to 600 puts row 20 at the top.
    void rowListRepaintsInPlaceForTheSameIdsAndTakesClicksOnlyInRegions() {
        NumberModel model;
        NumberDelegate delegate;
        RowList list(QStringLiteral("Numbers"), &model, &delegate, true);
        list.resize(300, 200);
        const auto first = ids(100);
        std::vector<QString> names;
        for (int i = 0; i < 100; ++i) {
            names.push_back(QString::number(i));
        }
        model.show(first, names);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.verticalScrollBar()->setValue(600);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Showing the same ids again must not reset: one dataChanged, a second rebuild, and the
        // scroll position kept at 600.
        model.show(first, {});
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.rebuilds, 2);
        QCOMPARE(list.verticalScrollBar()->value(), 600);
        QCOMPARE(model.rowOf(first[42]), 42);
        QCOMPARE(model.rowOf(Uuid::random()), -1);

        QSignalSpy triggered(&delegate, &RowDelegate::triggered);
        // Row 25 starts at y 750, about 150 px into the view after the 600-px scroll, so its
        // regions can be clicked.
        const int row = model.rowOf(first[25]);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          list.actionRect(row, 1).center());
        QCOMPARE(triggered.count(), 1);
        // Each triggered signal carries the row's index and then the action number.
        QCOMPARE(triggered[0][0].toModelIndex().row(), 25);
        QCOMPARE(triggered[0][1].toInt(), 1);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          list.actionRect(row, 0).center());
        QCOMPARE(triggered.count(), 2);
        QCOMPARE(triggered[1][1].toInt(), 0);
        // Outside every region, and a press in one region released in another: nothing.
        const QRect rowRect = list.visualRect(model.index(row));
        // The row's centre, x 150, lies between the box and the button, so it hits no region.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rowRect.center());
        // A press in the box released on the button must trigger neither.
        QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                          list.actionRect(row, 0).center());
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                            list.actionRect(row, 1).center());
        QCOMPARE(triggered.count(), 2);

        // Other ids: a reset and a rebuild.
        model.show(ids(3), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // New ids: one reset, a third rebuild, and the new rows and names.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rebuilds, 3);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(), QStringLiteral("c"));
    }

    // A list of wrapping rows made for rows already there measures each row once, at the width
    // it is shown at, though its scroll bar comes with the first layout; a row whose name
    // changes in place, and every row at a new width, is measured again at the next layout.
    void rowListMeasuresWrappingRowsOnceUntilTheyOrTheWidthChange() {
        NumberModel model;
        // The model is filled before the list exists, so the list is built for rows already there.
        const auto shown = ids(40);
        std::vector<QString> names(40, QStringLiteral("short"));
        model.show(shown, names);
        WrapDelegate delegate;
        RowList list(QStringLiteral("Numbers"), &model, &delegate, false);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // 40 rows of 20 px make 800 px, more than 200, so the scroll bar appears and narrows the
        // width during the first layout.
        QVERIFY(list.verticalScrollBar()->isVisible());
        // Even so, each of the 40 rows is measured exactly once.
        QCOMPARE(delegate.measured.size(), std::size_t{40});
        for (const auto& entry : delegate.measured) {
            QCOMPARE(entry.second, 1);
        }
        QCOMPARE(list.visualRect(model.index(3)).height(), 20);

        // 60 letters make 480 px, so at the 300-px list's viewport width the row takes two lines
        // (40 px).
        names[3] = QString(60, QLatin1Char('w'));
        model.show(shown, names);
        // Forces the next layout at once, so the changed row is measured again before the check.
        list.doItemsLayout();
        QCOMPARE(list.visualRect(model.index(3)).height(), 40);

        list.resize(200, 200);
        // At 200 px the viewport is narrower than 240, so the row takes three lines (60 px). QTRY
        // waits for the relayout the resize schedules.
        QTRY_COMPARE(list.visualRect(model.index(3)).height(), 60);
    }

    void rowListDrawsEverySeparatorAndThePageColourBelowTheRows() {
        NumberModel model;
        NumberDelegate delegate;
        RowList list(QStringLiteral("Numbers"), &model, &delegate, true);
        list.resize(300, 200);
        model.show(ids(3), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QImage image = list.viewport()->grab().toImage();
        const QColor page = FernwickTheme::appBackground();
        const QColor border = FernwickTheme::panelBorder();
        // Blends a border channel over the page by the border's alpha. For example, 255 at alpha
        // 0.5 over 30 gives 142.5, which rounds to 143.
        const auto over = [&](int channel, int base) {
            return qRound(channel * border.alphaF() + base * (1 - border.alphaF()));
        };
        const QColor separator(over(border.red(), page.red()), over(border.green(), page.green()),
                               over(border.blue(), page.blue()));
        // Rows of 30 px: the last line of each is its separator, also between two rows (one
        // unit of rounding either way in the blend).
        for (const int y : {29, 59, 89}) {
            // Rows are 30 px, so y 29, 59 and 89 are the last lines of rows 0, 1 and 2, where
            // their separators lie.
            const QColor drawn = image.pixelColor(150, y);
            QVERIFY2(std::abs(drawn.red() - separator.red()) <= 1 &&
                         std::abs(drawn.green() - separator.green()) <= 1 &&
                         std::abs(drawn.blue() - separator.blue()) <= 1,
                     qPrintable(drawn.name()));
        }
        // y 0, 30 and 58 lie inside rows; 90 is just below the third separator; 150 and 199 are
        // below all three rows. Each must be the plain page colour, since the rows paint nothing.
        for (const int y : {0, 30, 58, 90, 150, 199}) {
            QCOMPARE(image.pixelColor(150, y).rgb(), page.rgb());
        }
    }

    void emptyStateShowsEveryLineOfItsWrappedMessage() {
        const QString text = QStringLiteral(
            "Run a disk scan and click 'Scan Duplicates' to discover identical files across "
            "your folders.");
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        const EmptyState empty = makeEmptyState({"doc.on.doc", 48, Qt::white, QStringLiteral("T"),
                                                 uiFont(13), text, 350, QStringLiteral("B"), 12},
                                                &page);
        layout->addWidget(empty.widget);
        page.resize(960, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QLabel* message = nullptr;
        for (auto* label : empty.widget->findChildren<QLabel*>()) {
            if (label->text() == text) {
                message = label;
            }
        }
        QVERIFY(message != nullptr);
        // The message must keep to the 350-px width given in the settings and be tall enough for
        // all its lines. The heightForWidth check proves it really wraps to more than one line.
        QVERIFY(message->width() <= 350);
        QVERIFY(message->height() >= message->heightForWidth(message->width()));
        QVERIFY(message->heightForWidth(message->width()) > message->fontMetrics().height());
        const int centre = message->mapTo(&page, message->rect().center()).x();
        // The message must be centred within 2 px of the page middle, x 480.
        QVERIFY(std::abs(centre - page.width() / 2) <= 2);
    }

    void cardListPaintsOnlyTheCardsInView() {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        int painted = 0;
        auto* cards = new PaintedCardList(
            QStringLiteral("Numbers"), 40, 8, 10, 6,
            [&](QPainter&, const QRectF&, int) { ++painted; },
            [](int row) { return QStringList{QString::number(row)}; });
        layout->addWidget(cards);
        area.setWidget(column);
        cards->setRowCount(1000);
        // 1000 cards of 40 px with 999 gaps of 8 px make 47992 px.
        QCOMPARE(cards->heightForWidth(500), 1000 * 40 + 999 * 8);
        area.resize(500, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QTRY_VERIFY(cards->lastPaintedCount() > 0);
        // A 300-px view holds about six 48-px steps, so at most eight cards, some only partly
        // seen, are painted in one pass. The painted counter stays under 40 across every repaint.
        QVERIFY(cards->lastPaintedCount() <= 8);
        QVERIFY(painted < 40);
        QCOMPARE(cards->rowTexts(999), QStringList{QStringLiteral("999")});
        cards->setRowCount(0);
        // With no rows the height is 0, with no gap counted.
        QCOMPARE(cards->heightForWidth(500), 0);
    }

    void pageShowsOneContentAndHidesTheFooterUntilAsked() {
        ToolPage page(QStringLiteral("<i>T</i>"), QStringLiteral("S"));
        auto* list = new QWidget;
        auto* empty = new QWidget;
        page.addContent(list);
        page.addContent(empty);
        page.show();
        // The first content added is shown first; showContent switches to another.
        QCOMPARE(page.currentContent(), list);
        page.showContent(empty);
        QCOMPARE(page.currentContent(), empty);
        QCOMPARE(page.titleLabel()->textFormat(), Qt::PlainText);
        QVERIFY(page.footer()->parentWidget() != nullptr);
        // The footer sits in a parent that stays hidden until setFooterVisible(true).
        QVERIFY(!page.footer()->parentWidget()->isVisible());
        page.setFooterVisible(true);
        QVERIFY(page.footer()->parentWidget()->isVisible());
    }
};

// Creates the QApplication the widgets need and runs each private slot as a test; the .moc include
// is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(ScreenKitTest)
#include "ScreenKitTest.moc"
