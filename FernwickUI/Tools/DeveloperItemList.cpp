/*
 * Supplies the model and delegate for developer storage rows. The model keeps copies of the items
 * it is given and exposes them through roles; the texts role is a list indexed 0 name, 1 group, 2
 * path, 3 explanation, 4 recommendation, 5 size, 6 "Reveal". The tick state comes from a callback.
 * Items that cannot be cleaned report no check state, and get an info symbol and a tooltip
 * instead. The delegate's sizing, click regions and painting all come from `layoutRow`, and sizing
 * and painting also use `layoutColumn`, so they stay aligned.
 */
#include "FernwickUI/Tools/DeveloperItemList.h"

#include "FernwickUI/Kit/Badge.h"
#include "FernwickUI/Kit/CheckBox.h"
#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Style/SystemIcons.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace fernwick::ui {

namespace {

// Returned as the tooltip only for rows that cannot be cleaned.
constexpr const char* kNotCleanedHelp = "Not cleaned automatically — see the recommendation";
// Inset at both ends of the row: the checkbox starts 16 in from the left, and the size and Reveal
// block ends 16 in from the right.
constexpr double kInsetH = 16;
constexpr double kPaddingV = 10; // the row's own 4 plus the list's row inset
constexpr double kSpacing = 12;
constexpr double kColumnSpacing = 3;
// Size of the info symbol drawn in the checkbox's place.
constexpr double kInfoSize = 14;

// Fonts and looks built once, on the first call to `fonts()`, because the function-local static is
// initialised only then.
struct Fonts {
    QFont name = uiFont(13, QFont::DemiBold);
    QFont path = uiFont(10);
    QFont explanation = uiFont(11);
    QFont action = uiFont(10.5, QFont::Medium);
    QFont size = uiFont(14, QFont::Bold);
    ButtonLook reveal = buttonLook(ButtonStyle::bordered, uiFont(10), QColor(), ControlSize::mini);
    BadgeLook badge;

