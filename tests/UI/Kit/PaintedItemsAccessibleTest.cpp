// The items the maps and the list draw, as assistive technology reads them: in every mode of the
// result canvas, one accessible child per drawn item, named as the item, its size and kind as
// its description, placed where it is drawn, selected as the application's selection, and
// hot-tracked under the pointer. (The events that announce those changes reach a reader only
// through a platform bridge, which the offscreen platform has not: tools/accessible-tree checks
// them over AT-SPI.)

#include "FernwickUI/MainWindow/ResultCanvas.h"
#include "FernwickUI/Visualisations/KelvaneNestedTileView.h"
#include "FernwickUI/Visualisations/ListCanvas.h"
#include "FernwickUI/Visualisations/TreemapCanvas.h"
#include "FernwickUI/Visualisations/VisualisationView.h"
#include "tests/UI/MainWindow/MainWindowHarness.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QtTest>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::WindowHarness;

namespace {

// The widget that draws the items of `mode`.
QWidget* mapOf(ResultCanvas* canvas, StorageVisualMode mode) {
    switch (mode) {
    case StorageVisualMode::treemap:
        return canvas->treemapCanvas()->tileView();
    case StorageVisualMode::list:
        return canvas->listCanvas();
    default:
        return canvas->visualisation(mode);
    }
}

// The accessible child of `map` named `name`; null when there is none.
QAccessibleInterface* itemNamed(QWidget* map, const QString& name) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(map);
    for (int i = 0; face != nullptr && i < face->childCount(); ++i) {
        QAccessibleInterface* item = face->child(i);
        if (item != nullptr && item->text(QAccessible::Name) == name) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

class PaintedItemsAccessibleTest : public QObject {
    Q_OBJECT
private slots:
    // The scanned folders and files are there by name in every mode; a folder and a file are
    // told apart by their description, which also gives the size; each lies where it is drawn.
    void everyModeNamesTheItemsItDraws() {
        WindowHarness w;
        w.open();
        QVERIFY(w.scanFixture());
        ResultCanvas* canvas = w.window->resultCanvas();
        const QStringList children{"Alpha", "Beta", "gamma.bin", "<b>x<b> & y"};
        for (StorageVisualMode mode : allStorageVisualModes()) {
            const QByteArray label(rawValue(mode).data(),
                                   static_cast<qsizetype>(rawValue(mode).size()));
            w.state->setStorageVisualMode(mode);
            QWidget* map = mapOf(canvas, mode);
            for (const QString& name : children) {
                QTRY_VERIFY2(itemNamed(map, name) != nullptr,
                             qPrintable(QString::fromLatin1(label) + ": " + name));
            }
            QCOMPARE(QAccessible::queryAccessibleInterface(map)->role(), QAccessible::List);
            QAccessibleInterface* alpha = itemNamed(map, "Alpha");
            QAccessibleInterface* gamma = itemNamed(map, "gamma.bin");
            QCOMPARE(alpha->role(), QAccessible::ListItem);
            QCOMPARE(alpha->text(QAccessible::Description),
                     QString::fromStdString(w.child("Alpha")->formattedSize()) + ", folder");
            QCOMPARE(gamma->text(QAccessible::Description),
                     QString::fromStdString(w.child("gamma.bin")->formattedSize()) + ", file");
            const QRect mapOnScreen(map->mapToGlobal(QPoint(0, 0)), map->size());
            QVERIFY2(mapOnScreen.contains(alpha->rect().center()), label.constData());
            QVERIFY(!alpha->rect().isEmpty());
            // The item at a file's middle is the file (once the picture of the newest folder
            // came); a folder's middle may hold its own items.
            QTRY_VERIFY2(
                [&] {
                    QAccessibleInterface* shown = itemNamed(map, "gamma.bin");
                    const QPoint middle = shown->rect().center();
                    return QAccessible::queryAccessibleInterface(map)->childAt(middle.x(),
                                                                               middle.y()) == shown;
                }(),
                label.constData());
        }
    }

    // The item of the selected node is selected (and focused while the map has the keys); the
    // item under the pointer is hot-tracked.
    void selectionFocusAndHoverAreItemStates() {
        WindowHarness w;
        w.open();
        QVERIFY(w.scanFixture());
        ResultCanvas* canvas = w.window->resultCanvas();
        w.state->setStorageVisualMode(StorageVisualMode::folders);
        QWidget* map = mapOf(canvas, StorageVisualMode::folders);
        QTRY_VERIFY(itemNamed(map, "Beta") != nullptr);
        w.state->setSelectedNodeForInspection(w.child("Beta"));
        QTRY_VERIFY(itemNamed(map, "Beta")->state().selected);
        QVERIFY(!itemNamed(map, "Alpha")->state().selected);
        QVERIFY(!itemNamed(map, "Beta")->state().focused);
        map->setFocus();
        QVERIFY(itemNamed(map, "Beta")->state().focused);
        QCOMPARE(QAccessible::queryAccessibleInterface(map)->focusChild(), itemNamed(map, "Beta"));
        const QPoint onGamma = map->mapFromGlobal(itemNamed(map, "gamma.bin")->rect().center());
        QMouseEvent move(QEvent::MouseMove, QPointF(onGamma), map->mapToGlobal(QPointF(onGamma)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &move);
        QVERIFY(itemNamed(map, "gamma.bin")->state().hotTracked);
        QVERIFY(!itemNamed(map, "Beta")->state().hotTracked);
    }
};

QTEST_MAIN(PaintedItemsAccessibleTest)
#include "PaintedItemsAccessibleTest.moc"
