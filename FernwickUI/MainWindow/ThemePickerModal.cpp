/*
 * Builds the theme picker dialog: a header with a close button, a description, a scrolling column
 * with one ThemeCard per theme from allTreemapThemes(), and a Done button. Each card is a
 * checkable button whose children ignore the mouse, so every click lands on the card itself.
 * Clicking a card sets AppState's current theme and recomputes the treemap layout. A click does
 * not mark the card; instead the dialog listens to AppState::currentThemeChanged, and refresh()
 * sets a card active when its theme equals the current one. Done and close both run finish(),
 * which clears AppState's active modal before rejecting the dialog.
 */
#include "FernwickUI/MainWindow/ThemePickerModal.h"

#include "FernwickUI/Kit/CardFrame.h"
#include "FernwickUI/Kit/IconButton.h"
#include "FernwickUI/Kit/KeyChip.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/State/ActiveModal.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace fernwick::ui {

namespace {

/// The strip of swatches on its dark rounded ground.
class SwatchStrip : public QWidget {
public:
    explicit SwatchStrip(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        // Paints a rounded rectangle of radius 5, filled with 40% black and with no outline,
        // behind the swatches its layout holds.
        CardFrame::paint(painter, QRectF(rect()), 5, blackAt(0.4), Qt::transparent, 0);
    }
};

// Makes the widget and each descendant that exists at call time ignore the mouse, so presses fall
// through to the nearest ancestor that still takes them; children added afterwards are not
// covered.
void passClicksThrough(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

} // namespace

ThemeCard::ThemeCard(TreemapTheme theme, QWidget* parent)
    : QAbstractButton(parent), m_theme(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    auto* strip = new SwatchStrip(this);
    auto* swatches = new QHBoxLayout(strip);
    swatches->setContentsMargins(3, 3, 3, 3);
    swatches->setSpacing(4);
    // Builds one rounded 14×26 bar per preview colour. The first bar is kept for firstSwatch(),
    // which stays null if previewColors gives no colours.
    for (const QColor& colour : previewColors(theme)) {
        QWidget* swatch = makeRoundedBar(QSize(14, 26), colour, 3, strip);
        swatches->addWidget(swatch);
        if (m_firstSwatch == nullptr) {
            m_firstSwatch = swatch;
        }
    }
    row->addWidget(strip);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(makeLabel(plainText(std::string(displayName(theme))),
                                 uiFont(12, QFont::DemiBold), Qt::white, this));
    ButtonLook badge;
    badge.font = uiFont(9, QFont::Bold);
    badge.textColour = Palette::sizeGreen();
    badge.paddingH = 5;
    badge.paddingV = 1;
    badge.background = withOpacity(Palette::sizeGreen(), 0.15);
    badge.cornerRadius = 3;
    m_badge = new KeyChip(QStringLiteral("ACTIVE"), badge, this);
    nameRow->addWidget(m_badge);
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    texts->addWidget(
        makeLabel(plainText(std::string(subtitle(theme))), uiFont(10), whiteAt(0.5), this));
    row->addLayout(texts, 1);
    m_check = new IconView("checkmark.circle.fill", 16, Palette::sizeGreen(), this);
    row->addWidget(m_check);
    // Must run after every child is built, because passClicksThrough only reaches existing
    // children. It also switches off the card's own mouse input, which the next line turns back
    // on.
    passClicksThrough(this);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAccessibleName(plainText(std::string(displayName(theme))));
    setAccessibleDescription(plainText(std::string(subtitle(theme))));
    // Checkable, so assistive technology reports the active card as checked; the empty
    // nextCheckState means a click alone never changes that state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not move keyboard focus onto a card.
    setFocusPolicy(Qt::TabFocus);
    // Starts inactive with the badge and check hidden; the picker's refresh() activates the
    // current theme's card afterwards.
    setActive(false);
}

// Keeps m_active, the checked state and the visibility of the badge and check in step, then
// repaints so the fill and outline follow.
void ThemeCard::setActive(bool active) {
    m_active = active;
    setChecked(active);
    m_badge->setVisible(active);
    m_check->setVisible(active);
    update();
}

void ThemeCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Active: a 12% white fill with an accent-blue 1-pixel outline. Inactive: a 4% white fill with
    // an 8% white outline. The radius of 8 matches the focus ring below.
    CardFrame::paint(painter, QRectF(rect()), 8, whiteAt(m_active ? 0.12 : 0.04),
                     m_active ? Palette::accentBlue() : whiteAt(0.08), 1);
    if (showsFocusRing(this)) {
        drawFocusRing(painter, QRectF(rect()), 8);
    }
}

