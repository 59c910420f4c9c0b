#include "masters/ratio_window.h"

#include "widgets/buttons.h"
#include "widgets/entry_grid.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "masters/ratios.h"
#endif

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemEditorFactory>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace koeki::app {

using masters::RatioRow;

// --- Frozen columns -------------------------------------------------------------------------------

FrozenColumns::FrozenColumns(QTableView* grid, int count)
    : QObject(grid), grid_(grid), overlay_(new QTableView(grid)), count_(count) {
    overlay_->setObjectName(QStringLiteral("frozenColumns"));
    overlay_->setModel(grid->model());
    overlay_->setSelectionModel(grid->selectionModel());
    overlay_->setFocusPolicy(Qt::NoFocus);
    overlay_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    overlay_->setSelectionBehavior(grid->selectionBehavior());
    overlay_->setSelectionMode(grid->selectionMode());
    overlay_->setAlternatingRowColors(grid->alternatingRowColors());
    overlay_->setWordWrap(false);
    overlay_->setFrameShape(QFrame::NoFrame);
    overlay_->verticalHeader()->hide();
    overlay_->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
    overlay_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    overlay_->horizontalHeader()->setHighlightSections(false);
    overlay_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    overlay_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The grid no longer scrolls by itself: keepVisible() scrolls so that the current cell is never
    // hidden under the frozen columns.
    grid->setAutoScroll(false);
    overlay_->setAutoScroll(false);
    grid->viewport()->stackUnder(overlay_);
    // What scrolls under the frozen columns never shows through them.
    overlay_->setAutoFillBackground(true);
    overlay_->viewport()->setAutoFillBackground(true);
    overlay_->horizontalHeader()->setAutoFillBackground(true);
    overlay_->horizontalHeader()->viewport()->setAutoFillBackground(true);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FrozenColumns::snapToColumn);

    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (column < count_)
            update();
    });
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { overlay_->setRowHeight(row, size); });
    connect(overlay_->verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, overlay_->verticalScrollBar(), &QScrollBar::setValue);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { keepVisible(current); });
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &FrozenColumns::hideScrollingColumns);
    connect(grid->model(), &QAbstractItemModel::columnsInserted, this, &FrozenColumns::hideScrollingColumns);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);

    hideScrollingColumns();
    overlay_->show();
    update();
}

void FrozenColumns::hideScrollingColumns() {
    const int columns = grid_->model() ? grid_->model()->columnCount() : 0;
    for (int c = 0; c < columns; ++c)
        overlay_->setColumnHidden(c, c >= count_);
}

int FrozenColumns::frozenWidth() const {
    int width = 0;
    for (int c = 0; c < count_; ++c)
        if (!grid_->isColumnHidden(c))
            width += grid_->columnWidth(c);
    return width;
}

void FrozenColumns::update() {
    for (int c = 0; c < count_; ++c)
        overlay_->setColumnWidth(c, grid_->columnWidth(c));
    overlay_->horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
    const int left =
        grid_->frameWidth() + (grid_->verticalHeader()->isVisible() ? grid_->verticalHeader()->width() : 0);
    overlay_->setGeometry(left, grid_->frameWidth(), frozenWidth() + cover_,
                          grid_->viewport()->height() + grid_->horizontalHeader()->height());
    overlay_->verticalScrollBar()->setValue(grid_->verticalScrollBar()->value());
}

bool FrozenColumns::eventFilter(QObject* watched, QEvent* event) {
    // The viewport has its final size only after the grid's own resize.
    if ((watched == grid_ && event->type() == QEvent::Show) ||
        (watched == grid_->viewport() && event->type() == QEvent::Resize)) {
        update();
        keepVisible(grid_->currentIndex());
        snapToColumn();
    }
    return QObject::eventFilter(watched, event);
}

void FrozenColumns::snapToColumn() {
    // Scrolled by pixels, a unit column could stand half under the frozen ones, its title's tail
    // beside the total's ("合 計 計"). The scrolling part starts with a whole column: the half one goes
    // under entirely, or, at the end of the scroll range, the frozen part widens over it.
    if (snapping_)
        return;
    QHeaderView* header = grid_->horizontalHeader();
    const int edge = frozenWidth();
    int cover = 0;
    const int c = header->logicalIndexAt(edge);
    if (c >= count_) {
        const int left = header->sectionViewportPosition(c);
        if (left < edge) {
            QScrollBar* h = grid_->horizontalScrollBar();
            const int target = h->value() + (left + header->sectionSize(c) - edge);
            if (target <= h->maximum()) {
                snapping_ = true;
                h->setValue(target);
                snapping_ = false;
            } else {
                cover = left + header->sectionSize(c) - edge;
            }
        }
    }
    if (cover != cover_) {
        cover_ = cover;
        update();
    }
}

