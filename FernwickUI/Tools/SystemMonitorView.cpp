/*
 * Builds a scrollable page of four cards (CPU, memory, system disk and system facts) in a
 * two-column grid and keeps their figures in step with AppState's system metrics. The constructor
 * makes every label and bar once and keeps pointers to the changing ones in members. refresh
 * rewrites their texts, colours and bar fractions. It runs once at the end of construction and
 * again on each systemMetricsChanged signal, so the figures are filled before the page is first
 * shown. The helpers append to a card's column in call order, so the order of calls in the
 * constructor is the order of rows inside each card.
 */
#include "FernwickUI/Tools/SystemMonitorView.h"

#include "FernwickUI/Kit/CardFrame.h"
#include "FernwickUI/Kit/MetricBar.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/State/AppState.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/SystemFont.h"
#include "FernwickUI/Tools/ProcessFacts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace fernwick::ui {

namespace {

CardFrame* makeCard(QWidget* parent, int spacing) {
    auto* card = new CardFrame(12, 18, parent);
    card->column()->setSpacing(spacing);
    // The grid shares its width out by the columns' equal stretch alone, whatever the cards'
    // texts would like: the two columns stay equal halves at every width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Height-for-width lets the card's height follow the width it is given, so the wrapped last
    // line can make it taller as its column narrows.
    policy.setHeightForWidth(true);
    card->setSizePolicy(policy);
    return card;
}

// Adds the row to the card at once and returns it, so a caller can append a figure after the
// stretch, where it sits at the row's right end.
QHBoxLayout* titleRow(CardFrame* card, const std::string& icon, const QString& title) {
    auto* row = new QHBoxLayout;
    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    label->addWidget(new IconView(icon, 13, Qt::white, card));
    label->addWidget(makeLabel(title, headline(), Qt::white, card));
    row->addLayout(label);
    row->addStretch(1);
    card->column()->addLayout(row);
    return row;
}

// Word wrap is needed because the card may get less width than the line's text (see makeCard); the
// line then breaks instead of being cut.
QLabel* lastLine(CardFrame* card, const QString& text) {
    QLabel* line = makeLabel(text, uiFont(11), FernwickTheme::textMuted(), card);
    line->setWordWrap(true);
    card->column()->addWidget(line);
    return line;
}

QString text(const std::string& value) {
    return plainText(value);
}

} // namespace

