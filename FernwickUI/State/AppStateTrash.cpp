/*
 * Restores the last item moved to the Trash, keeps the Trash item count current and empties the
 * Trash. Each task runs on m_quickWork or m_longWork through runOnPool, and the closure it returns
 * applies the result. m_lastTrashed holds the one undo record; it is cleared when the undo starts,
 * when it expires and when the Trash is emptied. refreshTrashCount merges overlapping requests
 * through m_trashCounting and m_trashCountAgain.
 */
#include "FernwickUI/State/AppState.h"

#include "FernwickCore/Engines/SafetyEngine.h"
#include "FernwickCore/Platform/PathUtils.h"
#include "FernwickCore/Platform/Trash.h"

#include <QThreadPool>

#include <utility>

namespace fernwick::ui {

void AppState::expireUndo() {
    setLastTrashed(std::nullopt);
}

// `done` is called on every path: with no record, after a failed restore and after a successful
// one.
void AppState::undoLastTrash(std::function<void()> done) {
    if (!m_lastTrashed) {
        call(done);
        return;
    }
    // The record is copied and cleared before the worker runs, so a second undo request finds
    // nothing and cannot restore the same item twice.
    TrashUndo record = *m_lastTrashed;
    m_undoExpiryTimer.stop();
    setLastTrashed(std::nullopt);
    auto trash = m_services.trash;
    runOnPool(
        m_quickWork, [this, record, trash, done = std::move(done)]() -> std::function<void()> {
            std::string failure;
            bool stillInTrash = true;
            if (!trash) {
                failure = "No Trash is available.";
            } else if (const Status restored = trash->restore(
                           record.trashedURL,
                           record.movedFrom.empty() ? record.originalURL : record.movedFrom,
                           record.trashedIdentity);
                       !restored) {
                failure = restored.error().message();
                // Chooses between the two messages: still in the Trash, or gone from it.
                stillInTrash = !Trash::isNoLongerInTrash(restored.error());
            }
            return [this, record, failure, stillInTrash, done] {
                if (!failure.empty()) {
                    setUserAlert(UserAlert("Couldn't restore " + record.node->name(),
                                           (stillInTrash ? "It is still in the Trash — you can "
                                                           "restore it from your file manager. ("
                                                         : "It is no longer in the Trash. (") +
                                               failure + ")"));
                    // What the refusal found (an entry gone, or another in its place) shows.
                    refreshTrashCount();
                    call(done);
                    return;
                }
                // Only a successful restore puts the node back into the tree with its recorded
                // sizes and children.
                finishTreeChange(m_tree.restore(record.node, record.size, record.allocatedSize,
                                                record.children));
                refreshTrashCount();
                call(done);
            };
        });
}

void AppState::refreshTrashCount() {
    // One listing at a time: the requests made while one runs (a window brought to the front
    // again and again) are answered by a single listing after it, which sees what they saw.
    if (m_trashCounting) {
        m_trashCountAgain = true;
        return;
    }
    m_trashCounting = true;
    queue([this] {
        auto trash = m_services.trash;
        runOnPool(m_quickWork, [this, trash]() -> std::function<void()> {
            // With no Trash service the count is zero.
            const std::int64_t count = trash ? trash->itemCount() : 0;
            return [this, count] {
                m_trashCounting = false;
                setTrashItemCount(count);
                // Reads and clears the flag in one step, so requests made during this listing lead
                // to exactly one more listing.
                if (std::exchange(m_trashCountAgain, false)) {
                    refreshTrashCount();
                }
            };
        });
    });
}

void AppState::emptyTrash() {
    setIsTrashEmptying(true);
    // Emptying removes the trashed item for good, so its undo can only fail now.
    if (m_lastTrashed) {
        m_undoExpiryTimer.stop();
        setLastTrashed(std::nullopt);
    }
    queue([this] {
        auto trash = m_services.trash;
        runOnPool(m_longWork, [this, trash]() -> std::function<void()> {
            if (trash) {
                (void)trash->empty(); // failures show in the count that follows
            }
            return [this] {
                // The count is read kTrashSettleMs after emptying, and the emptying flag is
                // cleared only after that refresh has been started.
                QTimer::singleShot(kTrashSettleMs, this, [this] {
                    refreshTrashCount();
                    queue([this] { setIsTrashEmptying(false); });
                });
            };
        });
    });
}

void AppState::revealInFinder(const std::filesystem::path& url) {
    // Does nothing when no reveal service is set.
    if (m_services.revealInFileManager) {
        m_services.revealInFileManager(url);
    }
}

} // namespace fernwick::ui
