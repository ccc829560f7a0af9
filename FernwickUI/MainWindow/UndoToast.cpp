/*
 * Shows a floating "Moved … to Trash" toast that slides up from the bottom of its parent with an
 * Undo button, and slides back out when dismissed. present() and dismiss() drive one 200 ms
 * animation between 0 and 1. Each animated value becomes m_progress, then the toast repositions
 * and repaints at that opacity, and it hides once a dismissal animation ends. Size and placement
 * come from the same constants: a shadow margin around a padded body holding the icon, the text
 * and Undo. Event filters on the parent and on an optional keep-clear widget reposition the toast
 * when either changes, and focus the toast took goes back to its earlier holder.
 */
#include "FernwickUI/MainWindow/UndoToast.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/Style/KeyboardFocus.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Style/SystemIcons.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace fernwick::ui {

namespace {
constexpr double kShadowRoom = 12;  // the shadow's radius on each side
constexpr double kShadowOffset = 4; // the shadow lies this far below
constexpr double kPaddingH = 16;
constexpr double kPaddingV = 10;
constexpr double kSpacing = 12;
constexpr double kBottomGap = 24;
constexpr double kClearance = 8; // above a widget the toast keeps clear of
constexpr double kIconSize = 13;

QFont textFont() {
    return uiFont(12, QFont::Medium);
}
QFont undoFont() {
    return uiFont(12, QFont::Bold);
}
double iconWidth() {
    return QFontMetricsF(systemIconFont(kIconSize)).horizontalAdvance(systemIconGlyph("trash"));
}
double undoWidth() {
    return QFontMetricsF(undoFont()).horizontalAdvance(QStringLiteral("Undo"));
}
} // namespace

UndoToast::UndoToast(QWidget* parent)
    : QWidget(parent),
      m_undo(new StyledButton(QStringLiteral("Undo"),
                              buttonLook(ButtonStyle::plain, undoFont(), Palette::undoActionBlue()),
                              this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Undo signals only while the toast is presented, so a click during the fade-out is ignored;
    // focus is given back either way.
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (m_presented) {
            emit undoRequested();
        }
        giveFocusBack();
    });
    // A click on the toast takes the focus to the toast, not to the window behind it; the
    // widget that had it before is kept to give it back.
    setFocusPolicy(Qt::ClickFocus);
    // Whenever focus moves from outside the toast into it, the widget it came from is noted for
    // giveFocusBack; moves within the toast leave the note unchanged.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inToast = [this](QWidget* widget) {
            return widget == this || isAncestorOf(widget);
        };
        if (now != nullptr && inToast(now) && old != nullptr && !inToast(old)) {
            m_focusBefore = old;
        }
    });
    // Hidden until present(); the finished handler below hides it again after a dismissal.
    hide();
    m_animation.setDuration(200);
    m_animation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        reposition();
        update();
    });
    // Runs when an animation in either direction ends; the toast is hidden only if it ended a
    // dismissal, shown by m_presented being false.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (!m_presented) {
            hide();
        }
    });
    // The parent is dereferenced here, so it must not be null; its resizes, moves and visibility
    // changes reach eventFilter.
    parent->installEventFilter(this);
}

// Restarts the animation from 0, so presenting again while visible slides in anew from below.
// m_progress is reset before repositioning, so the first frame sits just below the parent's bottom
// edge.
void UndoToast::present(const QString& name) {
    m_text = QStringLiteral("Moved ") + name + QStringLiteral(" to Trash");
    setAccessibleName(m_text);
    m_presented = true;
    resize(sizeHint());
    show();
    raise();
    m_animation.stop();
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.start();
    m_progress = 0;
    reposition();
    update();
}

// Does nothing when already dismissed. Otherwise animates from the current progress down to 0, so
// a toast still sliding in reverses from where it is instead of jumping.
void UndoToast::dismiss() {
    if (!m_presented) {
        return;
    }
    m_presented = false;
    m_animation.stop();
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(0.0);
    m_animation.start();
}

// Uses the message's natural width, but no more than the parent's width minus the gaps, shadow,
// padding, icon, Undo and spacings, and never less than 40. Example: natural 300 with room 180
// gives 180; room 20 gives 40.
double UndoToast::textWidth() const {
    const double natural = QFontMetricsF(textFont()).horizontalAdvance(m_text);
    // One line, shortened in the middle when the window is too narrow for it.
    const double room = parentWidget() != nullptr
                            ? parentWidget()->width() - 2 * kBottomGap - 2 * kShadowRoom -
                                  2 * kPaddingH - iconWidth() - undoWidth() - 2 * kSpacing
                            : natural;
    return std::max(40.0, std::min(natural, room));
}

QString UndoToast::shownText() const {
    // Elides in the middle, so both ends of the message stay visible, with half a pixel of slack
    // over textWidth.
    return QFontMetricsF(textFont()).elidedText(m_text, Qt::ElideMiddle, textWidth() + 0.5);
}

