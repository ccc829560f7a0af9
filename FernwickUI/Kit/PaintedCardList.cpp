/*
 * Draws a column of cards in one widget and exposes each card to assistive technology as a list
 * item. The height of every card comes from tops(), a cache of card tops keyed by width. Painting,
 * cardRect, the size hints and heightForWidth all read that cache, so they agree on where each
 * card lies. setRowCount and setContentHeight clear the cache and ask the layout again. The
 * accessible children are CardParts, which the PartCache of CardListAccessible makes on first use;
 * each card reads its rectangle and its texts back from the list on every question.
 */
#include "FernwickUI/Kit/PaintedCardList.h"

#include "FernwickUI/Kit/PaintedWidgetAccessible.h"
#include "FernwickUI/Style/FernwickTheme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace fernwick::ui {

namespace {

/// One card: an item read as the texts it draws.
class CardPart final : public PaintedPart {
public:
    CardPart(PaintedCardList* list, QAccessibleInterface* parent, int row)
        : PaintedPart(list, parent, row) {}

    // A kept part whose row is gone after setRowCount shrinks the list reports invalid, so the
    // cache makes a fresh one if that row comes back.
    bool isValid() const override { return PaintedPart::isValid() && key() < list()->rowCount(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // A card reports no state but `invalid`: it cannot be focused or selected.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }

protected:
    QRect ownerRect() const override { return list()->cardRect(key()).toAlignedRect(); }
    // The card's texts in drawing order become one name, for example "Report, 3 pages".
    QString name() const override { return list()->rowTexts(key()).join(QStringLiteral(", ")); }

private:
    // The owner is always the PaintedCardList that made this part, so the downcast holds.
    PaintedCardList* list() const { return static_cast<PaintedCardList*>(owner()); }
};

class CardListAccessible final : public PaintedWidgetAccessible {
public:
    explicit CardListAccessible(PaintedCardList* list)
        : PaintedWidgetAccessible(list, QAccessible::List) {}

    int childCount() const override { return list()->rowCount(); }

protected:
    PaintedPart* makePart(int index) const override {
        // The const_cast is needed because makePart is const, but the part keeps a non-const
        // parent pointer.
        return new CardPart(list(), const_cast<CardListAccessible*>(this), index);
    }
    // A linear scan over the cards. A point in the spacing between cards, or below the last card,
    // gives -1, and child(-1) then gives no child.
    int partAt(const QPoint& point) const override {
        for (int row = 0; row < list()->rowCount(); ++row) {
            if (list()->cardRect(row).contains(point)) {
                return row;
            }
        }
        return -1;
    }

private:
    PaintedCardList* list() const { return static_cast<PaintedCardList*>(widget()); }
};

} // namespace

PaintedCardList::PaintedCardList(const QString& name, int rowHeight, int spacing, int padding,
                                 double cornerRadius, RowPainter paintRow, RowTexts rowTexts,
                                 QWidget* parent)
    : QWidget(parent), m_rowHeight(rowHeight), m_spacing(spacing), m_padding(padding),
      m_cornerRadius(cornerRadius), m_paintRow(std::move(paintRow)),
      m_rowTexts(std::move(rowTexts)) {
    // Every PaintedCardList is read through CardListAccessible; the factory is installed by the
    // first list made.
    installAccessibleInterface<PaintedCardList, CardListAccessible>();
    setAccessibleName(name);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Expanding width and fixed height, with heightForWidth, so the layout sets the height from
    // the width it gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PaintedCardList::setRowCount(int count) {
    // A negative count shows no cards.
    m_rowCount = std::max(0, count);
    // A widget's width is never -1, so the next tops() call rebuilds the cache.
    m_topsWidth = -1;
    updateGeometry();
    update();
}

void PaintedCardList::setContentHeight(ContentHeight contentHeight) {
    m_contentHeight = std::move(contentHeight);
    m_topsWidth = -1;
    updateGeometry();
    update();
}

// Each entry is the previous top plus the card's height plus the spacing. With rowHeight 40,
// spacing 8 and three rows, the entries are 0, 48, 96 and 144. The last entry is the bottom of the
// column plus one spacing.
const std::vector<int>& PaintedCardList::tops(int width) const {
    if (m_topsWidth != width) {
        m_tops.assign(1, 0);
        m_tops.reserve(static_cast<std::size_t>(m_rowCount) + 1);
        // The room inside the padding. It is never negative, even when the width is smaller than
        // both paddings.
        const double content = std::max(0, width - 2 * m_padding);
        for (int row = 0; row < m_rowCount; ++row) {
            int height = m_rowHeight;
            if (m_contentHeight) {
                // A card's height is its content height plus both paddings, rounded up and never
                // below rowHeight. For example, with padding 12 and content that needs 50.3, the
                // height is ceil(74.3) = 75.
                height = std::max(height, static_cast<int>(std::ceil(m_contentHeight(row, content) +
                                                                     2 * m_padding)));
            }
            m_tops.push_back(m_tops.back() + height + m_spacing);
        }
        m_topsWidth = width;
    }
    return m_tops;
}

int PaintedCardList::totalHeight(int width) const {
    // The last entry less the trailing spacing. For the entries 0, 48, 96 and 144 this gives 136.
    // With no cards the height is 0, not -spacing.
    return m_rowCount == 0 ? 0 : tops(width).back() - m_spacing;
}

QRectF PaintedCardList::cardRect(int row) const {
    // There is no bounds check: `row` must lie in [0, rowCount).
    const std::vector<int>& at = tops(width());
    const auto index = static_cast<std::size_t>(row);
    // The card's height is the distance to the next top less the spacing. For row 1 of 0, 48, 96
    // this is 48 − 8 = 40.
    return {0, static_cast<double>(at[index]), static_cast<double>(width()),
            static_cast<double>(at[index + 1] - at[index] - m_spacing)};
}

void PaintedCardList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tops cache rebuilds itself for the new width on next use. updateGeometry is only needed
    // so that the layout asks heightForWidth again.
    if (m_contentHeight) {
        // Cards whose texts wrap at the new width may change height.
        updateGeometry();
    }
}

QSize PaintedCardList::sizeHint() const {
    return {200, totalHeight()};
}

QSize PaintedCardList::minimumSizeHint() const {
    // Cards whose texts wrap are never lower than with one line each; how much higher follows
    // the width the layout gives (heightForWidth).
    const int base = m_rowCount == 0 ? 0 : m_rowCount * (m_rowHeight + m_spacing) - m_spacing;
    return {0, m_contentHeight ? base : totalHeight()};
}

int PaintedCardList::heightForWidth(int width) const {
    return totalHeight(width);
}

void PaintedCardList::paintEvent(QPaintEvent* event) {
    // Reset before the early return, so an empty list reports 0 cards painted.
    m_lastPainted = 0;
    if (m_rowCount == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect exposed = event->rect();
    // The cards whose top lies above the exposed bottom and whose next lies below its top.
    const std::vector<int>& at = tops(width());
    // upper_bound runs over every top except the last entry, which is the bottom. One before the
    // first top greater than y is the card whose top is at or above y. With tops 0, 48, 96, 144, y
    // = 50 gives row 1, and y = 44 (in the gap) gives row 0. The clamp keeps a y above the first
    // top or below the last card inside [0, rowCount − 1].
    const auto rowAt = [&](int y) {
        const auto after = std::upper_bound(at.begin(), at.end() - 1, y);
        return std::clamp(static_cast<int>(after - at.begin()) - 1, 0, m_rowCount - 1);
    };
    const int first = rowAt(exposed.top());
    const int last = rowAt(exposed.bottom());
    for (int row = first; row <= last; ++row) {
        const QRectF card = cardRect(row);
        painter.setPen(Qt::NoPen);
        painter.setBrush(FernwickTheme::cardBackground());
        painter.drawRoundedRect(card, m_cornerRadius, m_cornerRadius);
        // save and restore keep whatever paintRow sets on the painter from leaking into the next
        // card's background.
        painter.save();
        m_paintRow(painter, card.adjusted(m_padding, m_padding, -m_padding, -m_padding), row);
        painter.restore();
        ++m_lastPainted;
    }
}

} // namespace fernwick::ui
