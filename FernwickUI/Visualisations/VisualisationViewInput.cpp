/*
 * Turns pointer input and context-menu requests into the view's request signals. contextMenuAt
 * builds a menu from m_menuEntries for the item under the pointer, and its actions emit signals
 * carrying that node. A press remembers the node under it; the release selects that node if it is
 * still under the pointer, either at once or, with double-click-first, after a single-shot timer.
 * A double click cancels any held-back click, marks the release that follows it as spent, and asks
 * to drill into a folder.
 */
#include "FernwickUI/Visualisations/VisualisationView.h"

#include "FernwickUI/Style/Palette.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionMenuItem>

#include <utility>

namespace fernwick::ui {

namespace {

// A menu whose entries marked "destructive" show their text in the destructive red, as the
// confirmation dialogs' destructive buttons do.
class ItemMenu : public QMenu {
public:
    using QMenu::QMenu;
    // The name of the action property that marks an entry as destructive.
    static constexpr const char* kDestructive = "destructive";

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
        QMenu::initStyleOption(option, action);
        if (action->property(kDestructive).toBool()) {
            // The three text roles are set for both the active and inactive colour groups; the
            // disabled group keeps the style's colour.
            for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
                option->palette.setColor(QPalette::Active, role, Palette::destructiveRed());
                option->palette.setColor(QPalette::Inactive, role, Palette::destructiveRed());
            }
        }
    }
};

// `text` for a menu: a "&" is doubled so that it shows instead of marking a mnemonic.
QString menuText(const QString& text) {
    QString escaped = text;
    // Example: "A & B" becomes "A && B", which shows as "A & B".
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

std::unique_ptr<QMenu> VisualisationView::contextMenuAt(const QPoint& pos) {
    const int item = itemAt(pos);
    // No item under the pointer, a stale picture, or no entries configured all give no menu.
    if (item < 0 || m_menuEntries.empty()) {
        return nullptr;
    }
    const DiskNodePtr node = m_shown.scene->nodeOf(item);
    auto menu = std::make_unique<ItemMenu>(this);
    // Each action's lambda holds its own copy of the node pointer, so it emits for that node even
    // if the scene is replaced while the menu is open.
    const auto add = [&](const QString& text, void (VisualisationView::*request)(DiskNodePtr)) {
        QAction* action = menu->addAction(menuText(text));
        connect(action, &QAction::triggered, this,
                [this, node, request] { emit(this->*request)(node); });
        return action;
    };
    for (const auto entry : m_menuEntries) {
        switch (entry) {
        case MenuEntry::inspect:
            add(tr("Inspect Details"), &VisualisationView::selectRequested);
            break;
        case MenuEntry::drillDown:
            if (node->isDirectory()) {
                add(tr("Drill Down Into Folder"), &VisualisationView::drillDownRequested);
            }
            break;
        case MenuEntry::reveal:
            add(tr("Show in File Manager"), &VisualisationView::revealRequested);
            break;
        case MenuEntry::separator:
            menu->addSeparator();
            break;
        case MenuEntry::copyPath:
            // Replaces what the clipboard held with the full path as plain text.
            connect(menu->addAction(menuText(tr("Copy Path"))), &QAction::triggered, this, [node] {
                QGuiApplication::clipboard()->clear();
                QGuiApplication::clipboard()->setText(QString::fromStdString(node->path()));
            });
            break;
        case MenuEntry::trash:
        case MenuEntry::destructiveTrash:
            add(tr("Move to Trash"), &VisualisationView::trashRequested)
                ->setProperty(ItemMenu::kDestructive, entry == MenuEntry::destructiveTrash);
            break;
        }
    }
    return menu;
}

void VisualisationView::mouseMoveEvent(QMouseEvent* event) {
    updateHover(event->position());
    QWidget::mouseMoveEvent(event);
}

void VisualisationView::leaveEvent(QEvent* event) {
    setHoveredItem(-1);
    QWidget::leaveEvent(event);
}

void VisualisationView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        updateHover(event->position());
        const int item = itemAt(event->position());
        // Remembered by node and not by index, so the release can check it against a scene that
        // may have been rebuilt.
        m_pressedNode = item >= 0 ? m_shown.scene->nodeOf(item) : nullptr;
    }
    QWidget::mousePressEvent(event);
}

void VisualisationView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int item = itemAt(event->position());
        // Qt delivers press, release, double click, release. The release that ends a double click
        // must not select, so the flag is read once and cleared.
        const bool secondOfDouble = m_afterDoubleClick;
        m_afterDoubleClick = false;
        // Compared by node: the layout may have been rebuilt between press and release.
        if (!secondOfDouble && item >= 0 && m_pressedNode &&
            m_shown.scene->nodeOf(item) == m_pressedNode) {
            if (m_doubleClickFirst) {
                m_clickedNode = m_pressedNode;
                m_clickedAt = event->position();
                // The single-shot timer is restarted by each new click, so only the latest
                // held-back click can fire.
                m_clickTimer.start(QApplication::doubleClickInterval());
            } else {
                emit selectRequested(m_pressedNode);
            }
        }
        m_pressedNode.reset();
    }
    QWidget::mouseReleaseEvent(event);
}

void VisualisationView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_afterDoubleClick = true;
        // Cancels the held-back click: a double click selects nothing, not even a file.
        m_clickTimer.stop();
        m_clickedNode.reset();
        const int item = itemAt(event->position());
        if (item >= 0) {
            auto node = m_shown.scene->nodeOf(item);
            // A double click on a file asks for nothing.
            if (node->isDirectory()) {
                emit drillDownRequested(node);
            }
        }
    }
    QWidget::mouseDoubleClickEvent(event);
}

void VisualisationView::clickTimedOut() {
    // Only while the click's item still stands for the same node: a new root may have come.
    const DiskNodePtr node = std::move(m_clickedNode);
    m_clickedNode.reset();
    // The click's position is tested again against the scene shown now; itemAt gives -1 while that
    // picture is stale.
    const int item = itemAt(m_clickedAt);
    if (node && item >= 0 && m_shown.scene->nodeOf(item) == node) {
        emit selectRequested(node);
    }
}

void VisualisationView::contextMenuEvent(QContextMenuEvent* event) {
    if (auto menu = contextMenuAt(event->pos())) {
        // exec blocks until the menu closes; the unique_ptr then destroys the menu when this block
        // ends.
        menu->exec(event->globalPos());
        event->accept();
    }
}

} // namespace fernwick::ui
