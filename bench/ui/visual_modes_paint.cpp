// In each visual mode, one view alone (offscreen, 1000 × 700) and a folder of 10,000 children (or
// as many as asked): the GUI thread's time to show it (set the root, which lays it out, and paint
// a frame), to take a navigation step to another folder of as many children, and to hover an
// item (move the pointer and paint); and for the first two the time until the new folder's
// picture shows. Builds with the views that draw on the GUI thread (the "until" time is then the
// end of that paint, or the treemap's worker's tiles) and with those the renderer draws for.
//
//   visual_modes_paint [children]

#include "bench/ui/BenchSupport.h"

#include "FernwickUI/Style/DarkAppearance.h"
#include "FernwickUI/Visualisations/BubbleNodeView.h"
#include "FernwickUI/Visualisations/FlameGraphHierarchyView.h"
#include "FernwickUI/Visualisations/FolderCardView.h"
#include "FernwickUI/Visualisations/KelvaneNestedTileView.h"
#include "FernwickUI/Visualisations/MindMapBranchView.h"
#include "FernwickUI/Visualisations/SunburstRadialView.h"
#include "FernwickUI/Visualisations/VisualModes.h"
#if __has_include("FernwickUI/Visualisations/CanvasRenderer.h")
#include "FernwickUI/Visualisations/CanvasRenderer.h"
#define VISUAL_MODES_RENDERER 1
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using namespace fernwick;
using namespace fernwick::ui;