SystemMonitorView::SystemMonitorView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("System Monitor"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable page with no horizontal scroll bar stays exactly as wide as the viewport, so the
    // grid must fit that width and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    setBackground(page, FernwickTheme::appBackground());
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(makeLabel(QStringLiteral("System Monitor"), title2(), Qt::white, page));
    header->addWidget(makeLabel(QStringLiteral("Real-time telemetry and resource usage read "
                                               "directly from the Linux kernel."),
                                subheadline(), FernwickTheme::textSecondary(), page));
    column->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    CardFrame* cpu = makeCard(page, 14);
    // The figure is made before its title row exists; the next line appends it to that row, to the
    // right of the title.
    m_cpuFigure = makeLabel(QString(), uiFont(20, QFont::Bold), FernwickTheme::accentCyan(), cpu);
    titleRow(cpu, "cpu", QStringLiteral("CPU Activity"))->addWidget(m_cpuFigure);
    m_cpuBar = new MetricBar(FernwickTheme::accentCyan(), cpu);
    cpu->column()->addWidget(m_cpuBar);
    lastLine(cpu, QStringLiteral("Multi-core aggregate load across all cores."));

    CardFrame* memory = makeCard(page, 14);
    m_memoryFigure =
        makeLabel(QString(), uiFont(14, QFont::Bold), FernwickTheme::developerGreen(), memory);
    titleRow(memory, "memorychip", QStringLiteral("Memory (RAM)"))->addWidget(m_memoryFigure);
    m_memoryBar = new MetricBar(FernwickTheme::developerGreen(), memory);
    memory->column()->addWidget(m_memoryBar);
    // The figure is MemTotal less MemAvailable: what the kernel could free at once is not in it.
    lastLine(memory, QStringLiteral("Includes memory used by applications and the kernel; caches "
                                    "the kernel can free at once are not counted."));

    CardFrame* disk = makeCard(page, 14);
    m_diskFigure =
        makeLabel(QString(), uiFont(14, QFont::Bold), FernwickTheme::warningAmber(), disk);
    titleRow(disk, "internaldrive", QStringLiteral("System Disk"))->addWidget(m_diskFigure);
    m_diskBar = new MetricBar(FernwickTheme::warningAmber(), disk);
    disk->column()->addWidget(m_diskBar);
    auto* diskLine = new QHBoxLayout;
    m_diskTotal = makeLabel(QString(), uiFont(11), FernwickTheme::textSecondary(), disk);
    m_diskUsed = makeLabel(QString(), uiFont(11), FernwickTheme::textSecondary(), disk);
    diskLine->addWidget(m_diskTotal);
    diskLine->addStretch(1);
    diskLine->addWidget(m_diskUsed);
    disk->column()->addLayout(diskLine);

    CardFrame* facts = makeCard(page, 12);
    titleRow(facts, "macbook", QStringLiteral("System Architecture"));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(8);
    const auto addFact = [&](const QString& name, const QString& value, const QColor& colour) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(name, uiFont(11), FernwickTheme::textSecondary(), facts));
        row->addStretch(1);
        QLabel* label = makeLabel(value, uiFont(11, QFont::Bold), colour, facts);
        row->addWidget(label);
        rows->addLayout(row);
        return label;
    };
    // Read afresh with every sample (refresh): a container's or a cgroup's share of the
    // processors may change while the monitor is open.
    m_system = addFact(QStringLiteral("OS Version"), QString(), Qt::white);
    m_processors = addFact(QStringLiteral("Processor Count"), QString(), Qt::white);
    // Unlike the two facts above, the architecture is set only here and is never rewritten by
    // refresh.
    m_architecture = addFact(QStringLiteral("Binary Architecture"),
                             QSysInfo::currentCpuArchitecture(), FernwickTheme::developerGreen());
    facts->column()->addLayout(rows);

    // Each card keeps the height of its own content, centred in its row.
    const std::array<CardFrame*, 4> cards{cpu, memory, disk, facts};
    // Cards fill the grid row by row: i / 2 is the row and i % 2 the column, so CPU and memory
    // take row 0 and disk and facts take row 1.
    for (std::size_t i = 0; i < cards.size(); ++i) {
        grid->addWidget(cards[i], static_cast<int>(i / 2), static_cast<int>(i % 2),
                        Qt::AlignVCenter);
    }
    column->addLayout(grid);
    // The stretch below the grid keeps the cards at the top when the viewport is taller than the
    // content.
    column->addStretch(1);
    scroll->setWidget(page);

    connect(&m_state, &AppState::systemMetricsChanged, this, &SystemMonitorView::refresh);
    // Fills the figures now, since the labels above were created empty.
    refresh();
}

void SystemMonitorView::refresh() {
    const SystemMetrics& metrics = m_state.systemMetrics();
    const double cpu = metrics.cpuUsagePercent;
    m_cpuFigure->setText(QString::asprintf("%.1f%%", cpu));
    // The figure turns red only above 80, so exactly 80.0 stays cyan; a value of 83.27 reads
    // "83.3%" in red.
    setLabelColour(m_cpuFigure,
                   cpu > 80.0 ? FernwickTheme::dangerRed() : FernwickTheme::accentCyan());
    // The percentage becomes a 0-to-1 fraction for the bar: 83.27 gives 0.8327.
    m_cpuBar->setFraction(cpu / 100);
    m_memoryFigure->setText(text(metrics.formattedMemoryUsed()) + QStringLiteral(" / ") +
                            text(metrics.formattedMemoryTotal()));
    // The max with 1 keeps the divisor nonzero when the total is 0; 6 GiB used of 16 GiB gives
    // 0.375.
    m_memoryBar->setFraction(
        static_cast<double>(metrics.memoryUsedBytes) /
        static_cast<double>(std::max<std::uint64_t>(metrics.memoryTotalBytes, 1)));
    m_diskFigure->setText(text(metrics.formattedDiskFree()) + QStringLiteral(" Free"));
    m_diskBar->setFraction(metrics.diskUsedPercent / 100);
    m_diskTotal->setText(QStringLiteral("Total: ") + text(metrics.formattedDiskTotal()));
    m_diskUsed->setText(QStringLiteral("Used: ") + text(metrics.formattedDiskUsed()));
    m_system->setText(QString::fromStdString(ProcessFacts::operatingSystemVersion()));
    m_processors->setText(QString::number(ProcessFacts::activeProcessorCount()) +
                          QStringLiteral(" Cores"));
}

} // namespace fernwick::ui
