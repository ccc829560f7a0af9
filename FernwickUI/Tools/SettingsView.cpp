/*
 * Builds the settings page in a vertical scroll area: a header and cards for protected paths, disk
 * access and diagnostics. Its buttons hand work to AppState and the dialog seams. Protected paths
 * are loaded from the state each time the page is shown; every load, add or remove answers through
 * the same callback, which stores the paths in m_view and rebuilds the path rows. The access badge
 * follows hasFullDiskAccessChanged. m_pathRows and m_accessBadge are made inside the card
 * builders, so those must run before the first rebuildPathRows and updateAccessBadge.
 */
#include "FernwickUI/Tools/SettingsView.h"

#include "FernwickCore/Platform/Clock.h"
#include "FernwickUI/Kit/Badge.h"
#include "FernwickUI/Kit/CardFrame.h"
#include "FernwickUI/Kit/IconButton.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/StyledButton.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Tools/DiagnosticsReport.h"
#include "FernwickUI/Tools/ProcessFacts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace fernwick::ui {

namespace {

constexpr int kCardRadius = 12;
constexpr int kCardPadding = 18;
constexpr int kCardSpacing = 14;
constexpr int kRowRadius = 6;
constexpr int kRowPadding = 8;

// A card's column: the card style at radius 12, inset 18.
CardFrame* makeCard(QWidget* parent) {
    auto* card = new CardFrame(kCardRadius, kCardPadding, parent);
    card->column()->setSpacing(kCardSpacing);
    return card;
}

// A symbol and a title in the headline font, white, as one label.
QHBoxLayout* makeTitleRow(const char* icon, const QString& title, QWidget* parent) {
    // The layout is returned without a parent; the widgets in it are parented to `parent` now, and
    // the layout is owned once the caller adds it.
    auto* row = new QHBoxLayout;
    row->addWidget(new IconView(icon, 13, Qt::white, parent));
    row->addWidget(makeLabel(title, headline(), Qt::white, parent));
    return row;
}

QLabel* makeWrappedText(const QString& text, const QFont& font, const QColor& colour,
                        QWidget* parent) {
    QLabel* label = makeLabel(text, font, colour, parent);
    label->setWordWrap(true);
    return label;
}

// A rounded strip on the app background: the empty text and each protected path sit in one.
CardFrame* makeInsetBox(QWidget* parent) {
    // The stroke is cleared so the inset strip shows only its fill against the card.
    auto* box = new CardFrame(kRowRadius, kRowPadding, parent);
    box->setFill(FernwickTheme::appBackground());
    box->setStroke(Qt::transparent, 0);
    return box;
}

BadgeLook accessBadgeLook(bool fullAccess) {
    BadgeLook look;
    look.font = uiFont(10, QFont::Bold);
    // Green for full access, the standard badge colour otherwise.
    look.colour = fullAccess ? FernwickTheme::developerGreen() : Palette::standardAccessBadge();
    look.paddingH = 8;
    look.paddingV = 3;
    look.cornerRadius = 4;
    look.backgroundOpacity = 0.15;
    return look;
}

} // namespace

SettingsView::SettingsView(AppState& state, const ToolSeams& seams, QWidget* parent)
    : QWidget(parent), m_state(state), m_seams(withDefaultDialogs(seams)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("Settings & Protection"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable page with no horizontal scroll bar follows the viewport's width, so the
    // word-wrapped texts wrap instead of widening the page.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    // The page gets its parent when setWidget takes it below.
    auto* page = new QWidget;
    setBackground(page, FernwickTheme::appBackground());
    setBackground(scroll->viewport(), FernwickTheme::appBackground());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addWidget(buildHeader());
    column->addWidget(buildProtectionCard());
    column->addWidget(buildPermissionsCard());
    column->addWidget(buildDiagnosticsCard());
    column->addStretch(1);
    scroll->setWidget(page);

    connect(&m_state, &AppState::hasFullDiskAccessChanged, this, &SettingsView::updateAccessBadge);
    // Fills the path rows from whatever m_view holds now. The loaded paths replace them when the
    // page is shown.
    rebuildPathRows();
}

QWidget* SettingsView::buildHeader() {
    // The header and its labels have no parent until the column above adds them.
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeLabel(QStringLiteral("Settings & Protection"), title2(), Qt::white));
    column->addWidget(
        makeLabel(QStringLiteral("Configure filesystem safety rules, protected folders."),
                  subheadline(), FernwickTheme::textSecondary()));
    return header;
}

