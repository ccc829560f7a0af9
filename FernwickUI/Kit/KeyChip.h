#pragma once

#include "FernwickUI/Kit/StyledButton.h"

#include <QKeySequence>

namespace fernwick::ui {

/// A shortcut's text as this platform writes it ("Ctrl+Shift+Backspace").
QString shortcutText(const QKeySequence& keys);

/// A display-only chip: `look` drawn around `text`. It takes no focus and no clicks, and
/// assistive technology reads it as static text named by `text`, with nothing to press.
class KeyChip : public StyledButton {
    Q_OBJECT
public:
    KeyChip(const QString& text, ButtonLook look, QWidget* parent = nullptr);
};

} // namespace fernwick::ui