    Fonts() {
        badge.font = uiFont(9, QFont::Bold);
        badge.colour = FernwickTheme::primaryBlue();
    }
};

const Fonts& fonts() {
    static const Fonts instance;
    return instance;
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

// Where each part of a row goes; shared by painting and clicks.
struct RowGeometry {
    QRectF control;
    QRectF column;
    QRectF size;
    QRectF reveal;
};

// Width is the "Reveal" text plus the look's padding on each side; height is one line plus
// vertical padding. Sizing and layout both use it.
QSizeF revealSize() {
    const ButtonLook& look = fonts().reveal;
    const QFontMetricsF metrics(look.font);
    return {metrics.horizontalAdvance(QStringLiteral("Reveal")) + 2 * look.paddingH,
            metrics.height() + 2 * look.paddingV};
}

// The right block's width is the wider of the size text and the Reveal button. The size line and
// the button stack with a 4 gap, centred on the row. The column fills the space between the
// checkbox plus 12 and the right block minus 12, clamped at 0. For example, in a 600-wide row with
// a 60-wide size and a 50-wide button, the size spans 524–584 and the button spans 534–584.
RowGeometry layoutRow(const QRectF& row, const QString& sizeText) {
    RowGeometry geometry;
    geometry.control = checkBoxRect(row, row.left() + kInsetH);
    const QSizeF reveal = revealSize();
    const double sizeWidth = QFontMetricsF(fonts().size).horizontalAdvance(sizeText);
    const double sizeHeight = lineHeight(fonts().size);
    const double rightWidth = std::max(sizeWidth, reveal.width());
    const double right = row.right() - kInsetH;
    const double rightTop = row.center().y() - (sizeHeight + 4 + reveal.height()) / 2;
    geometry.size = QRectF(right - rightWidth, rightTop, rightWidth, sizeHeight);
    geometry.reveal = QRectF(QPointF(right - reveal.width(), rightTop + sizeHeight + 4), reveal);
    const double left = geometry.control.right() + kSpacing;
    geometry.column =
        QRectF(left, row.top() + kPaddingV, std::max(0.0, right - rightWidth - kSpacing - left),
               row.height() - 2 * kPaddingV);
    return geometry;
}

// Draws a picture of a button; the click comes from `hits`, not a widget. The outline is drawn
// only when its colour has alpha.
void paintReveal(QPainter& painter, const QRectF& box) {
    const ButtonLook& look = fonts().reveal;
    painter.setPen(look.outline.alpha() > 0 ? QPen(look.outline, look.outlineWidth) : Qt::NoPen);
    painter.setBrush(look.background);
    painter.drawRoundedRect(box, look.cornerRadius, look.cornerRadius);
    painter.setFont(look.font);
    painter.setPen(look.textColour);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Reveal"));
}

// The heights of the middle column's texts at its width: the name (beside its group badge),
// the explanation and the recommendation wrap; the path keeps to one line.
struct ColumnLayout {
    QSizeF name;
    double nameLine = 0;
    QSizeF badge;
    double path = 0;
    double explanation = 0;
    double action = 0;
    double height = 0;
};

// The name's wrap width leaves room for the badge plus an 8 gap. The height is the name line, the
// path line, the explanation and the recommendation, plus three gaps of 3. For example, 17 + 13 +
// 30 + 14 + 9 gives 83.
ColumnLayout layoutColumn(const QStringList& texts, double width) {
    const Fonts& f = fonts();
    ColumnLayout column;
    column.badge = badgeSize(texts.value(1), f.badge);
    column.name =
        wrappedTextSize(texts.value(0), f.name, std::max(0.0, width - column.badge.width() - 8));
    column.nameLine = std::max(column.name.height(), column.badge.height());
    column.path = lineHeight(f.path);
    column.explanation = wrappedTextSize(texts.value(3), f.explanation, width).height();
    column.action = wrappedTextSize(texts.value(4), f.action, width).height();
    column.height =
        column.nameLine + column.path + column.explanation + column.action + 3 * kColumnSpacing;
    return column;
}

} // namespace

DeveloperItemModel::DeveloperItemModel(std::function<bool(const Uuid&)> isTicked, QObject* parent)
    : IdRowModel(parent), m_isTicked(std::move(isTicked)) {}

// Ids are collected in row order before the items move into `m_items`.
void DeveloperItemModel::setItems(std::vector<DeveloperStorageItem> items) {
    std::vector<Uuid> ids;
    ids.reserve(items.size());
    for (const auto& it : items) {
        ids.push_back(it.id);
    }
    // Same ids: the rows repaint in place from the new copies.
    m_items = std::move(items);
    setIds(std::move(ids), {});
}

// `row` must be a valid row; `data` checks it against `rowCount` before calling.
const DeveloperStorageItem& DeveloperItemModel::item(int row) const {
    return m_items[static_cast<std::size_t>(row)];
}

QVariant DeveloperItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DeveloperStorageItem& it = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return plainText(it.name);
    case RowRole::texts:
        return QStringList{plainText(it.name),
                           plainText(it.groupName),
                           plainText(it.path),
                           plainText(it.explanation),
                           plainText(it.recommendedAction),
                           plainText(it.formattedSize()),
                           QStringLiteral("Reveal")};
    case RowRole::icon:
        return it.canClean ? QString() : QStringLiteral("info.circle");
    case RowRole::id:
        return QString::fromStdString(it.id.text());
    // An invalid value means "no checkbox": `hits` and `paintRow` test `isValid` to decide between
    // checkbox and info symbol.
    case Qt::CheckStateRole:
        if (!it.canClean) {
            return {};
        }
        // The tick comes from the view's set through the callback, not from the item's
        // `isSelected`.
        return m_isTicked(it.id) ? Qt::Checked : Qt::Unchecked;
    case likelyActiveRole:
        return it.likelyActive;
    case Qt::ToolTipRole:
        return it.canClean ? QVariant() : QVariant(QString::fromUtf8(kNotCleanedHelp));
    default:
        return {};
    }
}

// Only the width matters, so a zero-height row is laid out. The height is the taller of the column
// and the right stack (size line + 4 + button), plus 10 at top and bottom, rounded up.
int DeveloperItemDelegate::rowHeight(const QModelIndex& index, double width) const {
    const QStringList texts = index.data(RowRole::texts).toStringList();
    const RowGeometry geometry = layoutRow(QRectF(0, 0, width, 0), texts.value(5));
    const ColumnLayout column = layoutColumn(texts, geometry.column.width());
    const double right = lineHeight(fonts().size) + 4 + revealSize().height();
    return static_cast<int>(std::ceil(std::max(column.height, right) + 2 * kPaddingV));
}

