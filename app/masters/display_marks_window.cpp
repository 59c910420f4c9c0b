#include "masters/display_marks_window.h"

#include "widgets/buttons.h"
#include "masters/ratio_window.h"
#include "widgets/entry_grid.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "masters/pickers.h"
#endif

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemEditorFactory>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace koeki::app {

using masters::DisplayMarkRow;

namespace {

constexpr int kMarkColumns = 21; // B00 … B20

int markOf(int column) {
    return column - DisplayMarksWindow::ColFirstMark;
}

// A mark is typed as "1" or cleared, with Japanese input off.
class MarkEditorFactory : public QItemEditorFactory {
public:
    QWidget* createEditor(int, QWidget* parent) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("1?")), edit));
        return edit;
    }
    QByteArray valuePropertyName(int) const override { return "text"; }
};

class MarksGrid : public EntryGrid {
public:
    explicit MarksGrid(QWidget* parent) : EntryGrid(parent) {}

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
        // Typing on a cell that may not change does nothing (no search as you type).
        const QString text = event->text();
        const bool typed = text.size() == 1 && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && currentIndex().isValid() && !(model()->flags(currentIndex()) & Qt::ItemIsEditable)) {
            event->accept();
            return;
        }
        EntryGrid::keyPressEvent(event);
    }
};

QString flagText(const std::optional<int>& v) {
    return v ? QString::number(*v) : QString();
}

} // namespace

class DisplayMarksWindow::Model : public QAbstractTableModel {
public:
    explicit Model(DisplayMarksWindow* window) : QAbstractTableModel(window), window_(window) {}

    void load(std::vector<DisplayMarkRow> rows, std::array<std::string, 21> titles) {
        beginResetModel();
        rows_ = std::move(rows);
        titles_ = std::move(titles);
        endResetModel();
    }

    // Double click: 1 ↔ empty, when the cell may change.
    void toggle(const QModelIndex& index) {
        if (!index.isValid() || index.column() < ColFirstMark || index.row() >= rowCount())
            return;
        bool changed = false;
        guarded(window_->ctx_.messages, window_, [&] {
            changed = masters::toggleDisplayMark(window_->ctx_.store, rows_[std::size_t(index.row())],
                                                 markOf(index.column()));
        });
        if (changed)
            emit dataChanged(index, index);
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColFirstMark + kMarkColumns;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const DisplayMarkRow& r = rows_[std::size_t(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (column) {
            case ColCode:
                return QString::fromStdString(r.code);
            case ColName:
                return QString::fromStdString(r.name);
            case ColLevel:
                return flagText(r.level);
            case ColSide:
                return flagText(r.side);
            case ColNature:
                return flagText(r.nature);
            default:
                return r.marks[std::size_t(markOf(column))] ? QStringLiteral("1") : QString();
            }
        case Qt::ToolTipRole:
            return column == ColName ? QVariant(QString::fromStdString(r.name)) : QVariant();
        case Qt::TextAlignmentRole:
            return column <= ColName ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            // Rows whose marks cannot be set at all (headings, totals) are blue.
            return masters::displayMarkEditable(r, 1) ? QVariant() : QVariant(lockedRowColour());
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() >= ColFirstMark && index.row() < rowCount() &&
            masters::displayMarkEditable(rows_[std::size_t(index.row())], markOf(index.column())))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const bool wanted = value.toString().trimmed() == QLatin1String("1");
        if (wanted != rows_[std::size_t(index.row())].marks[std::size_t(markOf(index.column()))])
            toggle(index);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return {};
        static const char* const fixed[] = {"code", "科目名", "FlgA", "FlgB", "FlgC"};
        if (section < ColFirstMark)
            return QString::fromUtf8(fixed[section]);
        return QString::fromStdString(titles_[std::size_t(markOf(section))]);
    }

private:
    DisplayMarksWindow* window_;
    std::vector<DisplayMarkRow> rows_;
    std::array<std::string, 21> titles_;
};

namespace {
QRadioButton* makeRadio(const QString& caption, const QString& name, QWidget* parent) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}
} // namespace

