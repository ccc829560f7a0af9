/*
 * Keeps flat lists of painted rows keyed by ids and draws, sizes and drives them. IdRowModel holds
 * the ids and turns an unchanged id list into in-place repaints instead of a reset. RowDelegate
 * paints each row and turns a left-button press and release on one of its hit regions into
 * `triggered`. RowList asks the delegate for row heights through a per-row cache while texts wrap,
 * and decides before each layout whether rows share one height. With row keys on, it keeps its own
 * focused row and control, moves between them and presses them through the same `triggered`
 * signal. The text helpers shape elided lines and wrapped paragraphs once per text, font and width
 * and keep them in GUI-thread caches.
 */
#include "FernwickUI/Kit/RowList.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/RowListAccessible.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/SystemIcons.h"

#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace fernwick::ui {

// A flat list: any valid parent has no child rows, so only the root reports the ids.
int IdRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int IdRowModel::rowOf(const Uuid& id) const {
    // Built lazily on the first look-up after `setIds`. With duplicate ids `emplace` keeps the
    // first, so `rowOf` returns the earliest row holding that id.
    if (!m_indexed) {
        m_rows.clear();
        m_rows.reserve(m_ids.size());
        for (std::size_t row = 0; row < m_ids.size(); ++row) {
            m_rows.emplace(m_ids[row], static_cast<int>(row));
        }
        m_indexed = true;
    }
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? -1 : found->second;
}

bool IdRowModel::setIds(std::vector<Uuid> ids, const std::function<void()>& update) {
    // Same ids in the same order: no reset, so the view keeps its scroll position. `update` runs
    // before `refreshAll` so the repaint reads the new data.
    if (ids == m_ids) {
        if (update) {
            update();
        }
        refreshAll();
        return false;
    }
    // The reset brackets both the id change and `update`, so no view reads the new ids against the
    // subclass's old data.
    beginResetModel();
    m_ids = std::move(ids);
    // The id-to-row index no longer matches and is rebuilt on the next `rowOf`.
    m_indexed = false;
    if (update) {
        update();
    }
    endResetModel();
    return true;
}

void IdRowModel::refreshRow(const Uuid& id) {
    const int row = rowOf(id);
    if (row >= 0) {
        emit dataChanged(index(row), index(row));
    }
}

void IdRowModel::refreshAll() {
    // An empty list has no valid last index, so nothing is emitted.
    if (!m_ids.empty()) {
        emit dataChanged(index(0), index(static_cast<int>(m_ids.size()) - 1));
    }
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    const QRectF row(option.rect);
    // Save and restore keep this row's pen, font and hints from leaking into the next row the view
    // paints with the same painter.
    painter->save();
    painter->fillRect(row, FernwickTheme::appBackground());
    if (separatesRows()) {
        // The separator lies on the row's own last pixel line: the next row's fill would cover
        // one drawn below it.
        painter->fillRect(QRectF(row.left(), row.bottom() - 1, row.width(), 1),
                          FernwickTheme::panelBorder());
    }
    painter->setRenderHint(QPainter::Antialiasing);
    // The content gets the possibly narrowed `contentRect`, while the background and separator
    // span the full row.
    paintRow(*painter, contentRect(option), index);
    painter->restore();
}

QRectF RowDelegate::contentRect(const QStyleOptionViewItem& option) const {
    QRectF row(option.rect);
    // Narrowed only inside a RowList whose delegate wraps texts. For example, a 500-point row with
    // a 486-point wrap width gives content 486 wide, the same whether or not the scroll bar shows.
    if (const auto* list = qobject_cast<const RowList*>(option.widget);
        list != nullptr && wrapsTexts()) {
        row.setWidth(std::min(row.width(), list->wrapWidth()));
    }
    return row;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* list = qobject_cast<const RowList*>(option.widget);
    if (list != nullptr && wrapsTexts()) {
        // Only the height matters here. A wrapping row takes it from the list's per-row cache; any
        // other row asks `rowHeight` at the option's width every time.
        return {1, list->wrappedRowHeight(index)};
    }
    return {1, rowHeight(index, option.rect.width())};
}

