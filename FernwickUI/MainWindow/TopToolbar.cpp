/*
 * Builds the fixed 48-pixel top bar: an icon-and-name mark at the left, the search field between
 * two equal stretches, and a group of buttons at the right. The Apps button opens its tool through
 * AppState::openTool, while three icon-only buttons each set AppState's active modal directly.
 * Every button's look starts from toolbarButtonLook, so they share one translucent fill, outline
 * and corner radius. The button lambdas capture the state by reference, so it must outlive the
 * toolbar.
 */
#include "FernwickUI/MainWindow/TopToolbar.h"

#include "FernwickUI/Kit/IconButton.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/MainWindow/SearchField.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QHBoxLayout>

namespace fernwick::ui {

namespace {

// Icon and text take the same colour, over a 6% white fill with a 12% white outline and 6-pixel
// corners; callers adjust the font and padding afterwards.
ButtonLook toolbarButtonLook(const std::string& icon, double iconSize, const QColor& colour) {
    ButtonLook look;
    look.icon = icon;
    look.iconSize = iconSize;
    look.iconColour = colour;
    look.textColour = colour;
    look.background = whiteAt(0.06);
    look.cornerRadius = 6;
    look.outline = whiteAt(0.12);
    return look;
}

} // namespace

TopToolbar::TopToolbar(AppState& state, QWidget* parent) : QWidget(parent) {
    setFixedHeight(48);
    setBackground(this, Palette::toolbarBackground());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 0, 16, 0);
    row->setSpacing(12);

    m_mark = new QWidget(this);
    auto* mark = new QHBoxLayout(m_mark);
    mark->setContentsMargins(0, 0, 0, 0);
    mark->setSpacing(8);
    mark->addWidget(new IconView("internaldrive.fill", 14, Palette::accentBlue(), m_mark));
    mark->addWidget(makeLabel(QStringLiteral("Tarnbrook Ridar"), uiFont(13, QFont::DemiBold),
                              Qt::white, m_mark));
    row->addWidget(m_mark);
    // Equal stretches on both sides keep the search field centred in the space between the mark
    // and the buttons.
    row->addStretch(1);
    m_search = new SearchField(state, this);
    row->addWidget(m_search);
    row->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    ButtonLook apps = toolbarButtonLook("app.badge.checkmark", 12, whiteAt(0.85));
    apps.font = uiFont(12, QFont::Medium);
    apps.spacing = 5;
    apps.paddingH = 10;
    apps.paddingV = 5;
    m_apps = new StyledButton(QStringLiteral("Apps"), apps, this);
    connect(m_apps, &QAbstractButton::clicked, this,
            [&state] { state.openTool(ActiveModal::apps); });
    buttons->addWidget(m_apps);
    // One icon-only button per entry: its icon, the opacity of its white icon, the tooltip text
    // (also passed to IconButton as the button's text) and the modal it opens.
    struct ModalButton {
        const char* icon;
        double opacity;
        const char* tooltip;
        ActiveModal modal;
    };
    for (const ModalButton& spec :
         {ModalButton{"waveform.path.ecg", 0.75, "System Resource Monitor",
                      ActiveModal::systemMonitor},
          ModalButton{"keyboard", 0.75, "Keyboard Shortcuts", ActiveModal::shortcuts},
          ModalButton{"paintpalette.fill", 0.85, "Color Themes (8 Palettes Available)",
                      ActiveModal::theme}}) {
        ButtonLook look = toolbarButtonLook(spec.icon, 13, whiteAt(spec.opacity));
        look.paddingH = 0;
        look.paddingV = 0;
        const QString tooltip = QString::fromUtf8(spec.tooltip);
        auto* button = new IconButton(tooltip, look, this);
        // Fixed 28×28 squares with zero padding, so the three icons sit in buttons of the same
        // size whatever the glyph width.
        button->setFixedSize(28, 28);
        button->setToolTip(tooltip);
        // The modal is copied out of the loop's temporary entry, because that entry is gone once
        // the loop ends; the state is captured by reference.
        connect(button, &QAbstractButton::clicked, this,
                [&state, modal = spec.modal] { state.setActiveModal(modal); });
        buttons->addWidget(button);
    }
    row->addLayout(buttons);
}

} // namespace fernwick::ui