DisplayMarksWindow::DisplayMarksWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("Tkamoku_View"));
    setWindowTitle(QStringLiteral("科目表示選択"));
    setModal(true);
    setWindowState(windowState() | Qt::WindowMaximized);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("部門名"), this));
    unitName_ = new QLineEdit(this);
    unitName_->setObjectName(QStringLiteral("unitName"));
    unitName_->setReadOnly(true);
    unitName_->setFocusPolicy(Qt::NoFocus);
    unitName_->setMinimumWidth(260);
    top->addWidget(unitName_);
    top->addSpacing(24);
    auto* note = new QLabel(QStringLiteral("\"1\"を設定すると選択した科目のみの表示が可能になります。"), this);
    note->setObjectName(QStringLiteral("note"));
    top->addWidget(note);
    top->addStretch(1);
    layout->addLayout(top);

    model_ = new Model(this);
    grid_ = new MarksGrid(this);
    grid_->setObjectName(QStringLiteral("marks"));
    grid_->setModel(model_);
    grid_->setWordWrap(false);
    // A double click toggles the mark; it never opens an editor.
    grid_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    static MarkEditorFactory markEditors;
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(grid_->itemDelegate()))
        delegate->setItemEditorFactory(&markEditors);
    layout->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    auto* bulk = new QGroupBox(this);
    auto* bulkLayout = new QHBoxLayout(bulk);
    bulkAll_ = makeButton(QStringLiteral("[全] 一括設定"), QStringLiteral("bulkAll"), bulk);
    bulkColumn_ = makeButton(QStringLiteral("[列] 一括設定"), QStringLiteral("bulkColumn"), bulk);
    set_ = makeRadio(QStringLiteral("設定"), QStringLiteral("set"), bulk);
    clear_ = makeRadio(QStringLiteral("解除"), QStringLiteral("clear"), bulk);
    mode_ = new QButtonGroup(this);
    mode_->addButton(set_);
    mode_->addButton(clear_);
    set_->setChecked(true);
    auto* modeLayout = new QVBoxLayout;
    modeLayout->addWidget(set_);
    modeLayout->addWidget(clear_);
    bulkLayout->addWidget(bulkAll_);
    bulkLayout->addWidget(bulkColumn_);
    bulkLayout->addLayout(modeLayout);
    bottom->addWidget(bulk);

    auto* entry = new QGroupBox(QStringLiteral("伝票入力時"), this);
    entry->setObjectName(QStringLiteral("entryChoice"));
    auto* entryLayout = new QHBoxLayout(entry);
    entryOff_ = makeRadio(QStringLiteral("無効"), QStringLiteral("entryOff"), entry);
    entryOn_ = makeRadio(QStringLiteral("有効"), QStringLiteral("entryOn"), entry);
    entryChoice_ = new QButtonGroup(this);
    entryChoice_->addButton(entryOff_, 0);
    entryChoice_->addButton(entryOn_, 1);
    entryLayout->addWidget(entryOff_);
    entryLayout->addWidget(entryOn_);
    bottom->addWidget(entry);

    csvExport_ = makeButton(QStringLiteral("CSV出力"), QStringLiteral("csvExport"), this);
    csvImport_ = makeButton(QStringLiteral("CSV入力"), QStringLiteral("csvImport"), this);
    bottom->addWidget(csvExport_);
    bottom->addWidget(csvImport_);
    bottom->addStretch(1);
    close_ = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    bottom->addWidget(close_, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    int choice = 0;
    guarded(ctx_.messages, this, [&] { choice = masters::displayChoice(ctx_.store); });
    (choice == 1 ? entryOn_ : entryOff_)->setChecked(true);

    reload(0, ColFirstMark);
    frozen_ = new FrozenColumns(grid_, ColFirstMark);

    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &DisplayMarksWindow::onCurrentChanged);
    connect(grid_, &QTableView::doubleClicked, this, &DisplayMarksWindow::onDoubleClick);
    connect(frozen_->overlay(), &QTableView::doubleClicked, this, &DisplayMarksWindow::onDoubleClick);
    connect(bulkAll_, &QPushButton::clicked, this, &DisplayMarksWindow::onBulkAll);
    connect(bulkColumn_, &QPushButton::clicked, this, &DisplayMarksWindow::onBulkColumn);
    connect(csvExport_, &QPushButton::clicked, this, &DisplayMarksWindow::onCsvExport);
    connect(csvImport_, &QPushButton::clicked, this, &DisplayMarksWindow::onCsvImport);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    onCurrentChanged(grid_->currentIndex());
    grid_->setFocus();
    resize(1200, 700);
}

