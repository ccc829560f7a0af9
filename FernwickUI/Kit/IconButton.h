#pragma once

#include "FernwickUI/Kit/StyledButton.h"

namespace fernwick::ui {

/// A StyledButton that shows only its look's icon (no label). It cannot be made without the
/// name assistive technology reads for it: what its tooltip says where it has one, otherwise
/// what it does ("Close", "Clear Search"). GUI thread only.
class IconButton : public StyledButton {
    Q_OBJECT
public:
    IconButton(const QString& name, ButtonLook look, QWidget* parent = nullptr);
};

} // namespace fernwick::ui