bool RowDelegate::editorEvent(QEvent* event, QAbstractItemModel* /*model*/,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto type = event->type();
    // Every left-button press, release and double-click is consumed (true) even off any region, so
    // the view runs none of its own click handling. Other events pass on.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    int action = -1;
    // The first region containing the pointer wins; -1 means the pointer is on no region.
    for (const RowHit& hit : hits(contentRect(option), index)) {
        if (hit.rect.contains(mouse->position())) {
            action = hit.action;
            break;
        }
    }
    // A double-click counts as a fresh press, so its release can trigger the action a second time.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        m_pressedIndex = index;
        m_pressedAction = action;
        return true;
    }
    // Pressing on a control and releasing elsewhere, or on another row, triggers nothing. A reset
    // between press and release invalidates the persistent index, so the comparison fails too.
    const bool sameTarget = m_pressedIndex == index && m_pressedAction == action;
    m_pressedIndex = QPersistentModelIndex();
    m_pressedAction = -1;
    // A press and release both off any region match, but action -1 is never emitted.
    if (sameTarget && action >= 0) {
        emit triggered(index, action);
    }
    return true;
}

// Widths add up and heights take the larger. With icon advance 12, label 40, spacing 6 and
// horizontal padding 8, the width is 12 + 40 + 6 + 16 = 82. The spacing counts only when both an
// icon and a label are present.
QSizeF rowButtonSize(const ButtonLook& look, const QString& label) {
    double width = 0;
    double height = 0;
    if (!look.icon.empty()) {
        const QFontMetricsF icon(systemIconFont(look.iconSize));
        width += icon.horizontalAdvance(systemIconGlyph(look.icon));
        height = icon.height();
    }
    if (!label.isEmpty()) {
        const QFontMetricsF text(look.font);
        width += text.horizontalAdvance(label) + (look.icon.empty() ? 0 : look.spacing);
        height = std::max(height, text.height());
    }
    return {width + 2 * look.paddingH, height + 2 * look.paddingV};
}