void FrozenColumns::keepVisible(const QModelIndex& current) {
    // Before the grid is laid out its viewport is tiny; the grid scrolls when it is shown.
    if (!current.isValid() || !grid_->isVisible())
        return;
    QScrollBar* h = grid_->horizontalScrollBar();
    const int before = h->value();
    grid_->scrollTo(current); // for the rows; the columns are ours
    h->setValue(before);
    if (current.column() < count_)
        return; // a frozen cell is always in sight
    const QRect cell = grid_->visualRect(current);
    const int width = grid_->viewport()->width();
    if (width < frozenWidth() + cell.width())
        return;
    if (cell.left() < frozenWidth())
        h->setValue(before - (frozenWidth() - cell.left()));
    else if (cell.right() >= width)
        h->setValue(before + (cell.right() - width + 1));
}

// --- The grid ---------------------------------------------------------------------------------------

namespace {

constexpr int kUnitColumns = 20;
constexpr int kLastColumn = RatioWindow::ColFirstUnit + kUnitColumns - 1; // A20

int unitOf(int column) {
    return column - RatioWindow::ColFirstUnit + 1;
}

// Percentages are typed as digits, with Japanese input off.
class PercentEditorFactory : public QItemEditorFactory {
public:
    QWidget* createEditor(int, QWidget* parent) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
        return edit;
    }
    QByteArray valuePropertyName(int) const override { return "text"; }
};

// Typed keys on a locked row go nowhere but to the next row; an editor open when the window closes
// is written back first.
class RatioGrid : public EntryGrid {
public:
    explicit RatioGrid(QWidget* parent) : EntryGrid(parent) {}

    std::function<bool(int row)> rowEditable;

    void commitOpenEditor() {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex at = currentIndex();
        const QString text = event->text();
        const bool typed = text.size() == 1 && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (at.isValid() && typed) {
            if (rowEditable && !rowEditable(at.row())) {
                if (at.row() + 1 < model()->rowCount())
                    setCurrentIndex(model()->index(at.row() + 1, at.column()));
                event->accept();
                return;
            }
            if (!(model()->flags(at) & Qt::ItemIsEditable)) {
                event->accept(); // no search-as-you-type in the fixed columns
                return;
            }
        }
        EntryGrid::keyPressEvent(event);
    }
};

} // namespace

class RatioWindow::Model : public QAbstractTableModel {
public:
    Model(RatioWindow* window) : QAbstractTableModel(window), window_(window) {}

