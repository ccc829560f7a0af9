#include "FernwickUI/Kit/DialogButton.h"

#include <algorithm>

namespace fernwick::ui {

DialogButton::DialogButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QSize DialogButton::sizeHint() const {
    // Asked again after every change of the label (setText updates the geometry).
    QSize hint = QPushButton::sizeHint();
    hint.setWidth(
        std::max(hint.width(), fontMetrics().horizontalAdvance(text()) + 2 * kLabelInset));
    return hint;
}

QSize DialogButton::minimumSizeHint() const {
    return sizeHint();
}

} // namespace fernwick::ui