QWidget* SettingsView::buildProtectionCard() {
    CardFrame* card = makeCard(this);
    QHBoxLayout* top =
        makeTitleRow("shield.checkered", QStringLiteral("Custom Protected Whitelist"), card);
    top->addStretch(1);
    ButtonLook addLook =
        buttonLook(ButtonStyle::bordered, uiFont(11), QColor(), ControlSize::small);
    addLook.icon = "plus";
    addLook.iconSize = 11;
    auto* add = new StyledButton(QStringLiteral("Add Folder / File"), addLook, card);
    connect(add, &StyledButton::clicked, this, &SettingsView::addPath);
    top->addWidget(add);
    card->column()->addLayout(top);
    card->column()->addWidget(makeWrappedText(
        QStringLiteral("Paths added here are strictly protected from automatic cleaning, smart "
                       "cleanup suggestions, and duplicate removal."),
        uiFont(11), FernwickTheme::textSecondary(), card));
    // Path rows live in this nested layout. rebuildPathRows replaces its contents, and it finds
    // the card through the layout's parent widget.
    m_pathRows = new QVBoxLayout;
    m_pathRows->setSpacing(4);
    card->column()->addLayout(m_pathRows);
    return card;
}

QWidget* SettingsView::buildPermissionsCard() {
    CardFrame* card = makeCard(this);
    QHBoxLayout* top = makeTitleRow("lock.shield.fill", QStringLiteral("Disk Permissions"), card);
    top->addStretch(1);
    // Built with the full-access look and no text; updateAccessBadge sets both from the state
    // right after.
    m_accessBadge = new Badge(QString(), accessBadgeLook(true), card);
    top->addWidget(m_accessBadge);
    card->column()->addLayout(top);
    updateAccessBadge();
    card->column()->addWidget(makeWrappedText(
        QStringLiteral("Tarnbrook Ridar is configured to ask for permission only once. Granting "
                       "Full Disk Access enables deep inspection across your computer without "
                       "repeated OS permission dialogs."),
        uiFont(11), FernwickTheme::textSecondary(), card));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    ButtonLook openLook = buttonLook(ButtonStyle::borderedProminent, uiFont(11),
                                     Palette::privacySettingsButton(), ControlSize::small);
    openLook.icon = "gearshape";
    openLook.iconSize = 11;
    auto* open =
        new StyledButton(QStringLiteral("Open Privacy & Security Settings"), openLook, card);
    connect(open, &StyledButton::clicked, this,
            [this] { m_state.openSystemFullDiskAccessSettings(); });
    auto* refresh = new StyledButton(
        QStringLiteral("Refresh Status"),
        buttonLook(ButtonStyle::bordered, uiFont(11), QColor(), ControlSize::small), card);
    // Only asks the state to check again. The badge changes when hasFullDiskAccessChanged fires.
    connect(refresh, &StyledButton::clicked, this, [this] { m_state.checkDiskPermissions(); });
    buttons->addWidget(open);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    card->column()->addLayout(buttons);
    return card;
}

QWidget* SettingsView::buildDiagnosticsCard() {
    CardFrame* card = makeCard(this);
    QHBoxLayout* top =
        makeTitleRow("hand.raised.fill", QStringLiteral("Privacy & Diagnostics"), card);
    top->addStretch(1);
    card->column()->addLayout(top);
    card->column()->addWidget(makeWrappedText(
        QStringLiteral("Tarnbrook Ridar runs 100% locally on your machine. Your filesystem "
                       "contents, document names, and code files are never uploaded to any "
                       "remote server."),
        caption(), FernwickTheme::textSecondary(), card));
    auto* row = new QHBoxLayout;
    auto* exportButton = new StyledButton(
        QStringLiteral("Export Diagnostic Logs"),
        buttonLook(ButtonStyle::bordered, uiFont(11), QColor(), ControlSize::small), card);
    connect(exportButton, &StyledButton::clicked, this, &SettingsView::exportDiagnostics);
    row->addWidget(exportButton);
    row->addStretch(1);
    card->column()->addLayout(row);
    return card;
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reloads on every show, so paths changed elsewhere appear the next time the page opens.
    m_state.loadProtectedPaths(showWhenDone());
}

