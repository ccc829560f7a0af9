/*
 * Paints one row per child of the root: a folder or file glyph, the name (wrapped when it does not
 * fit), the size in green and a reveal button. Row tops are worked out once per width and cached.
 * Height-for-width, hit testing, row rects and painting all read that cache, and setRoot
 * invalidates it. The reveal buttons take keyboard focus as a group. m_focusedRow tracks which
 * one; Tab and the arrow keys move it. A click, Space or Return on a button emits revealRequested
 * with its row's node.
 */
#include "FernwickUI/Visualisations/ListCanvas.h"

#include "FernwickUI/Kit/PaintedItemsAccessible.h"
#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/RowList.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Style/SystemIcons.h"
#include "FernwickUI/Visualisations/ViewScene.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace fernwick::ui {

namespace {
constexpr double kTopPadding = 8;
constexpr double kRowSpacing = 1;
constexpr double kPaddingH = 16;
constexpr double kPaddingV = 8;
constexpr double kSpacing = 12;
constexpr double kIconFrame = 20;
constexpr double kIconSize = 13;
} // namespace

ListCanvas::ListCanvas(QWidget* parent)
    : QWidget(parent), m_nameFont(uiFont(12, QFont::Medium)),
      m_sizeFont(uiFont(11, QFont::Normal, FontDesign::monospaced)) {
    const double content = std::max({QFontMetricsF(m_nameFont).height(),
                                     QFontMetricsF(systemIconFont(kIconSize)).height(),
                                     QFontMetricsF(m_sizeFont).height()});
    // The tallest of the name, glyph and size lines, plus 8 points above and below, rounded up.
    m_rowHeight = std::ceil(content + 2 * kPaddingV);
    // Without height-for-width in the policy a resizable scroll area keeps the canvas as tall as
    // its viewport, and the rows below it could never be scrolled to.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Tab reaches the reveal buttons; a click leaves the focus to the scroll area.
    setFocusPolicy(Qt::TabFocus);
    installAccessibleInterface<ListCanvas, PaintedItemsAccessible>();
}

void ListCanvas::setRoot(const DiskNodePtr& root) {
    m_root = root;
    // A null root shows no rows.
    m_rows = root ? root->children : std::vector<DiskNodePtr>{};
    m_focusedRow = 0;
    // -1 matches no width, so the next tops() call lays out the new rows.
    m_topsWidth = -1;
    ++m_version;
    updateGeometry();
    update();
}

PaintedItems::Item ListCanvas::paintedItem(int index) const {
    Item item = describedItem(*m_rows.at(static_cast<std::size_t>(index)), rowRect(index));
    item.focused = index == focusedPaintedItem();
    return item;
}

// Mirrors the row layout in paintEvent: the width less both side paddings, the glyph frame, three
// 12-point gaps, the reveal button and the size text. Example: a 400-wide row with a 16-point
// button and an 80-point size leaves 400 − 32 − 20 − 36 − 16 − 80 = 216.
double ListCanvas::nameRoom(double width, const QString& size) const {
    const double side = QFontMetricsF(systemIconFont(kIconSize)).height();
    const double sizeWidth = QFontMetricsF(m_sizeFont).horizontalAdvance(size);
    return std::max(0.0, width - 2 * kPaddingH - kIconFrame - 3 * kSpacing - side - sizeWidth);
}

// Entry i is row i's top. The vector holds one more entry than there are rows; the last is the
// bottom of the last row plus kRowSpacing.
const std::vector<double>& ListCanvas::tops(int width) const {
    if (m_topsWidth == width) {
        return m_tops;
    }
    // A name that fits on one line (most do) is told from the widths of its letters, so a
    // folder of many thousand children lays out without setting each name; only the names
    // that may not fit are wrapped.
    const TextWidths names(m_nameFont);
    // A name that fits beside the widest size text fits beside any, so one room serves the quick
    // test for every row.
    const double roomForAnySize =
        nameRoom(width, QStringLiteral("999.9 bytes")); // the widest size text
    m_tops.assign(1, kTopPadding);
    m_tops.reserve(m_rows.size() + 1);
    for (const DiskNodePtr& node : m_rows) {
        double height = m_rowHeight;
        if (!names.fits(node->name(), roomForAnySize)) {
            const double wrapped =
                wrappedTextSize(plainText(node->name()), m_nameFont,
                                nameRoom(width, plainText(node->formattedSize())))
                    .height();
            // A wrapped name never makes its row shorter than a one-line row.
            height = std::max(m_rowHeight, std::ceil(wrapped + 2 * kPaddingV));
        }
        // Example: two one-line rows 36 high give tops 8, 45 and 82.
        m_tops.push_back(m_tops.back() + height + kRowSpacing);
    }
    m_topsWidth = width;
    return m_tops;
}