// The checkbox region is offered only on rows with a check state; Reveal is offered on every row.
std::vector<RowHit> DeveloperItemDelegate::hits(const QRectF& row, const QModelIndex& index) const {
    const RowGeometry geometry = layoutRow(row, index.data(RowRole::texts).toStringList().value(5));
    std::vector<RowHit> result;
    if (index.data(Qt::CheckStateRole).isValid()) {
        result.push_back({geometry.control, toggle});
    }
    result.push_back({geometry.reveal, reveal});
    return result;
}

// Accessible name for each action: "Select <name>" for the tick, "Reveal <name>" otherwise; the
// flag is true only for the tick.
RowControl DeveloperItemDelegate::control(const QModelIndex& index, int action) const {
    const QString name = index.data(Qt::DisplayRole).toString();
    return action == toggle ? RowControl{QStringLiteral("Select ") + name, true}
                            : RowControl{QStringLiteral("Reveal ") + name, false};
}

// The symbol's rectangle is computed as in `layoutRow` and widened by 2 on each side. Anywhere
// else the tooltip is hidden and the event ignored, yet the method still returns true.
bool DeveloperItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                      const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // The help text belongs to the information symbol alone.
    const QString help = index.data(Qt::ToolTipRole).toString();
    const QRectF symbol = checkBoxRect(QRectF(option.rect), option.rect.left() + kInsetH);
    if (event->type() == QEvent::ToolTip && !help.isEmpty() &&
        symbol.adjusted(-2, -2, 2, 2).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), help, view);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void DeveloperItemDelegate::paintRow(QPainter& painter, const QRectF& row,
                                     const QModelIndex& index) const {
    const Fonts& f = fonts();
    const QStringList texts = index.data(RowRole::texts).toStringList();
    const RowGeometry geometry = layoutRow(row, texts.value(5));

    const QVariant tick = index.data(Qt::CheckStateRole);
    if (tick.isValid()) {
        paintCheckBox(painter, geometry.control, tick.toInt() == Qt::Checked);
    } else {
        drawSystemIcon(painter, geometry.control, "info.circle", kInfoSize,
                       FernwickTheme::textMuted());
    }

    const QRectF& column = geometry.column;
    const ColumnLayout layout = layoutColumn(texts, column.width());
    double top = column.top();
    // The name, then its group badge 8 to the right, both centred on the name's lines.
    drawWrapped(painter,
                QRectF(column.left(), top + (layout.nameLine - layout.name.height()) / 2,
                       std::max(0.0, column.width() - layout.badge.width() - 8),
                       layout.name.height()),
                texts.value(0), f.name, Qt::white);
    // The badge is placed at the name's measured width plus 8, so it follows short names rather
    // than the column's right edge.
    paintBadge(painter,
               QPointF(column.left() + layout.name.width() + 8,
                       top + (layout.nameLine - layout.badge.height()) / 2),
               texts.value(1), f.badge);
    top += layout.nameLine + kColumnSpacing;
    const double pathHeight = QFontMetricsF(f.path).height();
    drawPathLine(painter, QRectF(column.left(), top, column.width(), pathHeight), texts.value(2),
                 f.path, FernwickTheme::textMuted());
    top += pathHeight + kColumnSpacing;
    drawWrapped(painter, QRectF(column.left(), top, column.width(), layout.explanation),
                texts.value(3), f.explanation, FernwickTheme::textSecondary());
    top += layout.explanation + kColumnSpacing;
    // The recommendation's colour depends on whether the item is marked likely active.
    const bool likelyActive = index.data(DeveloperItemModel::likelyActiveRole).toBool();
    drawWrapped(painter, QRectF(column.left(), top, column.width(), layout.action), texts.value(4),
                f.action,
                likelyActive ? Palette::likelyActiveAction() : FernwickTheme::developerGreen());

    // The size is drawn right-aligned and on one line within the rectangle `layoutRow` reserved
    // for it.
    painter.setFont(f.size);
    painter.setPen(FernwickTheme::accentCyan());
    painter.drawText(geometry.size, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                     texts.value(5));
    // Drawn at the same rectangle `hits` uses for the reveal click.
    paintReveal(painter, geometry.reveal);
}

} // namespace fernwick::ui
