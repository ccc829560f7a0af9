/*
 * Shows the duplicate clusters held by AppState as an inset list and swaps it for a spinner while
 * a scan runs or an empty state when there are no clusters, with a footer that sums the
 * recoverable bytes and a button that asks before cleaning. DuplicatesModel lays the clusters out
 * as header rows and copy rows; the delegate asks it whether a row is a header or ends a cluster,
 * and from that paints each slice of the cluster's rounded section and the gap beneath it. A click
 * on a copy's tick or Reveal comes back through the delegate's triggered signal, which the view
 * maps to a cluster and item with placeAt and hands to AppState. AppState's change signals drive
 * updateClusters, updateContent and updateFooter.
 */
#include "FernwickUI/Tools/DuplicatesView.h"

#include "FernwickUI/Kit/Badge.h"
#include "FernwickUI/Kit/CheckBox.h"
#include "FernwickUI/Kit/ConfirmationDialog.h"
#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Kit/Spinner.h"
#include "FernwickUI/Kit/ToolPage.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Tools/DuplicatesModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace fernwick::ui {

namespace {

// A header row is a fixed 30 high; a copy's row is at least 36 and grows when its name wraps (see
// itemHeight).
constexpr int kHeaderHeight = 30;
constexpr int kItemHeight = 36;
constexpr double kPaddingV = 5;
constexpr double kSectionInset = 12; // between the list's edges and a cluster's section
constexpr double kSectionGap = 10;   // under a cluster's section
constexpr double kSectionRadius = 8;
constexpr double kInset = 12; // between a section's edges and its rows' content
constexpr double kSpacing = 12;
// Side of the spinner placed inside the clean button; updateFooter widens the button's padding by
// half of this plus the look's spacing to make room for it.
constexpr double kCleanSpinnerSide = 16;

// An inset list: each cluster is a section, its header above a rounded group of its copies.
class DuplicatesDelegate final : public RowDelegate {
public:
    // The initializers read fonts and earlier fields (m_name, m_path, m_badge through badgeLook,
    // m_reveal, m_revealSize), so they depend on the fields' declaration order; declaring
    // m_fixedWidth, m_nameWidths or m_oneLineHeight above the fonts would read unset values.
    DuplicatesDelegate(const DuplicatesModel& model, QObject* parent)
        : RowDelegate(parent), m_model(model),
          m_reveal(buttonLook(ButtonStyle::bordered, uiFont(10), QColor(), ControlSize::mini)),
          m_revealSize(rowButtonSize(m_reveal, QStringLiteral("Reveal"))),
          m_fixedWidth(CheckBox::kSide + kSpacing + m_revealSize.width() + kSpacing +
                       badgeSize(QStringLiteral("ORIGINAL"), badgeLook()).width() + 6),
          m_nameWidths(m_name), m_oneLineHeight(itemHeight(QFontMetricsF(m_name).height())) {}

    // Headers offer no hit areas; a copy's row always offers Reveal and offers the tick only when
    // it has a check state.
    std::vector<RowHit> hits(const QRectF& row, const QModelIndex& index) const override {
        if (m_model.isHeader(index.row())) {
            return {};
        }
        // Reveal sits at the content's right edge, vertically centred in the content, which
        // already excludes the section's closing gap.
        const QRectF content = contentOf(row, index.row());
        const QRectF reveal(QPointF(content.right() - m_revealSize.width(),
                                    content.center().y() - m_revealSize.height() / 2),
                            m_revealSize);
        // Reveal is pushed first: paintRow takes hits().front() as the button's rect, so the
        // painted button and its click area stay the same.
        std::vector<RowHit> result{{reveal, DuplicatesView::reveal}};
        if (index.data(Qt::CheckStateRole).isValid()) {
            // The tick's area is grown by 4 on every side, so a click just outside the painted box
            // still toggles it.
            result.push_back({checkBoxRect(content, content.left()).adjusted(-4, -4, 4, 4),
                              DuplicatesView::tick});
        }
        return result;
    }
    RowControl control(const QModelIndex& index, int action) const override {
        // Copies often share their name: the path tells them apart.
        const DuplicateFileItem* item = m_model.itemAt(index.row());
        // When itemAt gives no item the path is empty and the label is only the verb.
        const QString path = item == nullptr ? QString() : ui::displayText(item->path());
        return action == DuplicatesView::tick ? RowControl{QStringLiteral("Select ") + path, true}
                                              : RowControl{QStringLiteral("Reveal ") + path};
    }
    bool wrapsTexts() const override { return true; }
    bool separatesRows() const override { return false; }

protected:
    // Headers are a fixed height; a copy's row takes its name's height plus the path line and
    // padding, plus the section gap when it is the cluster's last row.
    int rowHeight(const QModelIndex& index, double width) const override {
        if (m_model.isHeader(index.row())) {
            return kHeaderHeight;
        }
        // Only the last copy of a cluster carries the 10-pixel gap under its section.
        const int gap = m_model.endsCluster(index.row()) ? static_cast<int>(kSectionGap) : 0;
        // Most names fit on one line: told from their letters' widths (with room kept for the
        // badge), so that a list of 30,000 rows is laid out without setting each name.
        const DuplicateFileItem* item = m_model.itemAt(index.row());
        // contentOf only needs a width here: for width 600 the content is 600 − 2 × (12 + 12) =
        // 552 wide.
        const QRectF content = contentOf(QRectF(0, 0, width, 0), index.row());
        // m_fixedWidth always counts the badge's room, so a copy without a badge is tested against
        // a slightly narrower width than it gets; a miss only sends the row to the exact wrap
        // below.
        if (item != nullptr && m_nameWidths.fits(nameOf(*item), content.width() - m_fixedWidth)) {
            return m_oneLineHeight + gap;
        }
        // The slow path wraps the model's name text at the same width paintRow uses, so the
        // measured and painted heights agree.
        const QStringList texts = index.data(RowRole::texts).toStringList();
        return itemHeight(wrappedTextSize(texts.value(0), m_name, nameWidth(content, index, texts))
                              .height()) +
               gap;
    }

