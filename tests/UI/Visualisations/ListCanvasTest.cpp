/*
 * Tests a list widget with one row per child of its root folder, each row carrying a reveal button
 * that emits revealRequested with that row's node as its first argument. One test puts it in a
 * resizable scroll area and checks that its height comes from heightForWidth, so the last row can
 * be scrolled into view and clicked, at both a modest and a very large row count. Another checks
 * that a long name wraps and grows only its own row. The third drives keyboard focus through the
 * reveal buttons and reads the focused row back through the accessibility interface.
 */
#include "FernwickUI/Visualisations/ListCanvas.h"
#include "tests/Support/TreeBuilder.h"
#include "tests/UI/Tools/ToolsHarness.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::TextRecorder;

class ListCanvasTest : public QObject {
    Q_OBJECT
private slots:
    // A folder with more rows than fit scrolls to its last row, which can then be clicked.
    void scrollsToTheLastRowAndRevealsIt() {
        // Each count must overflow the 700-high viewport, as the scroll-bar check below requires;
        // 10000 rows checks that the layout and the hit test still hold at scale.
        for (const int count : {45, 10000}) {
            QScrollArea area;
            area.setWidgetResizable(true);
            // With no horizontal scrolling the list's width follows the viewport, so there is one
            // width whose heightForWidth the list's height must match.
            area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* list = new ListCanvas;
            area.setWidget(list);
            area.resize(1050, 700);
            // Child i gets 1000 + i bytes, e.g. 1044 for the last child when there are 45.
            const auto root = test::makeFolderOfFiles("/r", count, [](int i) { return 1000 + i; });
            list->setRoot(root);
            area.show();
            QVERIFY(QTest::qWaitForWindowExposed(&area));
            // Lets the scroll area apply its layout, which sizes the list, before any geometry is
            // read.
            QCoreApplication::processEvents();
            const int last = count - 1;
            QVERIFY(area.verticalScrollBar()->maximum() > 0);
            QCOMPARE(list->height(), list->heightForWidth(list->width()));
            // Zero margins scroll just far enough to bring the last row's bottom into view; x
            // stays 0 because nothing scrolls sideways.
            area.ensureVisible(0, static_cast<int>(list->rowRect(last).bottom()), 0, 0);
            // The scroll must be applied before mapTo, or the mapped point would use the old
            // offset.
            QCoreApplication::processEvents();
            const QPoint reveal = list->revealRect(last).center().toPoint();
            const QPoint inViewport = list->mapTo(area.viewport(), reveal);
            // QTest::mouseClick delivers straight to the list whatever is scrolled into view, so
            // this check is what shows a user could reach the button.
            QVERIFY(area.viewport()->rect().contains(inViewport));
            QSignalSpy revealed(list, &ListCanvas::revealRequested);
            QTest::mouseClick(list, Qt::LeftButton, {}, reveal);
            QCOMPARE(revealed.size(), 1);
            // Rows follow child order here, so the last row's button reveals the folder's last
            // child.
            QCOMPARE(revealed.at(0).at(0).value<DiskNodePtr>(), root->children.back());
        }
    }

    // A long name wraps whole and its row grows; the other rows keep their height, and the
    // rows below move down by what it grew.
    void aLongNameWrapsAndItsRowGrows() {
        QScrollArea area;
        area.setWidgetResizable(true);
        auto* list = new ListCanvas;
        area.setWidget(list);
        // At 500 pixels wide the long name cannot fit on one line, so its row must wrap.
        area.resize(500, 400);
        const std::string name = "Holiday recording from the summer trip to the northern coast, "
                                 "uncut, with every evening by the water.mov";
        // Rows appear in child order, so row 1 is the long name, with a short name on either side
        // to compare against.
        const auto root =
            test::makeNode(std::filesystem::path("/r"), true, 0, StorageCategory::other,
                           {test::fileNode("/r/a.bin", 1000), test::fileNode("/r/" + name, 5000),
                            test::fileNode("/r/b.bin", 1000)});
        list->setRoot(root);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCoreApplication::processEvents();
        // Row 1 grew while row 2 kept row 0's height, and row 2 starts right after row 1's bottom,
        // so the growth pushes it down by exactly that amount.
        QVERIFY(list->rowRect(1).height() > list->rowRect(0).height());
        QCOMPARE(list->rowRect(2).height(), list->rowRect(0).height());
        QCOMPARE(list->rowRect(2).top(), list->rowRect(1).bottom() + 1);
        // The name has to be found whole in the recorded text, so wrapping drops and elides none
        // of it.
        TextRecorder recorder(list->size());
        list->render(&recorder);
        QVERIFY2(recorder.joined().contains(QString::fromStdString(name)),
                 qPrintable(recorder.joined()));
    }

    // Tab reaches each row's reveal button in turn, Shift+Tab comes back, and Space presses the
    // focused one; the focused button is scrolled into view, and a reader finds its row focused.
    void tabWalksThroughTheRevealButtons() {
        QWidget window;
        // A focusable sibling ahead of the scroll area, so a Tab from it enters the list the way a
        // user's would.
        auto* before = new QWidget(&window);
        before->setFocusPolicy(Qt::TabFocus);
        auto* area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        // Click-only focus keeps the scroll area out of the tab chain, so Tab from the sibling
        // lands on the list itself.
        area->setFocusPolicy(Qt::ClickFocus);
        auto* list = new ListCanvas;
        area->setWidget(list);
        // 200 pixels high shows only a few of the 40 rows, so focusing row 30 has to scroll.
        area->setGeometry(0, 10, 600, 200);
        const auto root = test::makeFolderOfFiles("/r", 40, [](int i) { return 1000 + i; });
        list->setRoot(root);
        window.resize(600, 220);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        // Entering the list by Tab focuses the first row's button.
        QCOMPARE(list->focusedRow(), 0);
        QSignalSpy revealed(list, &ListCanvas::revealRequested);
        // Tab moves between rows inside the list and does not leave it: 30 presses from row 0
        // reach row 30.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(list, Qt::Key_Tab);
        }
        QCOMPARE(list->focusedRow(), 30);
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
        // The accessible interface has one child per row, 40 here.
        QCOMPARE(rows->childCount(), 40);
        QVERIFY(rows->focusChild() != nullptr);
        QCOMPARE(rows->focusChild()->text(QAccessible::Name),
                 QString::fromStdString(root->children[30]->name()));
        QVERIFY(rows->focusChild()->state().focused);
        QVERIFY(!rows->child(29)->state().focused);
        // The focused button's centre, mapped into the viewport, must lie inside it, so moving
        // focus scrolled it into view.
        const QPoint shown = list->mapTo(area->viewport(), list->revealRect(30).center().toPoint());
        QVERIFY(area->viewport()->rect().contains(shown));
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Backtab);
        QTest::keyClick(list, Qt::Key_Space);
        // Space on row 30, Shift+Tab back to row 29, then Space again: two reveals, in that order.
        QCOMPARE(revealed.size(), 2);
        QCOMPARE(revealed.at(0).at(0).value<DiskNodePtr>(), root->children[30]);
        QCOMPARE(revealed.at(1).at(0).value<DiskNodePtr>(), root->children[29]);
    }
};

QTEST_MAIN(ListCanvasTest)
#include "ListCanvasTest.moc"