namespace {

DiskNodePtr node(const std::string& path, std::int64_t size, bool isDirectory,
                 std::vector<DiskNodePtr> children = {}) {
    DiskNode::Fields fields;
    fields.id = Uuid::random();
    fields.url = path;
    fields.size = size;
    fields.isDirectory = isDirectory;
    fields.category = allStorageCategories()[std::hash<std::string>{}(path) % 25];
    fields.children = std::move(children);
    return DiskNode::make(std::move(fields));
}

// `count` children of `base` with long-tailed sizes; every tenth is a folder of twenty files.
DiskNodePtr makeTree(int count, const std::string& base) {
    std::mt19937_64 random(7);
    std::vector<DiskNodePtr> children;
    for (int i = 0; i < count; ++i) {
        const std::string path = base + "/item" + std::to_string(i);
        const auto size =
            static_cast<std::int64_t>(1000 + random() % 1000000) * (i % 100 == 0 ? 200 : 1);
        if (i % 10 == 0) {
            std::vector<DiskNodePtr> files;
            std::int64_t total = 0;
            for (int j = 0; j < 20; ++j) {
                const auto fileSize = size / 20 + j;
                total += fileSize;
                files.push_back(node(path + "/f" + std::to_string(j), fileSize, false));
            }
            children.push_back(node(path, total, true, std::move(files)));
        } else {
            children.push_back(node(path + ".bin", size, false));
        }
    }
    std::int64_t total = 0;
    for (const auto& child : children) {
        total += child->size;
    }
    return node(base, total, true, std::move(children));
}

// Wall-clock and GUI-thread CPU milliseconds of one call.
struct Cost {
    double wall = 0;
    double cpu = 0;
};

template <typename Work> Cost timed(Work&& work) {
    QElapsedTimer timer;
    const double cpu = bench::threadCpuMs();
    timer.start();
    work();
    return {bench::msSince(timer), bench::threadCpuMs() - cpu};
}

void moveTo(QWidget& view, QPointF point) {
    QMouseEvent move(QEvent::MouseMove, point, view.mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
}

// Whether the view's picture of what it was last given is still to come.
template <typename View> bool pending(const View& view) {
    if constexpr (requires { view.isPicturePending(); }) {
        return view.isPicturePending();
    } else if constexpr (requires { view.hasPendingTiles(); }) {
        return view.hasPendingTiles();
    } else {
        return false; // drawn in the frame that follows the change
    }
}

// The views draw their pictures on the renderer where there is one.
struct Rendering {
#ifdef VISUAL_MODES_RENDERER
    CanvasRenderer renderer;
    void attach(VisualisationView& view) {
        view.setRenderer(&renderer);
    }
#else
    static void attach(VisualisationView& /*view*/) {}
#endif
};

// One step: `change` (a new root), then a frame of the whole view, timed on the GUI thread; then
// the event loop runs until the new picture shows (one more frame).
struct Step {
    Cost gui;         ///< the change and its frame
    Cost longest;     ///< the longest pass of the event loop until the picture shows
    double until = 0; ///< from the change until the frame that shows the new picture
};
template <typename View, typename Change>
[[gnu::noinline]] Step timeStep(View& view, Change change) {
    Step step;
    QElapsedTimer clock;
    clock.start();
    step.gui = timed([&] {
        change();
        view.repaint();
    });
    if (pending(view)) {
        while (pending(view)) {
            const Cost pass =
                timed([] { QApplication::processEvents(QEventLoop::WaitForMoreEvents); });
            step.longest.wall = std::max(step.longest.wall, pass.wall);
            step.longest.cpu = std::max(step.longest.cpu, pass.cpu);
        }
        const Cost frame = timed([&] { view.repaint(); });
        step.longest.wall = std::max(step.longest.wall, frame.wall);
        step.longest.cpu = std::max(step.longest.cpu, frame.cpu);
    }
    step.until = bench::msSince(clock);
    return step;
}

struct Samples {
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(const Cost& cost) {
        wall.push_back(cost.wall);
        cpu.push_back(cost.cpu);
    }
    void add(double ms) { wall.push_back(ms); }
    double median() const { return bench::percentile(wall, 0.5); }
    double max() const { return bench::percentile(wall, 1.0); }
    double cpuMedian() const { return bench::percentile(cpu, 0.5); }
    double cpuMax() const { return bench::percentile(cpu, 1.0); }
};

// 20 rounds in a 1000 × 700 window: "show" sets the root (from none) and paints, "navigate" gives
// the view the other folder and paints, "hover" moves the pointer and paints the whole view (an
// upper bound: the views repaint only what the hover changed). For show and navigate, "until"
// runs from the change to the frame that shows the new picture. Each cell: median (max) wall
// milliseconds, and [median (max) GUI-thread processor milliseconds] for the GUI's own time.
// VISUAL_SAVE=file.png saves the last frame; VISUAL_EACH=1 prints every step.
template <typename View>
void measure(const char* name, const DiskNodePtr& root, const DiskNodePtr& other) {
    constexpr int kRuns = 20;
    const QByteArray only = qgetenv("VISUAL_MODE");
    if (!only.isEmpty() && only != name) {
        return;
    }
    Samples shown;
    Samples shownUntil;
    Samples navigated;
    Samples navigatedUntil;
    Samples waited;
    Samples hovered;
    Rendering rendering;
    View view;
    rendering.attach(view);
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    for (int run = 0; run < kRuns; ++run) {
        view.setRoot(nullptr);
        while (pending(view)) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QApplication::processEvents();
        const Step show = timeStep(view, [&] { view.setRoot(root); });
        const Step navigate = timeStep(view, [&] { view.setRoot(other); });
        shown.add(show.gui);
        shownUntil.add(show.until);
        navigated.add(navigate.gui);
        navigatedUntil.add(navigate.until);
        waited.add(show.longest);
        waited.add(navigate.longest);
        if (qEnvironmentVariableIsSet("VISUAL_EACH")) {
            std::printf("%s show %d: %.1f [%.1f] until %.1f; navigate %.1f [%.1f] until %.1f\n",
                        name, run, show.gui.wall, show.gui.cpu, show.until, navigate.gui.wall,
                        navigate.gui.cpu, navigate.until);
        }
        moveTo(view, QPointF(200, 150));
        QApplication::processEvents();
        // The flame graph's rows lie near the top: there the pointer moves between a child's
        // bar and a grandchild's.
        constexpr bool rowsAtTop = std::is_same_v<View, FlameGraphHierarchyView>;
        const double y = rowsAtTop ? (run % 2 ? 60 : 100) : (run % 2 ? 330 : 370);
        hovered.add(timed([&] {
            moveTo(view, QPointF(run % 2 ? 520 : 480, y));
            view.repaint();
        }));
    }
    const auto cell = [](const Samples& samples) {
        std::printf("| %.2f (%.2f) [%.2f (%.2f)] ", samples.median(), samples.max(),
                    samples.cpuMedian(), samples.cpuMax());
    };
    std::printf("| %s ", name);
    cell(shown);
    std::printf("| %.1f (%.1f) ", shownUntil.median(), shownUntil.max());
    cell(navigated);
    std::printf("| %.1f (%.1f) ", navigatedUntil.median(), navigatedUntil.max());
    cell(hovered);
    cell(waited);
    std::printf("|\n");
    const QByteArray save = qgetenv("VISUAL_SAVE");
    if (!save.isEmpty()) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view.render(&image);
        image.save(QString::fromLocal8Bit(save));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    applyDarkAppearance(app);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const double loadStart = bench::loadAverage();
    const auto root = makeTree(count, "/home/user");
    const auto other = makeTree(count, "/home/other");
    // As the application does at start, while a folder is chosen and scanned (the views that draw
    // on the renderer warm its thread up when it starts).
#ifndef VISUAL_MODES_RENDERER
    warmUpVisualModes();
#endif
    bench::pumpEvents(500);
    std::printf("%d children, median (max) of 20, milliseconds: wall clock [GUI-thread processor]"
                "\n\n",
                count);
    std::printf("| Mode | show (GUI) | show until the picture | navigate (GUI) | navigate until "
                "the picture | hover + full frame (GUI) | longest GUI pass while waiting |\n"
                "|---|---|---|---|---|---|---|\n");
    measure<KelvaneNestedTileView>("Treemap", root, other);
    measure<FolderCardView>("Folders", root, other);
    measure<BubbleNodeView>("Bubbles", root, other);
    measure<SunburstRadialView>("Sunburst", root, other);
    measure<FlameGraphHierarchyView>("Flame", root, other);
    measure<MindMapBranchView>("Mind Map", root, other);
    std::printf("\nLoad average (1 min) at start %.1f, at end %.1f, on %d processors\n", loadStart,
                bench::loadAverage(), QThread::idealThreadCount());
    return 0;
}