    // Paints in layers: the section fill first, then the mark, Reveal, the badge, the name and the
    // path on top of it.
    void paintRow(QPainter& painter, const QRectF& row, const QModelIndex& index) const override {
        const QStringList texts = index.data(RowRole::texts).toStringList();
        // A row whose texts are empty is left unpainted.
        if (texts.isEmpty()) {
            return;
        }
        if (m_model.isHeader(index.row())) {
            paintHeader(painter, row, texts);
            return;
        }
        paintSection(painter, row, index.row());
        const QRectF content = contentOf(row, index.row());
        double x = content.left();
        // A copy with no check state is treated as the original: it gets a star and a badge, and
        // its texts hold the badge text at 1 and the path at 2, where other copies hold the path
        // at 1.
        const bool original = !index.data(Qt::CheckStateRole).isValid();
        if (original) {
            drawSystemIcon(painter, QRectF(x, content.top(), CheckBox::kSide, content.height()),
                           "star.fill", 12, FernwickTheme::warningAmber());
        } else {
            paintCheckBox(painter, checkBoxRect(content, x),
                          index.data(Qt::CheckStateRole).toInt() == Qt::Checked);
        }
        x += CheckBox::kSide + kSpacing;
        // The button is painted at hits().front(), which is the Reveal rect.
        paintRowButton(painter, hits(row, index).front().rect, m_reveal, QStringLiteral("Reveal"));
        const double width = nameWidth(content, index, texts);
        const QSizeF name = wrappedTextSize(texts[0], m_name, width);
        const double pathHeight = QFontMetricsF(m_path).height();
        // Centres the name block, a 2-pixel gap and the path line in the content: a one-line name
        // of 16 and a path of 13 put the top 15.5 above the centre.
        const double top = content.center().y() - (name.height() + 2 + pathHeight) / 2;
        if (original) {
            // The badge follows the name's first line.
            const BadgeLook badge = badgeLook();
            const QSizeF box = badgeSize(texts[1], badge);
            const double lineHeight = QFontMetricsF(m_name).height();
            paintBadge(painter,
                       QPointF(x + name.width() + 6, top + (lineHeight - box.height()) / 2),
                       texts[1], badge);
        }
        drawWrapped(painter, QRectF(x, top, width, name.height()), texts[0], m_name, Qt::white);
        // The path runs from the name's left edge up to Reveal less the spacing, so it is not
        // narrowed by the badge as the name is.
        drawPathLine(painter,
                     QRectF(x, top + name.height() + 2,
                            content.right() - m_revealSize.width() - kSpacing - x, pathHeight),
                     texts[original ? 2 : 1], m_path, FernwickTheme::textMuted());
    }

private:
    // The copy's name, read in place from its path (its last part, as `name()` gives it).
    static std::string_view nameOf(const DuplicateFileItem& item) {
        // With no '/' rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
        // name; the view points into the item's url and is used at once.
        const std::string_view path = item.url.native();
        return path.substr(path.rfind('/') + 1);
    }