void paintRowButton(QPainter& painter, const QRectF& box, const ButtonLook& look,
                    const QString& label) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(look.outline.alpha() > 0 ? QPen(look.outline, look.outlineWidth)
                                            : QPen(Qt::NoPen));
    painter.setBrush(look.background);
    painter.drawRoundedRect(box, look.cornerRadius, look.cornerRadius);
    // The content size without padding, so the icon and label together are centred across the box.
    const QSizeF content =
        rowButtonSize(look, label) - QSizeF(2 * look.paddingH, 2 * look.paddingV);
    double x = box.center().x() - content.width() / 2;
    if (!look.icon.empty()) {
        const QString glyph = systemIconGlyph(look.icon);
        const QFont font = systemIconFont(look.iconSize);
        const double width = QFontMetricsF(font).horizontalAdvance(glyph);
        painter.setFont(font);
        painter.setPen(look.iconColour);
        painter.drawText(QRectF(x, box.top(), width, box.height()), Qt::AlignCenter, glyph);
        x += width + look.spacing;
    }
    if (!label.isEmpty()) {
        painter.setFont(look.font);
        painter.setPen(look.textColour);
        // The label's box runs from after the icon to the box's right edge; left alignment keeps
        // it just past the icon.
        painter.drawText(QRectF(x, box.top(), box.right() - x, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }
    painter.restore();
}

namespace {

// A value made once per text, font and width from `make`, kept in `cache` (at most 4096
// entries, then it starts afresh). GUI thread only.
template <typename Value, typename Make>
const Value& cachedForText(QHash<QString, Value>& cache, const QString& text, const QFont& font,
                           double width, Make make) {
    // The key joins font, width in quarter points and text with a unit-separator character. Widths
    // 120.1 and 120.2 give 480 and 481, so only widths within about an eighth of a point share an
    // entry. The returned reference is good only until the next insertion into the same cache,
    // which can rehash or clear it.
    constexpr qsizetype kMaxEntries = 4096;
    const QString key =
        font.key() + QChar(0x1f) + QString::number(qRound(width * 4)) + QChar(0x1f) + text;
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    // Full clears rather than eviction: once 4096 entries are held, the next miss starts from
    // empty.
    if (cache.size() >= kMaxEntries) {
        cache.clear();
    }
    return *cache.insert(key, make());
}

// Lines laid out once and drawn again on every repaint of their row (a scroll, a tick): the
// text cut to its width, shaped for its font. GUI thread only.
const QStaticText& laidOutLine(const QString& text, const QFont& font, double width,
                               Qt::TextElideMode mode) {
    // One cache per way of cutting: a text may be drawn both ways at one width.
    static QHash<QString, QStaticText> lines[2];
    // ElideMiddle uses the second cache and every other mode the first.
    return cachedForText(lines[mode == Qt::ElideMiddle ? 1 : 0], text, font, width, [&] {
        // Elided first, then shaped once with an identity transform, so each repaint draws
        // pre-shaped glyphs.
        QStaticText line(QFontMetricsF(font).elidedText(text, mode, width));
        // Forced plain, so a name containing markup characters is drawn literally rather than as
        // rich text.
        line.setTextFormat(Qt::PlainText);
        line.setPerformanceHint(QStaticText::AggressiveCaching);
        line.prepare(QTransform(), font);
        return line;
    });
}

// A text wrapped to a width; no layout for a text that fits on one line (drawn as a line).
struct WrappedText {
    std::shared_ptr<QTextLayout> layout;
    QSizeF size;
};

// A text wrapped to `width`, laid out only when it does not fit on one line.
WrappedText wrap(const QString& text, const QFont& font, double width) {
    WrappedText wrapped;
    const QFontMetricsF metrics(font);
    const double natural = metrics.horizontalAdvance(text);
    // Fast path: a text that fits and has no line separator needs no layout. Its size is its
    // natural width by one line height, and it is drawn as a single line.
    if (natural <= width && !text.contains(QChar::LineSeparator)) {
        wrapped.size = QSizeF(natural, metrics.height());
        return wrapped;
    }
    wrapped.layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    // Breaks at word boundaries and inside a word only when one word is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    wrapped.layout->setTextOption(option);
    wrapped.layout->setCacheEnabled(true);
    wrapped.layout->beginLayout();
    double top = 0;
    double widest = 0;
    for (QTextLine line = wrapped.layout->createLine(); line.isValid();
         line = wrapped.layout->createLine()) {
        // Keeps every line at least one point wide when the box has no width.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, top));
        top += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    wrapped.layout->endLayout();
    // At least one line high, so an empty text still takes a line.
    wrapped.size = QSizeF(widest, std::max(top, metrics.height()));
    return wrapped;
}

// Texts wrapped once and drawn again on every repaint of their row. GUI thread only.
const WrappedText& wrappedText(const QString& text, const QFont& font, double width) {
    // Shared by `wrappedTextSize` and `drawWrapped`, so measuring a row and then painting it at
    // the same width lays its text out once.
    static QHash<QString, WrappedText> texts;
    return cachedForText(texts, text, font, width, [&] { return wrap(text, font, width); });
}

} // namespace

QSizeF wrappedTextSize(const QString& text, const QFont& font, double width) {
    return wrappedText(text, font, width).size;
}

void drawWrapped(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                 const QColor& colour) {
    const WrappedText& wrapped = wrappedText(text, font, box.width());
    // No layout means the text fitted on one line, so `drawLine` draws it whole, top-aligned at
    // that line's height.
    if (wrapped.layout == nullptr) {
        drawLine(painter, QRectF(box.topLeft(), QSizeF(box.width(), wrapped.size.height())), text,
                 font, colour, Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    painter.setFont(font);
    painter.setPen(colour);
    // Lines were positioned from the origin in `wrap`; drawing at the box's top left places them
    // in it.
    wrapped.layout->draw(&painter, box.topLeft());
}

namespace {

void drawCutLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                 const QColor& colour, Qt::Alignment alignment, Qt::TextElideMode mode) {
    // A negative box width is treated as zero, eliding the text down to whatever fits in none.
    const QStaticText& line = laidOutLine(text, font, std::max(0.0, box.width()), mode);
    const QSizeF size = line.size();
    double x = box.left();
    // Right beats HCenter and left is the default. Vertically the line is centred unless Top or
    // Bottom is set. Both use the elided line's own size.
    if (alignment & Qt::AlignRight) {
        x = box.right() - size.width();
    } else if (alignment & Qt::AlignHCenter) {
        x = box.center().x() - size.width() / 2;
    }
    double y = box.center().y() - size.height() / 2;
    if (alignment & Qt::AlignTop) {
        y = box.top();
    } else if (alignment & Qt::AlignBottom) {
        y = box.bottom() - size.height();
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawStaticText(QPointF(x, y), line);
}

} // namespace

void drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
              const QColor& colour, Qt::Alignment alignment) {
    drawCutLine(painter, box, text, font, colour, alignment, Qt::ElideRight);
}

void drawPathLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                  const QColor& colour, Qt::Alignment alignment) {
    drawCutLine(painter, box, text, font, colour, alignment, Qt::ElideMiddle);
}

TextWidths::TextWidths(const QFont& font) : m_font(font) {
    const QFontMetricsF metrics(font);
    // Pre-measures every ASCII code, 0 to 127, once per font.
    for (std::size_t code = 0; code < m_advances.size(); ++code) {
        m_advances[code] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(code)));
    }
}

