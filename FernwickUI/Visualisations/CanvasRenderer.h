#pragma once

#include "FernwickCore/Model/ScanTree.h"
#include "FernwickUI/Visualisations/ViewScene.h"

#include <QImage>
#include <QObject>
#include <QRectF>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace fernwick::ui {

/// Draws the pictures of the result canvas's views on a thread of its own, so that the GUI thread
/// only ever copies a finished picture. The thread is one of Qt's application pool, reserved for
/// the renderer while it lives: Qt's raster engine paints a tall fill itself only on a thread of
/// that pool, and on any other splits it across that pool and waits for it, which costs several
/// times the drawing. A view sends a request (how to make its scene, the part of
/// it to draw, the device pixel ratio, its generation); a newer request of the same view replaces
/// one still waiting; requests of different views are drawn in the order they came. The picture
/// goes back to the view on the GUI thread, with the scene and the generation it was made for;
/// the view keeps only the newest. While the thread works it holds the tree it reads (see
/// setTreeHold). Fonts are warmed up once, first thing, on that thread.
///
/// Owned by the result canvas; every member is called on the GUI thread. Ends with finish(): the
/// thread's work ends within a bound, or is left to end on its own when it overruns it.
class CanvasRenderer {
public:
    /// The longest the canvas waits for the thread when it goes: a picture takes far less.
    static constexpr std::chrono::milliseconds kJoinBound{3000};

    /// A scene drawn into an image.
    struct Picture {
        std::shared_ptr<const ViewScene> scene;
        /// Transparent where nothing is drawn, at the request's device pixel ratio.
        QImage image;
        /// The part of the view the image shows (view coordinates).
        QRectF area;
        std::uint64_t generation = 0;
    };
    /// What a view asks for.
    struct Request {
        /// Gives the scene, on the renderer's thread (a view may lay out there).
        std::function<std::shared_ptr<const ViewScene>()> make;
        /// View coordinates, on whole device pixels.
        QRectF area;
        qreal ratio = 1;
        std::uint64_t generation = 0;
    };
    using Deliver = std::function<void(Picture picture)>;
    /// Keeps the tree from changing under the thread while it draws (a change copies instead);
    /// taken on the GUI thread for each request and let go on the renderer's once it is drawn.
    using TreeHold = std::function<ScanTree::View()>;

    struct Seams {
        /// Run once on the thread before any drawing. Default: warmUpVisualModes.
        std::function<void()> warmUp;
        /// Run on the thread before each drawing (a test holds the thread here).
        std::function<void()> beforeDrawing;
        /// How long the destructor waits for the thread.
        std::chrono::milliseconds joinBound = kJoinBound;
    };

    CanvasRenderer();
    explicit CanvasRenderer(Seams seams);
    /// finish(), within the seams' bound.
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    void setTreeHold(TreeHold hold) { m_hold = std::move(hold); }

    /// Draws what `request` asks for `client` in place of its request still waiting; `deliver`
    /// then runs on the GUI thread, unless the client went or forgot its requests meanwhile.
    void request(QObject* client, Request request, Deliver deliver);
    /// Drops the client's waiting request and the picture of one being drawn.
    void forget(QObject* client);
    /// Lets go of `garbage` on the renderer's thread (a large scene takes a while to free).
    void retire(std::shared_ptr<const void> garbage);

    /// Takes no request from now on and drops those waiting; a drawing under way goes on to its
    /// end, and its picture is dropped.
    void stop();
    /// Whether the thread has ended (after stop()).
    bool hasEnded() const;
    /// stop(), then waits up to `bound` for the thread to end. False when it has not: it is
    /// left running, and the program should end without the destructors of what it draws with.
    bool finish(std::chrono::milliseconds bound);

    /// `scene` drawn at rest into a transparent image of `area` at `ratio`: what the thread makes
    /// of a request, on any thread.
    static Picture draw(std::shared_ptr<const ViewScene> scene, const QRectF& area, qreal ratio);

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    TreeHold m_hold;
};

} // namespace fernwick::ui