    // The height of a copy's row whose name is `nameHeight` high.
    int itemHeight(double nameHeight) const {
        // Name, a 2-pixel gap, the path line and 5 of padding above and below, rounded up and
        // never under 36: a name of 16 and a path of 13 give 16 + 2 + 13 + 10 = 41.
        return std::max(kItemHeight,
                        static_cast<int>(std::ceil(nameHeight + 2 + QFontMetricsF(m_path).height() +
                                                   2 * kPaddingV)));
    }

    BadgeLook badgeLook() const { return {m_badge, FernwickTheme::developerGreen(), 4, 1, 3}; }

    // The content of a copy's row: inside its section, above the gap that closes the section.
    QRectF contentOf(const QRectF& row, int index) const {
        // The content sits 12 inside the section, which sits 12 inside the list, on each side; the
        // last copy's content also stops above the gap.
        const double gap = m_model.endsCluster(index) ? kSectionGap : 0;
        return row.adjusted(kSectionInset + kInset, 0, -(kSectionInset + kInset), -gap);
    }

    // The width the name wraps to: between the mark and "Reveal", less the badge's room.
    double nameWidth(const QRectF& content, const QModelIndex& index,
                     const QStringList& texts) const {
        // Starts from the content less the mark, Reveal and the two spacings; the original also
        // gives up its badge and the 6 before it. Clamped at 0 so a very narrow row never wraps to
        // a negative width.
        double width =
            content.width() - CheckBox::kSide - kSpacing - m_revealSize.width() - kSpacing;
        if (!index.data(Qt::CheckStateRole).isValid()) {
            width -= badgeSize(texts.value(1), badgeLook()).width() + 6;
        }
        return std::max(0.0, width);
    }

    // The part of the cluster's rounded section this row covers, and the line under every copy
    // but the last.
    void paintSection(QPainter& painter, const QRectF& row, int index) const {
        // Every copy draws the whole rounded rect but clips it to its own slice. A middle row
        // stretches the rect 16 (twice the radius) beyond its top and bottom so the corners fall
        // outside the clip and only straight sides show; the first row keeps its top corners and
        // the last its bottom ones.
        const bool first = m_model.isHeader(index - 1);
        const bool last = m_model.endsCluster(index);
        const double reach = kSectionRadius * 2;
        QRectF section = row.adjusted(kSectionInset, 0, -kSectionInset, last ? -kSectionGap : 0);
        // The clip is 1 wider on each side so the 1-pixel side borders, drawn on half-pixel edges,
        // are not cut off.
        const QRectF covered = section.adjusted(-1, 0, 1, 0);
        // The 0.5 insets put the 1-pixel pen on pixel centres so the border stays crisp.
        section.adjust(0.5, first ? 0.5 : -reach, -0.5, last ? -0.5 : reach);
        painter.save();
        painter.setClipRect(covered);
        painter.setPen(QPen(FernwickTheme::panelBorder(), 1));
        painter.setBrush(FernwickTheme::appBackground());
        painter.drawRoundedRect(section, kSectionRadius, kSectionRadius);
        painter.restore();
        // The separator starts at the content's left and runs to the section's right edge: for
        // width 600 it starts at 24 and is 600 − 24 − 12 = 564 long, ending at 588.
        if (!last) {
            painter.fillRect(QRectF(row.left() + kSectionInset + kInset, row.bottom(),
                                    row.width() - 2 * kSectionInset - kInset, 1),
                             FernwickTheme::panelBorder());
        }
    }

    // texts[0] is the cluster's title and texts[1] its recoverable size; the size is measured
    // first and right-aligned, and the title gets the room left of it less 8.
    void paintHeader(QPainter& painter, const QRectF& row, const QStringList& texts) const {
        double x = row.left() + kSectionInset + kInset;
        const double iconWidth = 16;
        drawSystemIcon(painter, QRectF(x, row.top(), iconWidth, row.height()), "doc.on.doc.fill",
                       13, FernwickTheme::cachesOrange());
        x += iconWidth + 8;
        const double recoverableWidth = QFontMetricsF(m_recoverable).horizontalAdvance(texts[1]);
        const double right = row.right() - kSectionInset - kInset;
        drawLine(painter,
                 QRectF(right - recoverableWidth, row.top(), recoverableWidth, row.height()),
                 texts[1], m_recoverable, FernwickTheme::developerGreen(),
                 Qt::AlignRight | Qt::AlignVCenter);
        drawLine(painter, QRectF(x, row.top(), right - recoverableWidth - 8 - x, row.height()),
                 texts[0], m_header, Qt::white);
    }