AppState::ProtectedPathsDone SettingsView::showWhenDone() {
    // The QPointer makes a callback that arrives after the view is destroyed do nothing.
    return [self = QPointer<SettingsView>(this)](std::vector<std::string> paths) {
        if (self) {
            self->showPaths(std::move(paths));
        }
    };
}

void SettingsView::showPaths(std::vector<std::string> paths) {
    m_view.protectedPaths = std::move(paths);
    rebuildPathRows();
}

void SettingsView::rebuildPathRows() {
    // takeAt(0) returns null once the layout is empty. Each box is deleted with its child layout
    // and widgets, then the layout item itself.
    while (QLayoutItem* item = m_pathRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* card = m_pathRows->parentWidget();
    // With no paths, one explanatory strip takes the rows' place.
    if (m_view.protectedPaths.empty()) {
        CardFrame* box = makeInsetBox(card);
        box->column()->addWidget(makeWrappedText(
            QStringLiteral("No custom protected paths added yet. System directories and "
                           "sensitive personal folders (~/.ssh, ~/Documents, keyrings) are "
                           "protected by default."),
            uiFont(11), FernwickTheme::textMuted(), box));
        m_pathRows->addWidget(box);
        return;
    }
    for (const std::string& path : m_view.protectedPaths) {
        CardFrame* box = makeInsetBox(card);
        auto* row = new QHBoxLayout;
        row->addWidget(new IconView("lock.fill", 11, FernwickTheme::developerGreen(), box));
        // Long paths are cut at the right in a monospaced font to fit the strip.
        auto* text =
            new ElidedLabel(uiFont(11, QFont::Normal, FontDesign::monospaced), Qt::white, box);
        text->setElideMode(Qt::ElideRight);
        text->setText(plainText(path));
        row->addWidget(text, 1);
        ButtonLook removeLook = buttonLook(ButtonStyle::plain, uiFont(11));
        removeLook.icon = "trash";
        removeLook.iconSize = 11;
        removeLook.iconColour = FernwickTheme::dangerRed();
        auto* remove = new IconButton(QStringLiteral("Remove ") + plainText(path), removeLook, box);
        remove->setObjectName(QStringLiteral("removeProtectedPath"));
        // The path is captured by value, so the remove request does not refer back into m_view,
        // which the answer replaces.
        connect(remove, &StyledButton::clicked, this,
                [this, path] { m_state.removeProtectedPath(path, showWhenDone()); });
        row->addWidget(remove);
        box->column()->addLayout(row);
        m_pathRows->addWidget(box);
    }
}

void SettingsView::updateAccessBadge() {
    const bool full = m_state.hasFullDiskAccess();
    // The badge's text and look both come from the same flag.
    m_accessBadge->setText(full ? QStringLiteral("FULL DISK ACCESS")
                                : QStringLiteral("STANDARD ACCESS"));
    m_accessBadge->setLook(accessBadgeLook(full));
}

void SettingsView::addPath() {
    const auto chosen = m_seams.chooseProtectedItem(this);
    // A cancelled dialog or an empty choice adds nothing.
    if (!chosen || chosen->empty()) {
        return;
    }
    // The state answers with the new path list through the same callback as a load.
    m_state.addProtectedPath(chosen->string(), showWhenDone());
}

void SettingsView::exportDiagnostics() {
    // The dialog suggests kDiagnosticsFileName as the report's name.
    const auto chosen = m_seams.chooseReportLocation(this, QString::fromUtf8(kDiagnosticsFileName));
    if (!chosen || chosen->empty()) {
        return;
    }
    // The report is built from the OS version and the current system time before it goes to the
    // state to be written at the chosen place.
    m_state.exportDiagnostics(
        *chosen, diagnosticsReport(ProcessFacts::operatingSystemVersion(), Clock::system()->now()));
}

} // namespace fernwick::ui
