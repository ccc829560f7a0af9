/*
 * Builds the row list for installed applications: a model that exposes each app's name, optional
 * bundle identifier, total size and highlight state as row roles, and a delegate that measures and
 * paints those rows. The model takes its rows from setApps and reads the highlighted id through a
 * callback on every data() query. The delegate reads only the row's texts and highlight through
 * the model's roles, except rowsShareHeight, which walks the apps directly. Widths come from
 * nameWidth, so measuring and painting place the wrapping name in the same span.
 */
#include "FernwickUI/Tools/InstalledAppList.h"

#include "FernwickUI/Kit/Painting.h"
#include "FernwickUI/Kit/PlainLabel.h"
#include "FernwickUI/Style/FernwickTheme.h"
#include "FernwickUI/Style/Palette.h"
#include "FernwickUI/Style/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace fernwick::ui {

namespace {

constexpr double kInsetH = 14;
constexpr double kPaddingV = 10; // the row's own 4 plus the list's row inset
constexpr double kSpacing = 10;
// The icon is drawn in a frame 4 wider than this; nameWidth adds the same 4 so the name starts
// after the frame.
constexpr double kIconSize = 20;

struct Fonts {
    QFont name = uiFont(13, QFont::DemiBold);
    QFont identifier = uiFont(10);
    QFont size = uiFont(12, QFont::Bold);
};

// Built on the first call and shared by every later measure and paint, so the fonts are made only
// once.
const Fonts& fonts() {
    static const Fonts instance;
    return instance;
}

} // namespace

InstalledAppModel::InstalledAppModel(std::function<std::optional<Uuid>()> selectedId,
                                     QObject* parent)
    : IdRowModel(parent), m_selectedId(std::move(selectedId)) {}

// The ids are copied out before the apps are moved away, in the same order, so row n's id belongs
// to m_apps[n]. m_apps is replaced before setIds so any data() query the id change sets off
// already reads the new list.
void InstalledAppModel::setApps(std::vector<InstalledApp> apps) {
    std::vector<Uuid> ids;
    ids.reserve(apps.size());
    for (const auto& app : apps) {
        ids.push_back(app.id);
    }
    m_apps = std::move(apps);
    setIds(std::move(ids), {});
}

QVariant InstalledAppModel::data(const QModelIndex& index, int role) const {
    // Rows past the current list answer an empty QVariant instead of indexing m_apps out of range.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const InstalledApp& it = app(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return plainText(it.name);
    // Two entries without an identifier, three with one. The size is always last, which paintRow
    // and rowHeight rely on through texts.back().
    case RowRole::texts: {
        QStringList texts{plainText(it.name)};
        if (it.bundleIdentifier) {
            texts.push_back(plainText(*it.bundleIdentifier));
        }
        texts.push_back(plainText(it.formattedTotalSize()));
        return texts;
    }
    case RowRole::icon:
        return QStringLiteral("app.badge");
    case RowRole::id:
        return QString::fromStdString(it.id.text());
    case highlightedRole:
        // With nothing selected the callback gives nullopt, which never equals a row's id, so no
        // row is highlighted.
        return m_selectedId() == std::optional<Uuid>(it.id);
    default:
        return {};
    }
}

namespace {

// The width left to the name and the identifier in `row`, between the icon and the size.
double nameWidth(const QRectF& row, const QString& size) {
    // For a row from 0 to 400 with a size 50 wide: left = 14 + 20 + 4 + 10 = 48, right = 400 − 14
    // − 50 = 336, and the name gets 336 − 10 − 48 = 278.
    const double left = row.left() + kInsetH + kIconSize + 4 + kSpacing;
    const double right =
        row.right() - kInsetH - QFontMetricsF(fonts().size).horizontalAdvance(size);
    return std::max(0.0, right - kSpacing - left);
}

} // namespace

