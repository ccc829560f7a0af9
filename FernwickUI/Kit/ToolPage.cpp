/*
 * Builds the column every tool screen shares: a header bar, a divider, any added bars, a stacked
 * content area that takes all spare height, and a footer that starts hidden. The constructor
 * records where bars go, so addBar inserts them between the header's divider and the content.
 * addContent and showContent drive the stacked widget. The file also holds a solid rounded fill
 * widget, helpers that swap a StyledButton's look with its enabled state, and a builder for
 * centred empty-state pages.
 */
#include "FernwickUI/Kit/ToolPage.h"

#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace fernwick::ui {

namespace {

// Returns the bar and hands its row back through `row` for the caller to fill; the row is
// installed as the bar's layout.
QWidget* makeBar(QWidget* parent, int padding, QHBoxLayout*& row) {
    auto* bar = new QWidget(parent);
    setBackground(bar, FernwickTheme::cardBackground());
    row = new QHBoxLayout(bar);
    row->setContentsMargins(padding, padding, padding, padding);
    return bar;
}

} // namespace

ToolPage::ToolPage(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_title(makeLabel(title, title2(), Qt::white)),
      m_subtitle(makeLabel(subtitle, subheadline(), FernwickTheme::textSecondary())),
      m_content(new QStackedWidget(this)) {
    setBackground(this, FernwickTheme::appBackground());
    auto* layout = new QVBoxLayout(this);
    m_column = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QHBoxLayout* header = nullptr;
    QWidget* headerBar = makeBar(this, 18, header);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(8);
    m_titleRow->addWidget(m_title);
    titles->addLayout(m_titleRow);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_headerTrailing = new QHBoxLayout;
    header->addLayout(m_headerTrailing);
    layout->addWidget(headerBar);
    layout->addWidget(makeDivider(Qt::Horizontal, this));
    // The header bar sits at index 0 and its divider at 1, so this is 2. Each addBar advances it
    // by two, for the bar and its divider, which keeps bars in the order added and always above
    // the content.
    m_barInsertAt = layout->count();

    // Stretch 1 gives the content area every pixel the header, bars and footer leave over.
    layout->addWidget(m_content, 1);

    m_footerDivider = makeDivider(Qt::Horizontal, this);
    // makeBar fills m_footer through its reference argument.
    m_footerBar = makeBar(this, 16, m_footer);
    layout->addWidget(m_footerDivider);
    layout->addWidget(m_footerBar);
    setFooterVisible(false);
}

void ToolPage::setTitleIcon(const std::string& icon, const QColor& colour) {
    // Inserted at index 0, so the icon goes before the title; a second call puts another icon in
    // front of the first.
    m_titleRow->insertWidget(0, new IconView(icon, 17, colour, this));
}

void ToolPage::addBar(QWidget* bar) {
    // Both inserts advance the index, so the divider lands directly under its bar, and the next
    // bar goes under that divider.
    m_column->insertWidget(m_barInsertAt++, bar);
    m_column->insertWidget(m_barInsertAt++, makeDivider(Qt::Horizontal, this));
}

void ToolPage::addContent(QWidget* page) {
    // The stack shows the first page added until showContent picks another.
    m_content->addWidget(page);
}

void ToolPage::showContent(QWidget* page) {
    m_content->setCurrentWidget(page);
}

QWidget* ToolPage::currentContent() const {
    // Null while no page has been added.
    return m_content->currentWidget();
}

void ToolPage::setFooterVisible(bool visible) {
    m_footerDivider->setVisible(visible);
    m_footerBar->setVisible(visible);
}

RoundedFill::RoundedFill(const QColor& colour, double cornerRadius, QWidget* parent)
    : QWidget(parent), m_colour(colour), m_cornerRadius(cornerRadius) {}

void RoundedFill::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    // The whole widget rect is filled; a radius of 0 gives square corners.
    painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
}

// Background, text and icon colours go through withOpacity at 0.45. Dots, outline, trailing icon
// and badge keep their colours.
ButtonLook fadedLook(ButtonLook look) {
    look.background = withOpacity(look.background, 0.45);
    look.textColour = withOpacity(look.textColour, 0.45);
    look.iconColour = withOpacity(look.iconColour, 0.45);
    return look;
}

// The caller passes the unfaded look every time, so enabling the button again restores it exactly,
// and repeated disabling never fades a faded look.
void setButtonEnabled(StyledButton* button, const ButtonLook& look, bool enabled) {
    button->setEnabled(enabled);
    button->setLook(enabled ? look : fadedLook(look));
}

EmptyState makeEmptyState(const EmptyStateLook& look, QWidget* parent) {
    EmptyState state;
    state.widget = new QWidget(parent);
    auto* column = new QVBoxLayout(state.widget);
    column->setSpacing(look.spacing);
    // The stretches here and at the end share the spare height equally, which centres the column
    // vertically.
    column->addStretch(1);
    auto* icon = new IconView(look.icon, look.iconSize, look.iconColour, state.widget);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(makeLabel(look.title, look.titleFont, Qt::white, state.widget), 0,
                      Qt::AlignHCenter);
    QLabel* message =
        makeLabel(look.message, subheadline(), FernwickTheme::textSecondary(), state.widget);
    message->setAlignment(Qt::AlignHCenter);
    if (look.messageMaxWidth > 0) {
        // Centred by stretches rather than by an alignment flag: an aligned item gets its size
        // hint's height, one line of a wrapped text; a row passes the height the wrapped lines
        // need at the width they get.
        message->setWordWrap(true);
        message->setMaximumWidth(look.messageMaxWidth);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // Stretch 100 against 1 on each side lets the message take nearly all the row's width up
        // to its maximum. Any width left over is split evenly by the two side stretches, which
        // centres the message.
        row->addWidget(message, 100);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        column->addWidget(message, 0, Qt::AlignHCenter);
    }
    // With an empty label no button is made, and state.button stays null.
    if (!look.buttonLabel.isEmpty()) {
        state.button = new StyledButton(look.buttonLabel, ButtonStyle::bordered, QColor(),
                                        ControlSize::regular, state.widget);
        column->addWidget(state.button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return state;
}

} // namespace fernwick::ui
