/*
 * Builds an icon-only StyledButton from an Unlabelled name and, in debug builds, asserts that the
 * name is not empty.
 */
#include "FernwickUI/Kit/IconButton.h"

namespace fernwick::ui {

IconButton::IconButton(const QString& name, ButtonLook look, QWidget* parent)
    : StyledButton(Unlabelled{name}, std::move(look), parent) {
    Q_ASSERT_X(!name.isEmpty(), "IconButton", "an icon-only button needs a name");
}

} // namespace fernwick::ui