int InstalledAppDelegate::rowHeight(const QModelIndex& index, double width) const {
    // The name wraps; the identifier keeps to one line. Rows of one-line names keep the list's
    // usual height.
    const QStringList texts = index.data(RowRole::texts).toStringList();
    // Only the width matters here, so a zero-height row at x 0 stands in for the real row.
    // texts.back() is the size, which narrows the name's room.
    const double name = wrappedTextSize(texts.value(0), fonts().name,
                                        nameWidth(QRectF(0, 0, width, 0), texts.back()))
                            .height();
    // The identifier's line is counted even when the row has none, so rows whose names take one
    // line get the same height either way. With a 17-high name line and a 13-high identifier line
    // the column is 17 + 2 + 13 = 32.
    const double column = std::max(name, QFontMetricsF(fonts().name).height()) + 2 +
                          QFontMetricsF(fonts().identifier).height();
    // The icon's 20 is the floor for the column. Padding of 10 each side then gives 32 + 20 = 52
    // in the example above, rounded up.
    return static_cast<int>(std::ceil(std::max(column, kIconSize) + 2 * kPaddingV));
}

// Stops at the first name that would wrap at this width. An empty list answers true. The cast
// holds only when the model is an InstalledAppModel.
bool InstalledAppDelegate::rowsShareHeight(const QAbstractItemModel& model, double width) const {
    const auto& apps = static_cast<const InstalledAppModel&>(model);
    const TextWidths names(fonts().name);
    for (int row = 0; row < apps.rowCount(); ++row) {
        const InstalledApp& app = apps.app(row);
        if (!names.fits(app.name,
                        nameWidth(QRectF(0, 0, width, 0), plainText(app.formattedTotalSize())))) {
            return false;
        }
    }
    return true;
}

std::vector<RowHit> InstalledAppDelegate::hits(const QRectF& row,
                                               const QModelIndex& /*index*/) const {
    // One hit covering the whole row, so a click anywhere selects it.
    return {{row, select}};
}

RowControl InstalledAppDelegate::control(const QModelIndex& index, int /*action*/) const {
    return {QStringLiteral("Select ") + index.data(Qt::DisplayRole).toString()};
}

void InstalledAppDelegate::paintRow(QPainter& painter, const QRectF& row,
                                    const QModelIndex& index) const {
    const Fonts& f = fonts();
    const bool highlighted = index.data(InstalledAppModel::highlightedRole).toBool();
    // The fill spans the whole row, also the strip a scroll bar may take that the texts keep
    // clear of.
    const QRectF body(row.left(), row.top(),
                      std::max(row.width(), painter.device()->width() - row.left()),
                      row.height() - 1);
    // The body stops one pixel short of the row's height, leaving its last line unfilled. The
    // highlight is a translucent tint laid over the base fill, not a replacement for it.
    painter.fillRect(body, FernwickTheme::sidebarBackground());
    if (highlighted) {
        painter.fillRect(body, withOpacity(FernwickTheme::primaryBlue(), 0.2));
    }

    const QStringList texts = index.data(RowRole::texts).toStringList();
    // Matches data(): three texts means the bundle identifier sits in the middle.
    const bool hasIdentifier = texts.size() == 3;
    const QString& sizeText = texts.back();

    const QRectF icon(row.left() + kInsetH, row.center().y() - kIconSize / 2, kIconSize + 4,
                      kIconSize);
    drawSystemIcon(painter, icon, "app.badge", kIconSize, FernwickTheme::primaryBlue());

    const QFontMetricsF sizeMetrics(f.size);
    const double sizeWidth = sizeMetrics.horizontalAdvance(sizeText);
    const double right = row.right() - kInsetH;
    painter.setFont(f.size);
    painter.setPen(FernwickTheme::accentCyan());
    // The extra pixel of width keeps the right-aligned size from being clipped by rounding.
    painter.drawText(QRectF(right - sizeWidth, row.top(), sizeWidth + 1, row.height()),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, sizeText);

    const double left = icon.right() + kSpacing;
    const double width = nameWidth(row, sizeText);
    const QFontMetricsF idMetrics(f.identifier);
    const double nameHeight = wrappedTextSize(texts.front(), f.name, width).height();
    // Unlike rowHeight, the painted column counts the identifier only when there is one, so a lone
    // name is centred on its own.
    const double columnHeight = nameHeight + (hasIdentifier ? 2 + idMetrics.height() : 0);
    double top = row.center().y() - columnHeight / 2;
    drawWrapped(painter, QRectF(left, top, width, nameHeight), texts.front(), f.name, Qt::white);
    if (hasIdentifier) {
        top += nameHeight + 2;
        painter.setFont(f.identifier);
        painter.setPen(FernwickTheme::textMuted());
        painter.drawText(QRectF(left, top, width, idMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         idMetrics.elidedText(texts.at(1), Qt::ElideRight, width));
    }
}

} // namespace fernwick::ui