    // Held by reference: the model must outlive the delegate.
    const DuplicatesModel& m_model;
    QFont m_header = uiFont(11, QFont::Bold);
    QFont m_recoverable = uiFont(11, QFont::DemiBold);
    QFont m_name = uiFont(12, QFont::DemiBold);
    QFont m_badge = uiFont(9, QFont::Bold);
    QFont m_path = uiFont(10);
    ButtonLook m_reveal;
    QSizeF m_revealSize;
    double m_fixedWidth; // beside the name in a copy's row: the mark, "Reveal", the badge
    // Measures a name from its letters' widths, for rowHeight's one-line test.
    TextWidths m_nameWidths;
    // The height of a copy's row with a one-line name, without the section gap.
    int m_oneLineHeight;
};

} // namespace

// Builds the page, the scan button, the loading, list and empty contents and the footer, then
// connects AppState and calls updateClusters so the first display matches the state.
DuplicatesView::DuplicatesView(AppState& state, const ToolSeams& /*seams*/, QWidget* parent)
    : QWidget(parent), m_state(state),
      m_page(new ToolPage(QStringLiteral("Duplicate Finder"),
                          QStringLiteral("Find identical duplicate files using high-speed staged "
                                         "hashing (Size \u2192 Header/Tail \u2192 SHA256)."),
                          this)),
      m_model(new DuplicatesModel(state, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    ButtonLook scanLook = buttonLook(ButtonStyle::bordered, uiFont(13));
    scanLook.icon = "arrow.clockwise";
    scanLook.iconSize = 13;
    scanLook.spacing = 6;
    auto* scan = new StyledButton(QStringLiteral("Scan Duplicates"), scanLook, this);
    connect(scan, &QAbstractButton::clicked, this, [this] { m_state.scanDuplicates(); });
    m_page->headerTrailing()->addWidget(scan);

    m_loading = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    loading->addWidget(new Spinner(32, m_loading), 0, Qt::AlignHCenter);
    loading->addWidget(
        makeLabel(QStringLiteral("Computing multi-stage SHA256 hashes to find byte-exact "
                                 "duplicate files..."),
                  uiFont(13), FernwickTheme::textSecondary(), m_loading),
        0, Qt::AlignHCenter);
    loading->addStretch(1);

    auto* delegate = new DuplicatesDelegate(*m_model, this);
    m_list = new RowList(QStringLiteral("Duplicate Files"), m_model, delegate, false, this);
    m_list->enableRowKeys();
    // Maps the clicked row back to its cluster and item in AppState's clusters rather than reading
    // the model.
    connect(delegate, &RowDelegate::triggered, this, [this](const QModelIndex& index, int action) {
        const auto place = m_model->placeAt(index.row());
        const auto& clusters = m_state.duplicateClusters();
        // A row with no item (item below 0) or a cluster index past the current clusters is
        // ignored.
        if (place.item < 0 || place.cluster >= static_cast<int>(clusters.size())) {
            return;
        }
        const auto& cluster = clusters[static_cast<std::size_t>(place.cluster)];
        const auto& item = cluster.items[static_cast<std::size_t>(place.item)];
        if (action == reveal) {
            m_state.revealInFinder(item.url);
        } else {
            // Any action other than reveal is taken as the tick and sends the opposite of the
            // item's current selection flag.
            m_state.setDuplicateSelected(cluster.id, item.id, !item.isSelectedForCleanup);
        }
    });
    const EmptyState empty = makeEmptyState(
        {"doc.on.doc", 48, FernwickTheme::cachesOrange(), QStringLiteral("No Duplicates Found"),
         headline(),
         QStringLiteral("Run a disk scan and click 'Scan Duplicates' to discover identical files "
                        "across your folders."),
         350, QStringLiteral("Scan Duplicates"), 12},
        this);
    m_empty = empty.widget;
    // The empty state's button starts a scan the same way as the header's button.
    connect(empty.button, &QAbstractButton::clicked, this, [this] { m_state.scanDuplicates(); });
    // All three contents are added to the page; updateContent picks which one shows.
    m_page->addContent(m_list);
    m_page->addContent(m_loading);
    m_page->addContent(m_empty);

    QHBoxLayout* footer = m_page->footer();
    auto* total = new QVBoxLayout;
    total->setSpacing(2);
    total->addWidget(makeLabel(QStringLiteral("Total Reclaimable from Duplicates:"), uiFont(11),
                               FernwickTheme::textMuted(), this));
    m_total = makeLabel(QString(), headline(), FernwickTheme::developerGreen(), this);
    total->addWidget(m_total);
    footer->addLayout(total);
    footer->addStretch(1);
    m_cleanLook = buttonLook(ButtonStyle::borderedProminent, uiFont(13, QFont::Bold),
                             FernwickTheme::developerGreen());
    m_cleanLook.icon = "trash.fill";
    m_cleanLook.iconSize = 13;
    m_cleanLook.spacing = 6;
    m_cleanLook.paddingH = 16;
    m_cleanLook.paddingV = 6;
    m_clean = new StyledButton(QStringLiteral("Clean Selected Duplicates"), m_cleanLook, this);
    // The spinner is a child of the button so it moves with it; updateFooter places and shows it.
    m_cleanSpinner = new Spinner(kCleanSpinnerSide, m_clean);
    connect(m_clean, &QAbstractButton::clicked, this, &DuplicatesView::askToClean);
    footer->addWidget(m_clean);
    m_page->setFooterVisible(true);

    // A clusters change refreshes everything; the scanning flag only swaps the content, and the
    // cleaning flag only redoes the footer.
    connect(&m_state, &AppState::duplicateClustersChanged, this, &DuplicatesView::updateClusters);
    connect(&m_state, &AppState::isScanningDuplicatesChanged, this, &DuplicatesView::updateContent);
    connect(&m_state, &AppState::isCleaningDuplicatesChanged, this, &DuplicatesView::updateFooter);
    updateClusters();
}

// Names the shown content; anything other than the loading widget or the list reads as "empty".
QString DuplicatesView::contentName() const {
    const QWidget* shown = m_page->currentContent();
    return shown == m_loading ? QStringLiteral("loading")
           : shown == m_list  ? QStringLiteral("list")
                              : QStringLiteral("empty");
}

// The model is updated first so the content choice and footer total below see the same clusters as
// the list.
void DuplicatesView::updateClusters() {
    m_model->update();
    updateContent();
    updateFooter();
}

// A running scan wins over any clusters already held; otherwise no clusters shows the empty state.
void DuplicatesView::updateContent() {
    if (m_state.isScanningDuplicates()) {
        m_page->showContent(m_loading);
    } else {
        m_page->showContent(m_state.duplicateClusters().empty() ? m_empty : m_list);
    }
}

// Sums every cluster's recoverable size with saturatingAdd; the clean button is enabled only when
// the total is non-zero and no clean is running.
void DuplicatesView::updateFooter() {
    std::int64_t total = 0;
    for (const auto& cluster : m_state.duplicateClusters()) {
        total = saturatingAdd(total, cluster.recoverableSize());
    }
    m_total->setText(displayText(DiskNode::formatBytes(total)));
    // While a clean runs the button waits, with a spinner before its label.
    const bool cleaning = m_state.isCleaningDuplicates();
    ButtonLook look = m_cleanLook;
    if (cleaning) {
        // With the look's spacing of 6 this adds (16 + 6) / 2 = 11 to paddingH, 16 → 27, which
        // makes room for the spinner before the label.
        look.paddingH += (kCleanSpinnerSide + look.spacing) / 2;
    }
    setButtonEnabled(m_clean, look, total != 0 && !cleaning);
    m_cleanSpinner->setVisible(cleaning);
    // Placed from the unwidened padding, 16 − 4 = 12 from the button's left, and centred
    // vertically in the button's size hint.
    m_cleanSpinner->move(static_cast<int>(m_cleanLook.paddingH) - 4,
                         (m_clean->sizeHint().height() - static_cast<int>(kCleanSpinnerSide)) / 2);
}

// Returns early while an earlier dialog is still shown or a clean is running, so only one
// confirmation is open at a time.
void DuplicatesView::askToClean() {
    if ((m_confirm && m_confirm->isVisible()) || m_state.isCleaningDuplicates()) {
        return;
    }
    m_confirm = new ConfirmationDialog(
        QStringLiteral("Clean Selected Duplicate Copies?"),
        QStringLiteral("Selected duplicate copies will be safely moved to Trash. The original "
                       "files will remain intact."),
        QStringLiteral("Move Duplicates to Trash"), this);
    // The dialog deletes itself when closed, so a new one is made on each ask.
    m_confirm->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_confirm, &QDialog::accepted, this, [this] { m_state.cleanDuplicates(); });
    // open() shows the dialog window-modal and returns at once; the clean starts only from the
    // accepted signal.
    m_confirm->open();
}

} // namespace fernwick::ui
