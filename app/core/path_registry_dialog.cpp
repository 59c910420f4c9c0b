#include "core/path_registry_dialog.h"

#include "widgets/buttons.h"
#include "widgets/guarded.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

// Japanese input is on for the fiscal-year caption and off for the number and the folder.
class InputMethodDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor)
            editor->setAttribute(Qt::WA_InputMethodEnabled, index.column() == PathRegistryDialog::ColFiscalYear);
        return editor;
    }
};

// A grid whose open editor can be written back on demand (when the window closes).
class RegistryTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    void commitOpenEditor() {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

} // namespace

PathRegistryDialog::PathRegistryDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("データパス名の記録"));
    setObjectName(QStringLiteral("TPathRec"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    auto* sample = new QGroupBox(QStringLiteral("設定例"), this);
    auto* sampleLayout = new QVBoxLayout(sample);
    auto* sampleRow = new QLabel(QStringLiteral("　１　　　２００７年度会計　　　　　　　　　　　　　2007/"), sample);
    sampleRow->setObjectName(QStringLiteral("sampleRow"));
    sampleLayout->addWidget(sampleRow);
    layout->addWidget(sample);

    auto* previousRow = new QHBoxLayout;
    previousRow->addWidget(new QLabel(QStringLiteral("変更前のデータパス名"), this));
    previous_ = new QLineEdit(this);
    previous_->setObjectName(QStringLiteral("previousPath"));
    previous_->setReadOnly(true);
    previousRow->addWidget(previous_, 1);
    layout->addLayout(previousRow);

    auto* table = new RegistryTable(0, 3, this);
    table_ = table;
    table_->setObjectName(QStringLiteral("pathRec"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("No"), QStringLiteral("会計年度"), QStringLiteral("データパス名")});
    table_->setItemDelegate(new InputMethodDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    table_->horizontalHeader()->setSectionResizeMode(ColNo, QHeaderView::Fixed);
    table_->setColumnWidth(ColNo, 56);
    table_->setColumnWidth(ColFiscalYear, 220);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    select_ = makeButton(QStringLiteral("選　　択"), QStringLiteral("select"), this);
    add_ = makeButton(QStringLiteral("追　　加"), QStringLiteral("add"), this);
    delete_ = makeButton(QStringLiteral("削　　除"), QStringLiteral("delete"), this);
    cancel_ = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this);
    buttons->addWidget(select_);
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(table_, &QTableWidget::itemChanged, this, &PathRegistryDialog::onItemChanged);
    connect(select_, &QPushButton::clicked, this, &PathRegistryDialog::onSelect);
    connect(add_, &QPushButton::clicked, this, &PathRegistryDialog::onAdd);
    connect(delete_, &QPushButton::clicked, this, &PathRegistryDialog::onDelete);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    resize(760, 480);
}

void PathRegistryDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    previous_->setText(QString::fromStdString(ctx_.session.dataPath));
    load(-1);
    positionOnCurrentPath();
    table_->setFocus();
}

void PathRegistryDialog::load(int currentRow) {
    loading_ = true;
    rows_.clear();
    guarded(ctx_.messages, this, [&] { rows_ = core::pathRecRows(ctx_.store); });
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& row = rows_[static_cast<std::size_t>(r)];
        auto* no = new QTableWidgetItem(QString::number(row.no));
        no->setFlags(no->flags() & ~Qt::ItemIsEditable); // the key of the row
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, ColNo, no);
        table_->setItem(r, ColFiscalYear, new QTableWidgetItem(QString::fromStdString(row.fiscalYear)));
        table_->setItem(r, ColFolder, new QTableWidgetItem(QString::fromStdString(row.folder)));
    }
    loading_ = false;
    if (currentRow >= 0 && !rows_.empty())
        table_->setCurrentCell(std::min(currentRow, table_->rowCount() - 1), ColFiscalYear);
}

// As when the window became active: the row of the current data path, else the last row.
void PathRegistryDialog::positionOnCurrentPath() {
    const int r = core::pathRecCurrentRow(rows_, ctx_.session.dataPath);
    if (r >= 0)
        table_->setCurrentCell(r, ColFiscalYear);
}

void PathRegistryDialog::commitPendingEdit() {
    static_cast<RegistryTable*>(table_)->commitOpenEditor();
}

void PathRegistryDialog::onItemChanged(QTableWidgetItem* item) {
    if (loading_ || !item)
        return;
    const int r = item->row();
    if (r < 0 || r >= static_cast<int>(rows_.size()))
        return;
    auto& row = rows_[static_cast<std::size_t>(r)];
    row.fiscalYear = table_->item(r, ColFiscalYear) ? table_->item(r, ColFiscalYear)->text().toStdString() : "";
    row.folder = table_->item(r, ColFolder) ? table_->item(r, ColFolder)->text().toStdString() : "";
    guarded(ctx_.messages, this, [&] { core::updatePathRecRow(ctx_.store, row); });
}

void PathRegistryDialog::onSelect() {
    commitPendingEdit();
    const int r = table_->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size()))
        return;
    std::optional<core::AcceptResult> result;
    guarded(ctx_.messages, this,
            [&] { result = core::selectPathRecRow(ctx_.store, ctx_.session, rows_[static_cast<std::size_t>(r)]); });
    if (!result)
        return; // an empty folder: nothing happens
    if (result->accepted) {
        accept();
        return;
    }
    if (!result->message.empty())
        ctx_.messages.warning(this, QString::fromStdString(result->message));
    positionOnCurrentPath();
    table_->setFocus();
}

void PathRegistryDialog::onAdd() {
    commitPendingEdit();
    bool added = guarded(ctx_.messages, this, [&] { core::addPathRecRow(ctx_.store); });
    load(-1);
    if (added && table_->rowCount() > 0) {
        const int last = table_->rowCount() - 1;
        table_->setCurrentCell(last, ColFiscalYear);
        table_->setFocus();
        table_->editItem(table_->item(last, ColFiscalYear));
    }
}

void PathRegistryDialog::onDelete() {
    commitPendingEdit();
    const int r = table_->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size()))
        return;
    const auto answer = ctx_.messages.question(this, QStringLiteral("カーソルポインタがあるレコードを削除します。"),
                                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;
    guarded(ctx_.messages, this, [&] { core::deletePathRecRow(ctx_.store, rows_[static_cast<std::size_t>(r)].no); });
    load(r);
}

void PathRegistryDialog::done(int result) {
    commitPendingEdit();
    QDialog::done(result);
}

} // namespace koeki::app