// The body's width is padding, icon, spacing, text, spacing and Undo; its height is padding plus
// one text line. The shadow room is added on every side, plus the offset below, and both sizes are
// rounded up.
QSize UndoToast::sizeHint() const {
    const double width =
        2 * kPaddingH + iconWidth() + kSpacing + textWidth() + kSpacing + undoWidth();
    const double height = 2 * kPaddingV + QFontMetricsF(textFont()).height();
    return {static_cast<int>(std::ceil(width + 2 * kShadowRoom)),
            static_cast<int>(std::ceil(height + 2 * kShadowRoom + kShadowOffset))};
}

// The body is inset by the shadow room on every side and by the shadow offset at the bottom as
// well, matching the room sizeHint adds.
QRectF UndoToast::bodyRect() const {
    return QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom,
                                   -kShadowRoom - kShadowOffset);
}

// Undo sits against the body's right padding and spans the body's full height.
QRectF UndoToast::undoRect() const {
    const QRectF body = bodyRect();
    return {body.right() - kPaddingH - undoWidth(), body.top(), undoWidth(), body.height()};
}

// Moves the event filter from the old widget to the new one, so only the current widget's changes
// reposition the toast. Passing null stops keeping clear, and passing the same widget returns
// early.
void UndoToast::keepClearOf(QWidget* widget) {
    if (m_clearOf == widget) {
        return;
    }
    if (m_clearOf) {
        m_clearOf->removeEventFilter(this);
    }
    m_clearOf = widget;
    if (widget != nullptr) {
        widget->installEventFilter(this);
    }
    if (isVisible()) {
        reposition();
    }
}

void UndoToast::reposition() {
    if (parentWidget() == nullptr) {
        return;
    }
    // Resizes first, because textWidth depends on the parent's current width, then places Undo
    // inside the new body.
    resize(sizeHint());
    m_undo->setGeometry(undoRect().toAlignedRect());
    const QSize area = parentWidget()->size();
    // The body's resting bottom is 24 above the parent's bottom, or 8 above the keep-clear
    // widget's top if that widget is visible and higher.
    double floor = area.height() - kBottomGap;
    if (m_clearOf && m_clearOf->isVisible()) {
        const QPoint top = m_clearOf->mapTo(parentWidget(), QPoint(0, 0));
        floor = std::min(floor, top.y() - kClearance);
    }
    // Turns the body's bottom into the widget's top, since the widget extends by the shadow room
    // plus the offset below the body. Example: floor 576 and height 90 give 576 − 90 + 16 = 502.
    const double restingTop = floor - height() + kShadowRoom + kShadowOffset;
    // Slides up from below the bottom edge as it enters.
    const double hiddenTop = area.height();
    // Interpolates from just below the parent at progress 0 to the resting top at 1. Example:
    // parent height 600, resting top 502 and progress 0.5 give 551.
    const double top = hiddenTop + (restingTop - hiddenTop) * m_progress;
    move((area.width() - width()) / 2, static_cast<int>(std::lround(top)));
}

// Repositions on geometry or visibility changes of the parent or the keep-clear widget; every
// event is still passed on unfiltered.
bool UndoToast::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                       event->type() == QEvent::Show || event->type() == QEvent::Hide;
    if ((watched == parentWidget() || watched == m_clearOf) && moved && isVisible()) {
        reposition();
    }
    return QWidget::eventFilter(watched, event);
}

void UndoToast::giveFocusBack() {
    // Only a focus the toast holds goes back: "Undo" may have raised an alert that has it now.
    QWidget* now = QApplication::focusWidget();
    if (now != nullptr && now != this && !isAncestorOf(now)) {
        return;
    }
    // Hands returnFocus the widget noted before the toast took focus, with m_focusHome's widget,
    // or else the parent, as the fallback.
    returnFocus(m_focusBefore, m_focusHome ? m_focusHome() : parentWidget());
}

// Accepts the press so it does not reach the window behind, then gives focus back at once.
void UndoToast::mousePressEvent(QMouseEvent* event) {
    event->accept();
    giveFocusBack();
}

void UndoToast::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole toast fades along with the slide, because the opacity follows m_progress clamped
    // to 0..1.
    painter.setOpacity(std::clamp(m_progress, 0.0, 1.0));
    const QRectF body = bodyRect();
    drawSoftShadow(painter, body, 10, blackAt(0.5), 12, kShadowOffset);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::dialogBackground());
    painter.drawRoundedRect(body, 10, 10);
    painter.setPen(QPen(whiteAt(0.12), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it is drawn sharp.
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    double x = body.left() + kPaddingH;
    drawSystemIcon(painter, QRectF(x, body.top(), iconWidth(), body.height()), "trash", kIconSize,
                   whiteAt(0.75));
    x += iconWidth() + kSpacing;
    painter.setFont(textFont());
    painter.setPen(Qt::white);
    // The text box is one pixel wider than textWidth, in line with the slack given to elision.
    painter.drawText(QRectF(x, body.top(), textWidth() + 1, body.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace fernwick::ui