void ThemeCard::keyPressEvent(QKeyEvent* event) {
    // When returnPressesFocusedButton accepts the key, the card is clicked as a mouse would click
    // it, emitting clicked; any other key gets the default button handling.
    if (returnPressesFocusedButton(event, this)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

ThemePickerModal::ThemePickerModal(AppState& state, QWidget* parent)
    : QDialog(parent), m_state(state) {
    setWindowTitle(modalTitle(ActiveModal::theme));
    setFixedSize(460, 520);
    setBackground(this, Palette::themePickerBackground());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->addWidget(new IconView("paintpalette.fill", 16, Palette::accentBlue(), this));
    header->addWidget(
        makeLabel(modalTitle(ActiveModal::theme), uiFont(15, QFont::Bold), Qt::white, this));
    header->addStretch(1);
    ButtonLook close;
    close.icon = "xmark.circle.fill";
    close.iconSize = 14;
    close.iconColour = whiteAt(0.4);
    close.paddingH = 0;
    close.paddingV = 0;
    m_close = new IconButton(QStringLiteral("Close"), close, this);
    connect(m_close, &QAbstractButton::clicked, this, &ThemePickerModal::finish);
    header->addWidget(m_close);
    column->addLayout(header);

    QLabel* description =
        makeLabel(QStringLiteral("Select any of the 8 palettes to customize the interactive disk "
                                 "treemap visualization in real time."),
                  uiFont(12), whiteAt(0.6), this);
    description->setWordWrap(true);
    column->addWidget(description);

    m_list = new QScrollArea(this);
    m_list->setAccessibleName(QStringLiteral("Color Themes"));
    // Tab goes from card to card; a click lets the keys scroll the list.
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setMaximumHeight(380);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* cards = new QWidget;
    setBackground(cards, Palette::themePickerBackground());
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 2, 0, 2);
    cardColumn->setSpacing(8);
    // Cards are created in the order allTreemapThemes gives, and m_cards keeps that order; each
    // lambda captures its theme by value.
    for (const TreemapTheme theme : allTreemapThemes()) {
        auto* card = new ThemeCard(theme, cards);
        connect(card, &QAbstractButton::clicked, this, [this, theme] {
            m_state.setCurrentTheme(theme);
            // The card marks are not touched here; they follow from currentThemeChanged through
            // refresh(). The layout is recomputed for a fixed 900×550 rectangle at the origin.
            m_state.computeTreemapLayout(Rect{0, 0, 900, 550});
        });
        cardColumn->addWidget(card);
        m_cards.push_back(card);
    }
    // The list is capped at 380 pixels high, so cards beyond that are reached by scrolling.
    m_list->setWidget(cards);
    column->addWidget(m_list, 1);

    auto* done = new StyledButton(
        QStringLiteral("Done"),
        buttonLook(ButtonStyle::borderedProminent, uiFont(13), Palette::systemBlue()), this);
    done->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(done, &QAbstractButton::clicked, this, &ThemePickerModal::finish);
    column->addSpacing(4);
    column->addWidget(done);

    // Connected before the first refresh() below, so the marks at construction and after every
    // later theme change come from the same code.
    connect(&m_state, &AppState::currentThemeChanged, this, &ThemePickerModal::refresh);
    refresh();
}

void ThemePickerModal::refresh() {
    for (ThemeCard* card : m_cards) {
        // A card is active only when its theme equals the current one; if none matches, no card is
        // marked.
        card->setActive(card->theme() == m_state.currentTheme());
    }
}

void ThemePickerModal::finish() {
    // Clears the active modal in AppState first, so the state no longer names this sheet. It then
    // closes with reject(), which leaves the theme already applied.
    m_state.setActiveModal(std::nullopt);
    reject();
}

} // namespace fernwick::ui
