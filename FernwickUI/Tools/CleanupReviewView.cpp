/*
 * Presents the cleanup plan's candidates for review, lets each one be ticked, and runs the cleanup
 * either as a dry run or, after confirmation, for real. AppState owns the plan, the cleaning flag
 * and the last result. CleanupCandidatesModel supplies each row's texts, while the delegate
 * fetches the candidate itself from the plan by row number, so both must list candidates in the
 * same order. updatePlan refreshes the model and switches between the list and an empty state.
 * updateFooter recomputes the selected totals, the reclaimed line, the run button's look and
 * spinner, and an open dialog's button text.
 */
#include "FernwickUI/Tools/CleanupReviewView.h"

#include "FernwickUI/Kit/Badge.h"
#include "FernwickUI/Kit/CheckBox.h"
#include "FernwickUI/Kit/ConfirmationDialog.h"
#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/Spinner.h"
#include "FernwickUI/Kit/SwitchToggle.h"
#include "FernwickUI/Kit/ToolPage.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Tools/CleanupCandidatesModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fernwick::ui {

namespace {

// Smallest row height. A row grows only when its wrapped text needs more room.
constexpr int kRowHeight = 62;
// Space above and below the taller of the two text columns inside a row.
constexpr double kPaddingV = 5;
constexpr double kInset = 16;
constexpr double kSpacing = 12;
constexpr double kIconFrame = 30;
// Side of the spinner shown inside the run button while a cleanup is in progress.
constexpr double kSpinnerSide = 16;

QFont boldTitle3() {
    QFont font = title3();
    font.setBold(true);
    return font;
}

// Badge colour for a risk level. The last return covers any value outside the three cases.
QColor riskColour(RiskLevel level) {
    switch (level) {
    case RiskLevel::low:
        return FernwickTheme::developerGreen();
    case RiskLevel::medium:
        return FernwickTheme::warningAmber();
    case RiskLevel::high:
        return FernwickTheme::dangerRed();
    }
    return FernwickTheme::developerGreen();
}

// Where the parts of a candidate's row go at a given row rectangle; shared by the height, the
// painting and the clicks. The name (beside its badge) and the purpose wrap; the path keeps to
// one line.
struct CandidateLayout {
    double left = 0;      // the middle column's left edge
    double width = 0;     // and its width
    double right = 0;     // the right edge of the size column
    double sizeWidth = 0; // the size column's width
    QSizeF name;
    QSizeF badge;
    double nameLine = 0;
    double path = 0;
    double purpose = 0;
    double column = 0; // the middle column's height
};

// Draws each candidate row: the checkbox, the category icon, the name with its risk badge above
// the path and purpose, and the size above the category at the right. It reads six texts from the
// model in the order name, badge, path, purpose, size, category.
class CandidateDelegate final : public RowDelegate {
public:
    CandidateDelegate(const AppState& state, QObject* parent)
        : RowDelegate(parent), m_state(state) {}

    // The only hit area is the checkbox, enlarged by 4 pixels on each side and reported as the
    // tick action.
    std::vector<RowHit> hits(const QRectF& row, const QModelIndex&) const override {
        return {{checkBoxRect(row, row.left() + kInset).adjusted(-4, -4, 4, 4),
                 CleanupReviewView::tick}};
    }
    // Names a row's control "Select" followed by the row's display text.
    RowControl control(const QModelIndex& index, int /*action*/) const override {
        return {QStringLiteral("Select ") + index.data(Qt::DisplayRole).toString(), true};
    }
    bool wrapsTexts() const override { return true; }

protected:
    // Measures at the given width only, with zero for the top and the height. Example: a middle
    // column of 70 and a right column of 40 give max(62, ceil(70 + 10)) = 80.
    int rowHeight(const QModelIndex& index, double width) const override {
        const CandidateLayout layout =
            layoutRow(QRectF(0, 0, width, 0), index.data(RowRole::texts).toStringList());
        const double sizeColumn =
            QFontMetricsF(m_size).height() + 2 + QFontMetricsF(m_category).height();
        // Rows of one-line texts keep the list's usual height.
        return std::max(kRowHeight, static_cast<int>(std::ceil(std::max(layout.column, sizeColumn) +
                                                               2 * kPaddingV)));
    }

