/*
 * Builds two main-window banners on a shared row of 16 by 8 padding and 12 spacing. UpdateBanner
 * follows the app state's available update: it rewrites its message on every
 * availableUpdateChanged, its download button asks the state to open the download, and its close
 * button sets the update to none. PermissionBanner shows fixed text with a grant button; both its
 * "Don't Ask Again" and close buttons dismiss the notice permanently through the state. Its
 * lambdas capture `state` by reference, so the state must outlive the banner.
 */
#include "FernwickUI/MainWindow/Banners.h"

#include "FernwickUI/Kit/IconButton.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace fernwick::ui {

namespace {

QHBoxLayout* bannerRow(QWidget* banner, const QColor& background) {
    setBackground(banner, background);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    return row;
}

// The button shows only the xmark glyph, so `name` is what it is announced as.
StyledButton* makeCloseButton(const QString& name, QWidget* banner) {
    ButtonLook look;
    look.icon = "xmark";
    look.iconSize = 10;
    look.iconColour = whiteAt(0.40);
    look.paddingH = 4;
    look.paddingV = 4;
    return new IconButton(name, look, banner);
}

} // namespace

UpdateBanner::UpdateBanner(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    QHBoxLayout* row = bannerRow(this, Palette::updateBannerBackground());
    row->addWidget(new IconView("arrow.down.circle.fill", 16, Palette::sizeGreen(), this));
    m_message = makeLabel(QString(), uiFont(12, QFont::Medium), Qt::white, this);
    row->addWidget(m_message);
    row->addStretch(1);
    auto* download =
        new StyledButton(QStringLiteral("Download Update"),
                         buttonLook(ButtonStyle::borderedProminent, uiFont(11, QFont::DemiBold),
                                    Palette::downloadGreen(), ControlSize::small),
                         this);
    // The lambda uses m_state, a reference held by the banner, so the state must outlive it.
    connect(download, &QAbstractButton::clicked, this, [this] { m_state.openUpdateDownload(); });
    row->addWidget(download);
    m_close = makeCloseButton(QStringLiteral("Remind me next launch"), this);
    // The tooltip repeats the accessible name, so a pointer user also learns what the glyph does.
    m_close->setToolTip(m_close->accessibleName());
    connect(m_close, &QAbstractButton::clicked, this,
            [this] { m_state.setAvailableUpdate(std::nullopt); });
    row->addWidget(m_close);
    // Connected before the first refresh, so the message shows the state as built and then follows
    // each change.
    connect(&m_state, &AppState::availableUpdateChanged, this, &UpdateBanner::refresh);
    refresh();
}

// Each version goes through plainText before joining. Without an update the message is empty.
void UpdateBanner::refresh() {
    const auto& update = m_state.availableUpdate();
    m_message->setText(update
                           ? QStringLiteral("Tarnbrook Ridar ") + plainText(update->latestVersion) +
                                 QStringLiteral(" is available — you have ") +
                                 plainText(m_state.currentVersion()) + QStringLiteral(".")
                           : QString());
}

PermissionBanner::PermissionBanner(AppState& state, QWidget* parent) : QWidget(parent) {
    QHBoxLayout* row = bannerRow(this, Palette::permissionBannerBackground());
    row->addWidget(new IconView("lock.shield.fill", 16, Palette::permissionShieldBlue(), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(QStringLiteral("One-Time Permission Setup"), uiFont(12, QFont::Bold),
                               Qt::white, this));
    QLabel* detail =
        makeLabel(QStringLiteral("Enable Full Disk Access once in System Settings so Tarnbrook can "
                                 "deep-scan without asking for individual folder permissions."),
                  uiFont(11), whiteAt(0.70), this);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // Stretch 1 gives the wrapped detail text the width left after the icon and buttons.
    row->addLayout(texts, 1);
    auto* grant =
        new StyledButton(QStringLiteral("Grant in Settings"),
                         buttonLook(ButtonStyle::borderedProminent, uiFont(11, QFont::DemiBold),
                                    Palette::accentBlue(), ControlSize::small),
                         this);
    connect(grant, &QAbstractButton::clicked, this,
            [&state] { state.requestDiskPermissionOnce(); });
    row->addWidget(grant);
    auto* never = new StyledButton(
        QStringLiteral("Don't Ask Again"),
        buttonLook(ButtonStyle::bordered, uiFont(11), QColor(), ControlSize::small), this);
    connect(never, &QAbstractButton::clicked, this,
            [&state] { state.dismissPermissionNoticePermanently(); });
    row->addWidget(never);
    // The close glyph does the same as "Don't Ask Again": both dismiss the notice permanently.
    m_close = makeCloseButton(QStringLiteral("Close"), this);
    connect(m_close, &QAbstractButton::clicked, this,
            [&state] { state.dismissPermissionNoticePermanently(); });
    row->addWidget(m_close);
}

} // namespace fernwick::ui
