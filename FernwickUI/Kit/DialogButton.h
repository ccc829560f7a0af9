#pragma once

#include <QPushButton>
#include <QString>

namespace fernwick::ui {

/// A button of the small dialogs (questions and alerts): a push button that keeps 14 points on
/// each side of its label, whatever the label and whenever it is set. The style's own margin
/// leaves a long label touching the frame. GUI thread only.
class DialogButton : public QPushButton {
    Q_OBJECT
public:
    /// Room on each side of the label.
    static constexpr int kLabelInset = 14;

    explicit DialogButton(const QString& text = QString(), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace fernwick::ui