double TextWidths::width(std::string_view text) const {
    double width = 0;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // A byte at or above 0x80 belongs to a multi-byte UTF-8 character, so the whole text is
        // measured as set instead of summed.
        if (code >= 0x80) {
            return QFontMetricsF(m_font).horizontalAdvance(displayText(text));
        }
        // For "ab", the width is the advance of 'a' plus the advance of 'b'.
        width += m_advances[code];
    }
    return width;
}

RowList::RowList(const QString& name, QAbstractListModel* model, RowDelegate* delegate,
                 bool uniform, QWidget* parent)
    : QListView(parent), m_delegate(delegate) {
    installAccessibleInterface<RowList, RowListAccessible>();
    setAccessibleName(name);
    // Before the model: changing the scroll mode looks up the row at the top, which would lay
    // every row out at once, at the width of a list not yet placed (and measure each row's
    // texts at it).
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModel(model);
    // The delegate is set after the model, so layouts run before this point see a different
    // delegate and skip the wrap logic in `doItemsLayout`.
    setItemDelegate(delegate);
    setUniformItemSizes(uniform);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(false);
    // Both the viewport and the frame take the app background, so no other colour shows around the
    // rows.
    setBackground(viewport(), FernwickTheme::appBackground());
    setBackground(this, FernwickTheme::appBackground());
    // An item view fills its viewport with the Base colour: below the last row too.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, FernwickTheme::appBackground());
    viewport()->setPalette(palette);
    // Scrolling is per pixel, so one arrow step moves 20 pixels rather than a row.
    verticalScrollBar()->setSingleStep(20);
    // Only wrapping delegates use the height cache and the shared-height answer, so only they need
    // these invalidations.
    if (delegate->wrapsTexts()) {
        // Any structural change drops every cached height and the shared-height answer;
        // `wrappedRowHeight` then resizes the cache to the new row count.
        const auto rowsChanged = [this] {
            m_shareHeightKnown = false;
            m_heights.clear();
        };
        connect(model, &QAbstractItemModel::modelReset, this, rowsChanged);
        connect(model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
        connect(model, &QAbstractItemModel::rowsMoved, this, rowsChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, rowsChanged);
        // A changed row is measured again at the next layout.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    m_shareHeightKnown = false;
                    // Changed rows are marked unmeasured, clamped to the cache's size. An empty
                    // cache gives last = -1, and the loop does nothing.
                    const int last = std::min(bottom.row(), static_cast<int>(m_heights.size()) - 1);
                    for (int row = std::max(0, top.row()); row <= last; ++row) {
                        m_heights[static_cast<std::size_t>(row)] = -1;
                    }
                });
    }
}