DisplayMarksWindow::~DisplayMarksWindow() = default;

void DisplayMarksWindow::reload(int row, int column) {
    std::vector<DisplayMarkRow> rows;
    std::array<std::string, 21> titles;
    guarded(ctx_.messages, this, [&] {
        titles = masters::displayMarkTitles(ctx_.store, &columnsInUse_);
        rows = masters::displayMarkRows(ctx_.store);
    });
    model_->load(std::move(rows), std::move(titles));
    // A reset model starts from default widths again.
    grid_->setColumnWidth(ColCode, 64);
    grid_->setColumnWidth(ColName, 220);
    for (int c = ColLevel; c < ColFirstMark; ++c)
        grid_->setColumnWidth(c, 48);
    const QFontMetrics metrics = grid_->horizontalHeader()->fontMetrics();
    for (int c = ColFirstMark; c < model_->columnCount(); ++c) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        grid_->setColumnWidth(c, std::max(48, metrics.horizontalAdvance(title) + 20));
    }
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(std::clamp(row, 0, model_->rowCount() - 1), column));
}

void DisplayMarksWindow::onCurrentChanged(const QModelIndex& current) {
    const int column = current.isValid() ? current.column() : int(ColFirstMark);
    unitName_->setText(model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
}

void DisplayMarksWindow::onDoubleClick(const QModelIndex& index) {
    model_->toggle(index);
}

void DisplayMarksWindow::onBulkAll() {
    static_cast<MarksGrid*>(grid_)->commitOpenEditor();
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : int(ColFirstMark);
    if (ctx_.messages.question(this, QString::fromUtf8(masters::kMsgConfirmBulkAll),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const bool set = set_->isChecked();
    guarded(ctx_.messages, this, [&] { masters::setAllDisplayMarks(ctx_.store, set, columnsInUse_); });
    reload(0, column);
    grid_->setFocus();
}

void DisplayMarksWindow::onBulkColumn() {
    static_cast<MarksGrid*>(grid_)->commitOpenEditor();
    const QModelIndex at = grid_->currentIndex();
    if (!at.isValid() || at.column() < ColFirstMark)
        return; // no unit column chosen
    if (ctx_.messages.question(this, QString::fromUtf8(masters::kMsgConfirmBulkColumn),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const bool set = set_->isChecked();
    guarded(ctx_.messages, this, [&] { masters::setDisplayMarkColumn(ctx_.store, markOf(at.column()), set); });
    reload(at.row(), at.column());
    grid_->setFocus();
}

QString DisplayMarksWindow::csvFile(bool save) {
    const QString suggested =
        QDir(QString::fromStdString(ctx_.session.programDirectory)).filePath(QStringLiteral("科目選択設定.CSV"));
    if (chooseCsv_)
        return chooseCsv_(this, save, suggested);
    const QString filter = QStringLiteral("CSV (*.CSV *.csv)");
    return save ? QFileDialog::getSaveFileName(this, QStringLiteral("CSV出力"), suggested, filter)
                : QFileDialog::getOpenFileName(this, QStringLiteral("CSV入力"), suggested, filter);
}

void DisplayMarksWindow::onCsvExport() {
    static_cast<MarksGrid*>(grid_)->commitOpenEditor();
    const QString file = csvFile(true);
    if (file.isEmpty())
        return;
    guarded(ctx_.messages, this, [&] { masters::exportDisplayMarks(ctx_.store, file.toStdString()); });
    grid_->setFocus();
}

void DisplayMarksWindow::onCsvImport() {
    static_cast<MarksGrid*>(grid_)->commitOpenEditor();
    const QString file = csvFile(false);
    if (file.isEmpty())
        return;
    const QModelIndex at = grid_->currentIndex();
    guarded(ctx_.messages, this, [&] { masters::importDisplayMarks(ctx_.store, file.toStdString()); });
    reload(at.isValid() ? at.row() : 0, at.isValid() ? at.column() : int(ColFirstMark));
    grid_->setFocus();
}

void DisplayMarksWindow::done(int result) {
    static_cast<MarksGrid*>(grid_)->commitOpenEditor();
    const int choice = entryOn_->isChecked() ? 1 : 0;
    guarded(ctx_.messages, this, [&] { masters::setDisplayChoice(ctx_.store, choice); });
    QDialog::done(result);
}

} // namespace koeki::app