    void paintRow(QPainter& painter, const QRectF& row, const QModelIndex& index) const override {
        const auto& candidates = m_state.cleanupPlan().candidates;
        // A row past the end of the plan's current candidates is left blank.
        if (index.row() >= static_cast<int>(candidates.size())) {
            return;
        }
        const CleanupCandidate& candidate = candidates[static_cast<std::size_t>(index.row())];
        const QStringList texts = index.data(RowRole::texts).toStringList();
        const CandidateLayout layout = layoutRow(row, texts);
        double x = row.left() + kInset;
        // Draws the checkbox in the same rectangle hits() reports, so a click lands on what is
        // drawn.
        paintCheckBox(painter, checkBoxRect(row, x), candidate.isSelected);
        x += CheckBox::kSide + kSpacing;
        drawSystemIcon(painter, QRectF(x, row.top(), kIconFrame, row.height()),
                       systemIcon(candidate.category), 20,
                       FernwickTheme::color(candidate.category));

        // Right column: size over category, as wide as the wider of the two.
        const double sizeHeight = QFontMetricsF(m_size).height();
        const double categoryHeight = QFontMetricsF(m_category).height();
        // Centres the size-over-category block, with 2 pixels between them, vertically in the row.
        const double columnTop = row.center().y() - (sizeHeight + 2 + categoryHeight) / 2;
        const double sizeLeft = layout.right - layout.sizeWidth;
        drawLine(painter, QRectF(sizeLeft, columnTop, layout.sizeWidth, sizeHeight), texts[4],
                 m_size, FernwickTheme::accentCyan(), Qt::AlignRight | Qt::AlignVCenter);
        drawLine(
            painter, QRectF(sizeLeft, columnTop + sizeHeight + 2, layout.sizeWidth, categoryHeight),
            texts[5], m_category, FernwickTheme::textMuted(), Qt::AlignRight | Qt::AlignVCenter);

        // Middle column: name and badge, path, purpose; 3 apart, centred in the row.
        double y = row.center().y() - layout.column / 2;
        // The name gets the middle width less the badge and an 8-pixel gap. It is centred on the
        // name line, which is at least one line of the name font tall.
        drawWrapped(painter,
                    QRectF(layout.left, y + (layout.nameLine - layout.name.height()) / 2,
                           std::max(0.0, layout.width - layout.badge.width() - 8),
                           layout.name.height()),
                    texts[0], m_name, Qt::white);
        // Places the badge 8 pixels after the name's wrapped width, centred on the same line.
        paintBadge(painter,
                   QPointF(layout.left + layout.name.width() + 8,
                           y + (layout.nameLine - layout.badge.height()) / 2),
                   texts[1], BadgeLook{m_badge, riskColour(candidate.riskLevel)});
        y += layout.nameLine + 3;
        drawPathLine(painter, QRectF(layout.left, y, layout.width, layout.path), texts[2], m_path,
                     FernwickTheme::textMuted());
        y += layout.path + 3;
        drawWrapped(painter, QRectF(layout.left, y, layout.width, layout.purpose), texts[3],
                    m_purpose, FernwickTheme::textSecondary());
    }

private:
    // Works out the columns from the row's edges. The middle column starts after the inset, the
    // checkbox, the icon and two gaps, and ends one gap before the size column. The size column is
    // as wide as the wider of the size and category texts. Example: a 600-wide row with sizeWidth
    // 70 gives right 584 and a middle width of 584 − 70 − 12 − left, never below zero.
    CandidateLayout layoutRow(const QRectF& row, const QStringList& texts) const {
        CandidateLayout layout;
        layout.left = row.left() + kInset + CheckBox::kSide + kSpacing + kIconFrame + kSpacing;
        layout.sizeWidth = std::max(QFontMetricsF(m_size).horizontalAdvance(texts.value(4)),
                                    QFontMetricsF(m_category).horizontalAdvance(texts.value(5)));
        layout.right = row.right() - kInset;
        layout.width = std::max(0.0, layout.right - layout.sizeWidth - kSpacing - layout.left);
        layout.badge = badgeSize(texts.value(1), BadgeLook{m_badge, QColor()});
        layout.name = wrappedTextSize(texts.value(0), m_name,
                                      std::max(0.0, layout.width - layout.badge.width() - 8));
        layout.nameLine = std::max(layout.name.height(), QFontMetricsF(m_name).height());
        layout.path = QFontMetricsF(m_path).height();
        layout.purpose = wrappedTextSize(texts.value(3), m_purpose, layout.width).height();
        // Three-pixel gaps separate the name line, the path and the purpose. paintRow steps down
        // by the same amounts.
        layout.column = layout.nameLine + 3 + layout.path + 3 + layout.purpose;
        return layout;
    }

    const AppState& m_state;
    QFont m_name = uiFont(13, QFont::DemiBold);
    QFont m_badge = uiFont(9, QFont::Bold);
    QFont m_path = uiFont(10);
    QFont m_purpose = uiFont(11);
    QFont m_size = uiFont(14, QFont::Bold);
    QFont m_category = uiFont(10);
};

} // namespace

