#pragma once

#include <QAbstractButton>

namespace fernwick::ui {

/// An on/off switch: a rounded track, tinted when on, with a white knob at the end it points to.
/// Checkable; a click flips it and emits `toggled`. Tab reaches it (it then shows the keyboard
/// focus ring around its track) and Space flips it. It draws no label of its own: `name`, what
/// it switches, is what assistive technology reads. GUI thread only.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(const QString& name, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fernwick::ui
