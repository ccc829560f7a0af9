/*
 * Tests that childrenBySize and positiveChildrenBySize follow changes made to a folder in place: a
 * child grows, a child is swapped for another of the same size, and a child drops to zero. The
 * list from childrenBySize keeps zero-sized children at its end, while positiveChildrenBySize
 * leaves them out.
 */
#include "FernwickUI/Visualisations/SizeOrdering.h"
#include "tests/Support/TreeBuilder.h"

#include <QtTest>

#include <string>

using namespace fernwick;
using namespace fernwick::ui;
using fernwick::test::makeFile;
using fernwick::test::makeFolder;
using fernwick::test::writable;

class SizeOrderingTest : public QObject {
    Q_OBJECT
private slots:
    // The order follows every change of the tree: a child that grows, one replaced by another
    // of the same size, one emptied.
    void theOrderFollowsChangesOfTheFolder() {
        std::vector<DiskNodePtr> files;
        for (int i = 0; i < 100; ++i) {
            files.push_back(makeFile("/k/f" + std::to_string(i), 1000 + i));
        }
        const auto folder = makeFolder("/k", files);
        // Sizes run 1000 to 1099, so f99 comes first.
        QCOMPARE(childrenBySize(*folder).front(), files[99]);
        QCOMPARE(positiveChildrenBySize(*folder).size(), std::size_t{100});

        // At 5000, file 3 outgrows 1099 and has to move to the front.
        writable(files[3]->size) = 5000;
        folder->recalculateTotalSize();
        QCOMPARE(childrenBySize(*folder).front(), files[3]);

        const auto replacement = makeFile("/k/new", 5000);
        // The replacement is the only 5000-byte child once file 3 is out of the folder, so it
        // alone can come first.
        writable(folder->children)[3] = replacement;
        QCOMPARE(childrenBySize(*folder).front(), replacement);

        writable(files[99]->size) = 0;
        folder->recalculateTotalSize();
        const auto positive = positiveChildrenBySize(*folder);
        QCOMPARE(positive.size(), std::size_t{99});
        // Behind the 5000-byte replacement, f98 at 1098 is now the largest left; f99, at zero, is
        // dropped from the positive list and goes last in the full one.
        QCOMPARE(positive[1], files[98]);
        QCOMPARE(childrenBySize(*folder).back(), files[99]);
    }
};

QTEST_MAIN(SizeOrderingTest)
#include "SizeOrderingTest.moc"
