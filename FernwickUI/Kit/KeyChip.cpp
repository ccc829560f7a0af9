#include "FernwickUI/Kit/KeyChip.h"

#include "FernwickUI/Kit/PaintedWidgetAccessible.h"

#include <QAccessibleWidget>

namespace fernwick::ui {

namespace {

// A chip shows text: a button's role and its press action would offer what does nothing.
class KeyChipAccessible : public QAccessibleWidget {
public:
    explicit KeyChipAccessible(QWidget* chip) : QAccessibleWidget(chip, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? nullptr
                                                    : QAccessibleWidget::interface_cast(type);
    }
};

} // namespace

QString shortcutText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

KeyChip::KeyChip(const QString& text, ButtonLook look, QWidget* parent)
    : StyledButton(text, std::move(look), parent) {
    installAccessibleInterface<KeyChip, KeyChipAccessible>();
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace fernwick::ui