    void load(std::vector<RatioRow> rows, std::array<std::string, 21> titles) {
        beginResetModel();
        rows_ = std::move(rows);
        titles_ = std::move(titles);
        endResetModel();
    }
    std::vector<RatioRow>& rows() { return rows_; }
    bool rowEditable(int row) const { return row >= 0 && row < rowCount() && rows_[std::size_t(row)].editable(); }
    void refresh() {
        if (!rows_.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    // Stores the row with its total (what Enter does); false after a failure.
    bool store(int row) {
        if (!rowEditable(row))
            return false;
        RatioRow& r = rows_[std::size_t(row)];
        if (!guarded(window_->ctx_.messages, window_, [&] { masters::saveRatioRow(window_->ctx_.store, r); }))
            return false;
        r.total = r.sum(); // what saveRatioRow stored
        emit dataChanged(index(row, ColTotal), index(row, ColTotal));
        return true;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColFirstUnit + kUnitColumns;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const RatioRow& r = rows_[std::size_t(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            if (column == ColCode)
                return QString::fromStdString(r.code);
            if (column == ColName)
                return QString::fromStdString(r.name);
            const std::optional<int> v = column == ColTotal ? r.total : r.units[std::size_t(unitOf(column))];
            return v ? QString::number(*v) : QString();
        }
        case Qt::ToolTipRole:
            return column == ColName ? QVariant(QString::fromStdString(r.name)) : QVariant();
        case Qt::TextAlignmentRole:
            return column >= ColTotal ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::ForegroundRole:
            return r.editable() ? QVariant() : QVariant(lockedRowColour());
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() >= ColFirstUnit && RatioRow::unitEditable(unitOf(index.column())) &&
            rowEditable(index.row()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const QString text = value.toString().trimmed();
        std::optional<int> v;
        if (!text.isEmpty()) {
            bool ok = false;
            v = text.toInt(&ok);
            if (!ok)
                return false;
        }
        rows_[std::size_t(index.row())].units[std::size_t(unitOf(index.column()))] = v;
        emit dataChanged(index, index);
        // Stored at once, so a percentage left by a click or an arrow key is not lost.
        store(index.row());
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        if (section == ColCode)
            return QStringLiteral("code");
        if (section == ColName)
            return QStringLiteral("科目名");
        if (section == ColTotal)
            return QString::fromStdString(titles_[0]);
        return QString::fromStdString(titles_[std::size_t(unitOf(section))]);
    }

private:
    RatioWindow* window_;
    std::vector<RatioRow> rows_;
    std::array<std::string, 21> titles_;
};

// --- The window -------------------------------------------------------------------------------------

namespace {
} // namespace

RatioWindow::RatioWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Tanbunsette"));
    setWindowTitle(QStringLiteral("部門及び按分の設定"));
    setModal(true);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("部門及び按分の設定"), this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);

    model_ = new Model(this);
    auto* grid = new RatioGrid(page);
    grid->rowEditable = [this](int row) { return model_->rowEditable(row); };
    grid_ = grid;
    grid_->setObjectName(QStringLiteral("ratios"));
    grid_->setModel(model_);
    grid_->setWordWrap(false);
    static PercentEditorFactory percentEditors;
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(grid_->itemDelegate()))
        delegate->setItemEditorFactory(&percentEditors);
    pageLayout->addWidget(grid_);
    tabs->addTab(page, QStringLiteral("按分比（総勘定科目）"));
    layout->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    calculate_ = makeButton(QStringLiteral("計　算"), QStringLiteral("calculate"), this);
    export_ = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("export"), this);
    close_ = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    buttons->addWidget(calculate_);
    buttons->addWidget(export_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    layout->addLayout(buttons);

    std::vector<RatioRow> rows;
    std::array<std::string, 21> titles;
    guarded(ctx_.messages, this, [&] {
        titles = masters::ratioColumnTitles(ctx_.store);
        rows = masters::ratioRows(ctx_.store);
    });
    model_->load(std::move(rows), std::move(titles));

    grid_->setColumnWidth(ColCode, 70);
    grid_->setColumnWidth(ColName, 230);
    const QFontMetrics metrics = grid_->horizontalHeader()->fontMetrics();
    for (int c = ColTotal; c < model_->columnCount(); ++c)
        grid_->setColumnWidth(c, std::max(64, metrics.horizontalAdvance(
                                                  model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                                                  20));
    frozen_ = new FrozenColumns(grid_, ColFirstUnit);

    connect(grid_, &EntryGrid::enterPressed, this, &RatioWindow::onEnter);
    connect(calculate_, &QPushButton::clicked, this, [this] { calculate(); });
    connect(export_, &QPushButton::clicked, this, &RatioWindow::onExport);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, ColFirstUnit));
    grid_->setFocus();
    resize(1200, 700);
}

RatioWindow::~RatioWindow() = default;

void RatioWindow::moveToRow(int row, int column) {
    if (row >= 0 && row < model_->rowCount())
        grid_->setCurrentIndex(model_->index(row, column));
}

void RatioWindow::onEnter(const QModelIndex& index, bool* handled) {
    if (!index.isValid())
        return;
    if (!model_->rowEditable(index.row())) {
        moveToRow(index.row() + 1, index.column());
        *handled = true;
        return;
    }
    model_->store(index.row());
    if (index.column() == kLastColumn) {
        moveToRow(index.row() + 1, ColTotal);
        *handled = true;
    }
}

bool RatioWindow::calculate() {
    static_cast<RatioGrid*>(grid_)->commitOpenEditor();
    std::optional<std::size_t> failing;
    const bool ran =
        guarded(ctx_.messages, this, [&] { failing = masters::calculateRatios(ctx_.store, model_->rows()); });
    model_->refresh();
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : int(ColFirstUnit);
    if (!ran)
        return false;
    if (failing) {
        moveToRow(static_cast<int>(*failing), column);
        ctx_.messages.warning(this, QString::fromUtf8(masters::kMsgNot100));
        grid_->setFocus();
        return false;
    }
    moveToRow(0, column);
    return true;
}

void RatioWindow::done(int result) {
    if (!calculate())
        return;
    QDialog::done(result);
}

void RatioWindow::onExport() {
    static_cast<RatioGrid*>(grid_)->commitOpenEditor();
    exportGrid(this, *grid_, QStringLiteral("按分比"), ctx_.messages, chooseFile_);
    grid_->setFocus();
}

} // namespace koeki::app