// Puts the dry-run switch and its two labels in the page header, and the candidate list and an
// empty state as alternate contents. The footer holds the totals, the reclaimed line and the run
// button. The view then follows the plan, the cleaning flag and the last result.
CleanupReviewView::CleanupReviewView(AppState& state, const ToolSeams& /*seams*/, QWidget* parent)
    : QWidget(parent), m_state(state),
      m_page(new ToolPage(QStringLiteral("Smart Cleanup"),
                          QStringLiteral("Review disposable caches, temporary build items, and "
                                         "installer files before moving to Trash."),
                          this)),
      m_model(new CleanupCandidatesModel(state, this)),
      m_dryRun(new SwitchToggle(QStringLiteral("Dry Run Simulation"), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    QLabel* title = makeLabel(QStringLiteral("Dry Run Simulation"), uiFont(12, QFont::DemiBold),
                              Qt::white, this);
    QLabel* hint = makeLabel(QStringLiteral("Test safety without moving files"), uiFont(10),
                             FernwickTheme::textMuted(), this);
    title->setAlignment(Qt::AlignRight);
    hint->setAlignment(Qt::AlignRight);
    labels->addWidget(title);
    labels->addWidget(hint);
    m_page->headerTrailing()->addLayout(labels);
    m_page->headerTrailing()->addWidget(m_dryRun);
    // Flipping the switch changes the run button's label, colour and icon through updateFooter.
    connect(m_dryRun, &QAbstractButton::toggled, this, &CleanupReviewView::updateFooter);

    auto* delegate = new CandidateDelegate(state, this);
    m_list = new RowList(QStringLiteral("Cleanup Candidates"), m_model, delegate, false, this);
    m_list->enableRowKeys();
    // Activating a row flips that candidate's selection in AppState by its id. A row past the
    // plan's end is ignored.
    connect(delegate, &RowDelegate::triggered, this, [this](const QModelIndex& index, int) {
        const auto& candidates = m_state.cleanupPlan().candidates;
        if (index.row() < static_cast<int>(candidates.size())) {
            const auto& candidate = candidates[static_cast<std::size_t>(index.row())];
            m_state.setCandidateSelected(candidate.id, !candidate.isSelected);
        }
    });
    const EmptyState empty =
        makeEmptyState({"checkmark.shield.fill", 52, FernwickTheme::developerGreen(),
                        QStringLiteral("No Cleanup Candidates"), boldTitle3(),
                        QStringLiteral("Run a scan from the sidebar to discover disposable files."),
                        0, QStringLiteral("Run Scan Now"), 16},
                       this);
    m_empty = empty.widget;
    // The empty state's button starts a scan.
    connect(empty.button, &QAbstractButton::clicked, this, [this] { m_state.startScan(); });
    m_page->addContent(m_list);
    m_page->addContent(m_empty);

    // Footer: the selection, a stretch, the reclaimed line, the run button.
    QHBoxLayout* footer = m_page->footer();
    auto* selection = new QVBoxLayout;
    selection->setSpacing(2);
    selection->addWidget(makeLabel(QStringLiteral("Selected for cleanup:"), uiFont(11),
                                   FernwickTheme::textMuted(), this));
    auto* totals = new QHBoxLayout;
    totals->setSpacing(6);
    m_count = makeLabel(QString(), headline(), Qt::white, this);
    m_size = makeLabel(QString(), headline(), FernwickTheme::developerGreen(), this);
    totals->addWidget(m_count);
    totals->addWidget(
        makeLabel(QStringLiteral("\u2022"), uiFont(13), FernwickTheme::textMuted(), this));
    totals->addWidget(m_size);
    totals->addStretch(1);
    selection->addLayout(totals);
    footer->addLayout(selection);
    footer->addStretch(1);

    m_reclaimedBox = new QWidget(this);
    auto* reclaimed = new QHBoxLayout(m_reclaimedBox);
    reclaimed->setContentsMargins(12, 0, 12, 0);
    reclaimed->setSpacing(6);
    reclaimed->addWidget(
        new IconView("checkmark.circle.fill", 13, FernwickTheme::developerGreen(), m_reclaimedBox));
    m_reclaimed = makeLabel(QString(), uiFont(12, QFont::Bold), FernwickTheme::developerGreen(),
                            m_reclaimedBox);
    reclaimed->addWidget(m_reclaimed);
    footer->addWidget(m_reclaimedBox);

    // m_dryRun is created in the initialiser list, so runLabel and runLook can already read it
    // here.
    m_run = new StyledButton(runLabel(), runLook(), this);
    // The spinner is a child of the button, and updateFooter positions it inside the button's left
    // padding.
    m_spinner = new Spinner(kSpinnerSide, m_run);
    connect(m_run, &QAbstractButton::clicked, this, &CleanupReviewView::run);
    footer->addWidget(m_run);
    m_page->setFooterVisible(true);

    connect(&m_state, &AppState::cleanupPlanChanged, this, &CleanupReviewView::updatePlan);
    connect(&m_state, &AppState::isCleaningChanged, this, &CleanupReviewView::updateFooter);
    connect(&m_state, &AppState::lastCleanupResultChanged, this, &CleanupReviewView::updateFooter);
    // Brings the list, the empty state and the footer in line with the plan as it stands now.
    updatePlan();
}

bool CleanupReviewView::showsEmptyState() const {
    return m_page->currentContent() == m_empty;
}

// A dry run gets primaryBlue with a play icon, and a real run gets developerGreen with a trash
// icon.
ButtonLook CleanupReviewView::runLook() const {
    const bool dryRun = m_dryRun->isChecked();
    ButtonLook look =
        borderedProminentLook(uiFont(13, QFont::Bold), dryRun ? FernwickTheme::primaryBlue()
                                                              : FernwickTheme::developerGreen());
    look.icon = dryRun ? "play.badge.checkmark" : "trash.fill";
    look.iconSize = 13;
    look.spacing = 6;
    look.paddingH = 18;
    look.paddingV = 8;
    return look;
}

QString CleanupReviewView::runLabel() const {
    return m_dryRun->isChecked() ? QStringLiteral("Run Dry-Run Check")
                                 : QStringLiteral("Clean Safely to Trash");
}

// A dry run starts at once. A real run opens a confirmation unless one is already showing, and
// only acceptance calls runCleanup(false).
void CleanupReviewView::run() {
    if (m_dryRun->isChecked()) {
        m_state.runCleanup(true);
        return;
    }
    if (m_confirm && m_confirm->isVisible()) {
        return;
    }
    m_confirm = new ConfirmationDialog(
        QStringLiteral("Move Selected Files to Trash?"),
        QStringLiteral("Selected files will be safely moved to the Trash. You can undo or restore "
                       "items from the Trash at any time."),
        QString(), this);
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    updateFooter(); // names the size on the destructive button
    // The dialog opens only with the switch off: confirming is always a real run.
    connect(m_confirm, &QDialog::accepted, this, [this] { m_state.runCleanup(false); });
    m_confirm->open();
}

// The model is updated before the page switches content and before the footer recounts, so both
// see the new plan.
void CleanupReviewView::updatePlan() {
    m_model->update();
    m_page->showContent(m_state.cleanupPlan().candidates.empty() ? m_empty : m_list);
    updateFooter();
}

// Recomputes everything the footer shows from AppState. The reclaimed line is hidden until there
// is a last cleanup result.
void CleanupReviewView::updateFooter() {
    const CleanupPlan& plan = m_state.cleanupPlan();
    const QString size = displayText(plan.formattedTotalSelectedSize());
    m_count->setText(QStringLiteral("%1 items").arg(plan.totalSelectedCount()));
    m_size->setText(size);
    const auto& result = m_state.lastCleanupResult();
    m_reclaimedBox->setVisible(result.has_value());
    if (result) {
        m_reclaimed->setText(displayText(result->formattedReclaimedSize()) +
                             QStringLiteral(" Reclaimed"));
    }

    const bool cleaning = m_state.isCleaning();
    ButtonLook look = runLook();
    if (cleaning) {
        // While cleaning, half of the spinner plus its gap is added to each side's padding, making
        // room for the spinner before the label. Example: spacing 6 gives 18 + (16 + 6)/2 = 29.
        look.paddingH += (kSpinnerSide + look.spacing) / 2;
    }
    m_run->setLabel(runLabel());
    // The button is enabled only when at least one item is selected and no cleanup is running.
    setButtonEnabled(m_run, look, plan.totalSelectedCount() > 0 && !cleaning);
    m_spinner->setVisible(cleaning);
    // The spinner's x comes from a fresh runLook's unwidened padding: 18 − 4 = 14 pixels in from
    // the left. It is centred vertically in the button.
    m_spinner->move(static_cast<int>(runLook().paddingH) - 4,
                    (m_run->sizeHint().height() - static_cast<int>(kSpinnerSide)) / 2);
    // Keeps an open confirmation's button naming the current selected size. Each ampersand is
    // doubled so it shows as text instead of marking a shortcut.
    if (m_confirm) {
        m_confirm->destructiveButton()->setText(
            QStringLiteral("Move %1 to Trash")
                .arg(size)
                .replace(QLatin1Char('&'), QStringLiteral("&&")));
    }
}

} // namespace fernwick::ui