int ListCanvas::heightForWidth(int width) const {
    if (m_rows.empty()) {
        return static_cast<int>(kTopPadding);
    }
    // The trailing spacing is dropped: with tops 8, 45 and 82 the canvas is 81 high.
    return static_cast<int>(std::ceil(tops(width).back() - kRowSpacing));
}

int ListCanvas::rowAt(double y) const {
    const std::vector<double>& at = tops(width());
    if (m_rows.empty() || y < at.front() || y >= at.back()) {
        return -1;
    }
    // upper_bound finds the first top above y, and the row is the one before it. With tops 8, 45
    // and 82, y 44.5 is row 0 and y 45 is row 1, so each 1-point gap counts with the row above.
    return static_cast<int>(std::upper_bound(at.begin(), at.end(), y) - at.begin()) - 1;
}

void ListCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Row heights depend only on the width, so a height-only change needs no new geometry.
    if (event->size().width() != event->oldSize().width()) {
        // Names wrap to the new width: the rows' heights, and with them the canvas's, change.
        updateGeometry();
    }
}

QSize ListCanvas::sizeHint() const {
    return {400, heightForWidth(400)};
}

QRectF ListCanvas::rowRect(int index) const {
    const std::vector<double>& at = tops(width());
    const auto row = static_cast<std::size_t>(index);
    // The row's own height, without the spacing below it.
    return {0, at[row], static_cast<double>(width()), at[row + 1] - at[row] - kRowSpacing};
}

QRectF ListCanvas::revealRect(int index) const {
    const QRectF row = rowRect(index);
    const double side = QFontMetricsF(systemIconFont(kIconSize)).height();
    // A square as wide as the glyph font's line, set in at the right padding and centred
    // vertically.
    return {row.right() - kPaddingH - side, row.center().y() - side / 2, side, side};
}

void ListCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    if (m_rows.empty()) {
        return;
    }
    const std::vector<double>& at = tops(width());
    const auto rowBefore = [&at](double y) {
        return static_cast<int>(std::upper_bound(at.begin(), at.end(), y) - at.begin()) - 1;
    };
    // Clamped to the rows, so an exposed area in the top padding or below the last row paints only
    // real rows.
    const int first = std::max(0, rowBefore(exposed.top()));
    const int last = std::min(static_cast<int>(m_rows.size()) - 1, rowBefore(exposed.bottom()));
    const QFontMetricsF nameMetrics(m_nameFont);
    const QFontMetricsF sizeMetrics(m_sizeFont);
    for (int index = first; index <= last; ++index) {
        const DiskNode& node = *m_rows[static_cast<std::size_t>(index)];
        const QRectF row = rowRect(index);
        painter.fillRect(row, whiteAt(0.02));
        const QRectF content = row.adjusted(kPaddingH, kPaddingV, -kPaddingH, -kPaddingV);
        double x = content.left();
        drawSystemIcon(painter, QRectF(x, content.top(), kIconFrame, content.height()),
                       node.isDirectory() ? "folder.fill" : "doc.fill", kIconSize,
                       node.isDirectory() ? Palette::folderIcon() : Palette::fileIcon());
        x += kIconFrame + kSpacing;
        const QRectF reveal = revealRect(index);
        drawSystemIcon(painter, reveal, "arrow.right.circle", kIconSize, whiteAt(0.5));
        if (index == m_focusedRow && showsFocusRing(this)) {
            drawFocusRing(painter, reveal.adjusted(-3, -3, 3, 3), reveal.height() / 2 + 3);
        }
        const QString size = plainText(node.formattedSize());
        const double sizeWidth = sizeMetrics.horizontalAdvance(size);
        // Right-aligned 12 points before the reveal button; the text rect is 1 point wider so
        // rounding never clips the last digit.
        const double sizeLeft = reveal.left() - kSpacing - sizeWidth;
        painter.setFont(m_sizeFont);
        painter.setPen(Palette::sizeGreen());
        painter.drawText(QRectF(sizeLeft, content.top(), sizeWidth + 1, content.height()),
                         Qt::AlignRight | Qt::AlignVCenter, size);
        // This equals what nameRoom gives for this row's size text, so a wrapped name's height
        // matches what tops() reserved.
        const double room = std::max(0.0, sizeLeft - kSpacing - x);
        const QString name = plainText(node.name());
        if (nameMetrics.horizontalAdvance(name) <= room) {
            painter.setFont(m_nameFont);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(x, content.top(), room + 1, content.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, name);
        } else {
            const double height = wrappedTextSize(name, m_nameFont, room).height();
            // Wrapped names are centred vertically in the row's content.
            drawWrapped(painter, QRectF(x, content.center().y() - height / 2, room, height), name,
                        m_nameFont, Qt::white);
        }
    }
}

void ListCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const int index = rowAt(event->position().y());
    if (event->button() == Qt::LeftButton && index >= 0 &&
        revealRect(index).adjusted(-4, -4, 4, 4).contains(event->position())) {
        emit revealRequested(m_rows[static_cast<std::size_t>(index)]);
    }
}

void ListCanvas::focusRow(int row) {
    // The old and new button areas are both repainted, grown to cover the focus ring.
    update(revealRect(m_focusedRow).adjusted(-4, -4, 4, 4).toAlignedRect());
    m_focusedRow = row;
    announcePartFocus(this, {row});
    const QRect reveal = revealRect(row).adjusted(-4, -4, 4, 4).toAlignedRect();
    update(reveal);
    // The canvas lies in a scroll area's viewport: the focused button is scrolled into view.
    QWidget* viewport = parentWidget();
    // The canvas sits in the scroll area's viewport, so the scroll area is the viewport's parent.
    if (auto* area = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr)) {
        // No horizontal margin, and one button height of vertical margin so the ring is not flush
        // with the edge.
        area->ensureVisible(reveal.center().x(), reveal.center().y(), 0, reveal.height());
    }
}

void ListCanvas::focusInEvent(QFocusEvent* event) {
    // Shift+Tab comes in at the last button, everything else at the first.
    if (!m_rows.empty()) {
        focusRow(event->reason() == Qt::BacktabFocusReason ? static_cast<int>(m_rows.size()) - 1
                                                           : 0);
    }
    QWidget::focusInEvent(event);
}

bool ListCanvas::focusNextPrevChild(bool next) {
    // Tab walks through the reveal buttons before it leaves the list.
    const int row = m_focusedRow + (next ? 1 : -1);
    // Applies only while the canvas has focus and a next button exists; otherwise Qt moves focus
    // out of the list.
    if (hasFocus() && row >= 0 && row < static_cast<int>(m_rows.size())) {
        focusRow(row);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void ListCanvas::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        event->modifiers() == Qt::NoModifier) {
        const int row = m_focusedRow + (event->key() == Qt::Key_Up ? -1 : 1);
        // At the first or last row the arrow is still consumed, so it reaches no parent.
        if (row >= 0 && row < static_cast<int>(m_rows.size())) {
            focusRow(row);
        }
        return;
    }
    const bool press = event->key() == Qt::Key_Space || returnPressesFocusedButton(event, this);
    // With no rows m_focusedRow is still 0, so the range check keeps an empty list from emitting.
    if (press && m_focusedRow >= 0 && m_focusedRow < static_cast<int>(m_rows.size())) {
        emit revealRequested(m_rows[static_cast<std::size_t>(m_focusedRow)]);
        return;
    }
    // Other keys go to QWidget, which ignores them so a parent such as the scroll area can handle
    // them.
    QWidget::keyPressEvent(event);
}

} // namespace fernwick::ui