double RowList::wrapWidth() const {
    // The scroll bar's extent is always subtracted, shown or not, so the wrap width does not
    // change when the bar appears or disappears. The frame is subtracted on both sides.
    return width() - 2 * frameWidth() -
           style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

int RowList::wrappedRowHeight(const QModelIndex& index) const {
    const double width = wrapWidth();
    const auto count = static_cast<std::size_t>(model()->rowCount());
    // A new width or row count discards the whole cache; the widths are compared exactly.
    if (width != m_heightsWidth || m_heights.size() != count) {
        m_heights.assign(count, -1);
        m_heightsWidth = width;
    }
    const auto row = static_cast<std::size_t>(index.row());
    // A row outside the model's count is measured but not cached.
    if (row >= count) {
        return m_delegate->rowHeight(index, width);
    }
    int& height = m_heights[row];
    if (height < 0) {
        height = m_delegate->rowHeight(index, width);
    }
    return height;
}

void RowList::doItemsLayout() {
    // (Until the constructor sets the model and the delegate, there are no rows to ask about.)
    if (m_delegate->wrapsTexts() && itemDelegate() == m_delegate) {
        // Rows of one height are laid out at once, not measured one by one. The answer holds
        // until the rows or the width change.
        const double width = wrapWidth();
        // Recorded so `resizeEvent` can tell whether a resize changed the width rows were laid out
        // at.
        m_laidOutWidth = width;
        // `rowsShareHeight` may visit every row, so it is asked again only after the rows or the
        // width change.
        if (!m_shareHeightKnown || width != m_shareHeightWidth) {
            m_shareHeight = m_delegate->rowsShareHeight(*model(), width);
            m_shareHeightWidth = width;
            m_shareHeightKnown = true;
        }
        // For wrapping lists this answer replaces the `uniform` flag given to the constructor.
        setUniformItemSizes(m_shareHeight);
    }
    QListView::doItemsLayout();
}

void RowList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A resize that changes only the height never lays the rows out again.
    if (m_delegate->wrapsTexts() && event->size().width() != event->oldSize().width() &&
        wrapWidth() != m_laidOutWidth) {
        // Every row's height may change with the width its texts wrap to; not with the scroll
        // bar coming or going, which leaves that width as it is.
        scheduleDelayedItemsLayout();
    }
}

QRectF RowList::contentRectOf(int row) const {
    // Mirrors `RowDelegate::contentRect`, so the regions found here match those the delegate
    // hit-tested on a click.
    QRectF rect(visualRect(model()->index(row, 0)));
    if (m_delegate->wrapsTexts()) {
        rect.setWidth(std::min(rect.width(), wrapWidth()));
    }
    return rect;
}

QRect RowList::actionRect(int row, int action) const {
    for (const RowHit& hit : m_delegate->hits(contentRectOf(row), model()->index(row, 0))) {
        if (hit.action == action) {
            return hit.rect.toRect();
        }
    }
    // An empty rectangle when no region of the row has `action`.
    return {};
}

namespace {

// `control` kept among the row's `shown` controls (0 when there are none).
int controlIn(const std::vector<RowHit>& shown, int control) {
    // Clamps to the row's controls. With 3 controls, 5 gives 2 and -1 gives 0; with none,
    // min(control, -1) is raised to 0.
    return std::max(0, std::min(control, static_cast<int>(shown.size()) - 1));
}

} // namespace

void RowList::enableRowKeys() {
    // Autoscroll is off, so the item view's own current item never scrolls the list;
    // `focusControl` scrolls instead.
    m_rowKeys = true;
    // Tab reaches the list; a click on a row's control leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAutoScroll(false);
    // A reset forgets the focused row. The control index stays and is clamped in whichever row is
    // focused next.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { m_focusRow = -1; });
    // A reader hears the focused check box change as it is pressed.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom) {
                const int row = focusedRow();
                const int action = focusedAction();
                // Announced only when the changed range covers the focused row and its focused
                // control is a check box.
                if (row < top.row() || row > bottom.row() || action < 0 ||
                    !m_delegate->control(model()->index(row, 0), action).checkBox) {
                    return;
                }
                QAccessible::State checked;
                checked.checked = true;
                announcePartState(this, {row, controlIn(controls(row), m_focusControl)}, checked);
            });
}

std::vector<RowHit> RowList::controls(int row) const {
    std::vector<RowHit> result = m_delegate->hits(contentRectOf(row), model()->index(row, 0));
    // Stable, so controls with equal left edges keep the delegate's order; every control index in
    // this class counts in this order.
    std::stable_sort(result.begin(), result.end(), [](const RowHit& a, const RowHit& b) {
        return a.rect.left() < b.rect.left();
    });
    return result;
}

int RowList::rowWithControls(int row, int step) const {
    const int count = model()->rowCount();
    // The start row itself is checked first. A start outside the rows, such as -1 or the count,
    // returns -1 at once.
    for (int at = row; at >= 0 && at < count; at += step) {
        if (!m_delegate->hits(contentRectOf(at), model()->index(at, 0)).empty()) {
            return at;
        }
    }
    return -1;
}

int RowList::focusedRow() const {
    // A remembered row beyond the current row count, after removals, reads as no focus.
    return m_focusRow >= 0 && m_focusRow < model()->rowCount() ? m_focusRow : -1;
}

