/*
 * Builds in-window confirmation dialogs: buildDialogBody lays out a wrapped title, a message and a
 * right-aligned button row, and returns that row for the caller to fill. The confirmation dialog
 * adds a red destructive button that accepts and a Cancel button that rejects, is the default and
 * takes the focus.
 */
#include "FernwickUI/Kit/ConfirmationDialog.h"

#include "FernwickUI/Kit/DialogButton.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace fernwick::ui {

QHBoxLayout* buildDialogBody(QDialog* dialog, QLabel* title, QLabel* message) {
    setBackground(dialog, Palette::dialogBackground());
    // Between 320 and 480 wide; the word-wrapped title and message break their lines within that
    // width.
    dialog->setMinimumWidth(320);
    dialog->setMaximumWidth(480);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(8);
    title->setWordWrap(true);
    message->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(message);
    layout->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch comes before any button, so the buttons the caller adds sit at the right edge.
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return buttons;
}

ConfirmationDialog::ConfirmationDialog(const QString& title, const QString& message,
                                       const QString& destructiveLabel, QWidget* parent)
    : InWindowDialog(parent),
      m_title(new WrappedLabel(title, uiFont(13, QFont::Bold), Qt::white, this)),
      m_message(new WrappedLabel(message, uiFont(11), Palette::dialogMessage(), this)),
      m_destructive(new DialogButton(QString(), this)),
      m_cancel(new DialogButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(title);
    // A "&" in the label is a character, not a mnemonic.
    m_destructive->setText(
        QString(destructiveLabel).replace(QLatin1Char('&'), QStringLiteral("&&")));
    QHBoxLayout* buttons = buildDialogBody(this, m_title, m_message);
    // The destructive choice never takes the keyboard's default: Return cancels.
    m_destructive->setAutoDefault(false);
    m_destructive->setDefault(false);
    QPalette palette = m_destructive->palette();
    palette.setColor(QPalette::ButtonText, Palette::destructiveRed());
    m_destructive->setPalette(palette);
    m_cancel->setAutoDefault(true);
    m_cancel->setDefault(true);
    connect(m_destructive, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Added in this order, Cancel ends up rightmost.
    buttons->addWidget(m_destructive);
    buttons->addWidget(m_cancel);
    // Focus starts on Cancel, so Space also picks the safe choice.
    m_cancel->setFocus();
}

void ConfirmationDialog::setTitle(const QString& title) {
    // Updates both the window title and the label, which the constructor set from the same text.
    setWindowTitle(title);
    m_title->setText(title);
}

} // namespace fernwick::ui