int RowList::focusedAction() const {
    const int row = focusedRow();
    if (row < 0) {
        return -1;
    }
    // The stored control index may exceed this row's controls and is clamped before use.
    const std::vector<RowHit> shown = controls(row);
    return shown.empty() ? -1
                         : shown[static_cast<std::size_t>(controlIn(shown, m_focusControl))].action;
}

void RowList::focusControl(int row, int control) {
    m_focusRow = row;
    // The control is clamped to the new row; `row` must be a valid row of the model.
    m_focusControl = controlIn(controls(row), control);
    scrollTo(model()->index(row, 0));
    viewport()->update();
    announcePartFocus(this, {row, m_focusControl});
}

void RowList::focusInEvent(QFocusEvent* event) {
    if (!m_rowKeys) {
        QListView::focusInEvent(event);
        return;
    }
    // The list keeps its own focused row (the item view's current item is not shown and, with
    // auto-scroll off, scrolls nothing); Shift+Tab comes in at that row's last control.
    QListView::focusInEvent(event);
    // Re-entry returns to the remembered row, else the first row that has a control; with no such
    // row, nothing takes focus.
    const int row = focusedRow() >= 0 ? focusedRow() : rowWithControls(0, 1);
    if (row >= 0) {
        // Shift+Tab enters at the last control. A row without controls gives -1, which is clamped
        // to 0. A fresh entry starts at control 0, a re-entry at the remembered one.
        focusControl(row, event->reason() == Qt::BacktabFocusReason
                              ? static_cast<int>(controls(row).size()) - 1
                              : (focusedRow() >= 0 ? m_focusControl : 0));
    }
}

void RowList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    // Repaints so the focus ring drawn by `paintEvent` disappears.
    viewport()->update();
}

bool RowList::focusNextPrevChild(bool next) {
    if (m_rowKeys && hasFocus() && focusedRow() >= 0) {
        const std::vector<RowHit> shown = controls(m_focusRow);
        const int control = controlIn(shown, m_focusControl) + (next ? 1 : -1);
        // Past either end of the row's controls, the item view moves the focus on.
        if (control >= 0 && control < static_cast<int>(shown.size())) {
            focusControl(m_focusRow, control);
            return true;
        }
    }
    return QListView::focusNextPrevChild(next);
}

void RowList::keyPressEvent(QKeyEvent* event) {
    const int row = m_rowKeys ? focusedRow() : -1;
    // Any modifier other than the keypad flag leaves the key to the item view.
    if (row < 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The search starts at the neighbouring row. At the first or last row with controls
        // nothing moves, but the key is still consumed.
        if (const int next = rowWithControls(row + (event->key() == Qt::Key_Up ? -1 : 1),
                                             event->key() == Qt::Key_Up ? -1 : 1);
            next >= 0) {
            // Keeps the control index, clamped in the new row, so moving down a column of buttons
            // stays in that column.
            focusControl(next, m_focusControl);
        }
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Clamped, so Left on the first control or Right on the last stays put.
        focusControl(row, controlIn(controls(row), m_focusControl) +
                              (event->key() == Qt::Key_Left ? -1 : 1));
        return;
    default:
        break;
    }
    if (event->key() == Qt::Key_Space || returnPressesFocusedButton(event, this)) {
        if (const int action = focusedAction(); action >= 0) {
            // Goes through `RowDelegate::press`, so a key press emits the same `triggered` as a
            // click.
            m_delegate->press(model()->index(row, 0), action);
        }
        return;
    }
    QListView::keyPressEvent(event);
}

void RowList::paintEvent(QPaintEvent* event) {
    // The ring is painted after the rows so it lies on top of them.
    QListView::paintEvent(event);
    const int row = m_rowKeys && hasFocus() ? focusedRow() : -1;
    if (row < 0 || !showsFocusRing(this)) {
        return;
    }
    const int action = focusedAction();
    for (const RowHit& hit : controls(row)) {
        if (hit.action == action) {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            // Drawn 2 points outside the control with corner radius 5, once for each of the row's
            // regions that carries the focused action.
            drawFocusRing(painter, hit.rect.adjusted(-2, -2, 2, 2), 5);
        }
    }
}

} // namespace fernwick::ui
