#include "statements/property_inventory_window.h"

#include "util/money.h"
#include "util/text.h"
#include "widgets/buttons.h"
#include "widgets/entry_grid.h"
#include "widgets/grid_export.h"
#include "widgets/guarded.h"
#include "widgets/radio_group.h"
#include "widgets/screen_title.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

enum Column { kCode, kName, kNote, kPurpose, kBalance };
constexpr int kOriginalCode = Qt::UserRole + 1; // the code the line is stored under ("" for a new line)

QButtonGroup* choice(QWidget* parent, QHBoxLayout* into, const QString& title, const QStringList& items,
                     const QString& name) {
    auto r = makeRadioGroup(parent, title, items);
    r.box->setObjectName(name);
    into->addWidget(r.box);
    return r.group;
}

} // namespace

PropertyInventoryWindow::PropertyInventoryWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("財産目録")));
    resize(1100, 700);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* insert = makeButton(QStringLiteral("＋"), QStringLiteral("insertLine"), this, 40);
    insert->setToolTip(QStringLiteral("行挿入"));
    auto* remove = makeButton(QStringLiteral("－"), QStringLiteral("deleteLine"), this, 40);
    remove->setToolTip(QStringLiteral("行削除"));
    insert->setEnabled(!ctx_.session.viewOnly);
    remove->setEnabled(!ctx_.session.viewOnly);
    top->addWidget(insert);
    top->addWidget(remove);
    top->addWidget(new QLabel(QStringLiteral("行を追加する場合\n[+]を押して、行挿入をしてください。"), this));
    top->addStretch();
    auto* printButton = makeButton(QStringLiteral("印　刷"), QStringLiteral("print"), this, 100);
    auto* excel = makeButton(QStringLiteral("エクセル出力"), QStringLiteral("excel"), this, 110);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 100);
    for (auto* b : {printButton, excel, close})
        top->addWidget(b);
    layout->addLayout(top);

    auto* options = new QHBoxLayout;
    pageNumbers_ = choice(this, options, QStringLiteral("ページ数の印刷"),
                          {QStringLiteral("す　る"), QStringLiteral("しない")}, QStringLiteral("pageNumbers"));
    firstPageBox_ = new QGroupBox(QStringLiteral("開始ページ番号"), this);
    {
        auto* l = new QHBoxLayout(firstPageBox_);
        firstPage_ = new QLineEdit(QStringLiteral("1"), firstPageBox_);
        firstPage_->setMaximumWidth(60);
        l->addWidget(firstPage_);
    }
    options->addWidget(firstPageBox_);
    {
        auto* box = new QGroupBox(QStringLiteral("行間"), this);
        auto* l = new QHBoxLayout(box);
        rowHeight_ = new QLineEdit(QStringLiteral("16"), box);
        rowHeight_->setMaximumWidth(60);
        l->addWidget(rowHeight_);
        options->addWidget(box);
    }
    zeroWithNote_ = choice(this, options, QStringLiteral("注記あり0円科目印刷"),
                           {QStringLiteral("す　る"), QStringLiteral("しない")}, QStringLiteral("zeroWithNote"));
    notes_ = choice(this, options, QStringLiteral("注記印刷"), {QStringLiteral("す　る"), QStringLiteral("しない")},
                    QStringLiteral("notes"));
    options->addStretch();
    layout->addLayout(options);

    model_ = new QStandardItemModel(this);
    // 使用目的等: the second text the note on assets and liabilities prints beside the note.
    model_->setHorizontalHeaderLabels({QStringLiteral("code"), QStringLiteral("科目名"), QStringLiteral("注記"),
                                       QStringLiteral("使用目的等"), QStringLiteral("年度末")});
    grid_ = new EntryGrid(this);
    grid_->setModel(model_);
    grid_->setSkippedColumns({kBalance});
    grid_->horizontalHeader()->setSectionResizeMode(kNote, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(kPurpose, QHeaderView::Stretch);
    if (ctx_.session.viewOnly)
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grid_, 1);

    connect(pageNumbers_, &QButtonGroup::idClicked, this, [this](int id) { firstPageBox_->setVisible(id == 0); });
    // Leaving the notes out leaves out the noted zero lines too, and printing them brings them back.
    connect(notes_, &QButtonGroup::idClicked, this, [this](int id) { zeroWithNote_->button(id)->setChecked(true); });
    connect(insert, &QPushButton::clicked, this, &PropertyInventoryWindow::insertLine);
    connect(remove, &QPushButton::clicked, this, &PropertyInventoryWindow::deleteLine);
    connect(printButton, &QPushButton::clicked, this, &PropertyInventoryWindow::print);
    connect(excel, &QPushButton::clicked, this,
            [this] { exportGrid(this, *grid_, QStringLiteral("財産目録"), ctx_.messages); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(model_, &QStandardItemModel::itemChanged, this, &PropertyInventoryWindow::cellChanged);

    guarded(ctx_.messages, this, [&] { statements::refreshPropertyInventory(ctx_.store); });
    load();
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, kNote));
    zeroWithNote_->button(0)->setChecked(true);
}

void PropertyInventoryWindow::load() {
    loading_ = true;
    model_->removeRows(0, model_->rowCount());
    std::vector<statements::PropertyLine> lines;
    guarded(ctx_.messages, this, [&] { lines = statements::propertyLines(ctx_.store); });
    for (const auto& l : lines) {
        auto* code = new QStandardItem(QString::fromStdString(l.code));
        code->setData(QString::fromStdString(l.code), kOriginalCode);
        auto* name = new QStandardItem(QString::fromStdString(l.name));
        auto* note = new QStandardItem(QString::fromStdString(l.note));
        auto* purpose = new QStandardItem(QString::fromStdString(l.purpose));
        const std::int64_t v = l.balance.value_or(0);
        auto* balance = new QStandardItem(
            v == 0 ? QString()
                   : QString::fromStdString(util::formatAmount(util::Money(v), util::NegativeStyle::Triangle)));
        balance->setEditable(false);
        balance->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        balance->setBackground(QColor(245, 245, 245));
        model_->appendRow({code, name, note, purpose, balance});
    }
    grid_->resizeColumnToContents(kCode);
    grid_->setColumnWidth(kName, std::max(grid_->columnWidth(kName), 260));
    grid_->setColumnWidth(kBalance, 150);
    loading_ = false;
}

void PropertyInventoryWindow::cellChanged(QStandardItem* item) {
    if (loading_ || item->column() == kBalance)
        return;
    const int row = item->row();
    auto text = [&](int c) { return model_->item(row, c)->text().toStdString(); };
    const QString original = model_->item(row, kCode)->data(kOriginalCode).toString();
    statements::PropertyLine line;
    line.code = text(kCode);
    line.name = text(kName);
    line.note = text(kNote);
    line.purpose = text(kPurpose);
    if (original.isEmpty() && line.code.empty())
        return; // a new line is stored once it has a code
    const bool ok = guarded(ctx_.messages, this, [&] {
        statements::savePropertyLine(ctx_.store, ctx_.session, original.toStdString(), line);
    });
    loading_ = true;
    if (ok) {
        model_->item(row, kCode)->setData(QString::fromStdString(util::trimBlanks(line.code)), kOriginalCode);
    } else {
        // The refused value goes back to what is stored; the cursor returns to the cell.
        for (const auto& l : statements::propertyLines(ctx_.store)) {
            if (l.code != original.toStdString())
                continue;
            model_->item(row, kCode)->setText(QString::fromStdString(l.code));
            model_->item(row, kName)->setText(QString::fromStdString(l.name));
            model_->item(row, kNote)->setText(QString::fromStdString(l.note));
            model_->item(row, kPurpose)->setText(QString::fromStdString(l.purpose));
        }
        if (original.isEmpty())
            model_->item(row, item->column())->setText(QString());
        grid_->setCurrentIndex(item->index());
    }
    loading_ = false;
}

void PropertyInventoryWindow::insertLine() {
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : model_->rowCount();
    loading_ = true;
    auto* code = new QStandardItem;
    code->setData(QString(), kOriginalCode);
    auto* balance = new QStandardItem;
    balance->setEditable(false);
    model_->insertRow(row, {code, new QStandardItem, new QStandardItem, new QStandardItem, balance});
    loading_ = false;
    grid_->setCurrentIndex(model_->index(row, kCode));
    grid_->setFocus();
}

void PropertyInventoryWindow::deleteLine() {
    const QModelIndex at = grid_->currentIndex();
    if (!at.isValid())
        return;
    const QString original = model_->item(at.row(), kCode)->data(kOriginalCode).toString();
    if (!original.isEmpty()) {
        if (ctx_.messages.question(this, QStringLiteral("この行を削除しますか？"),
                                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
        if (!guarded(ctx_.messages, this,
                     [&] { statements::deletePropertyLine(ctx_.store, ctx_.session, original.toStdString()); }))
            return;
    }
    model_->removeRow(at.row());
}

statements::PropertyPrintOptions PropertyInventoryWindow::options() const {
    statements::PropertyPrintOptions o;
    o.pageNumbers = pageNumbers_->checkedId() == 0;
    o.firstPage = firstPage_->text().toStdString();
    o.rowHeight = rowHeight_->text().toStdString();
    o.printZeroWithNote = zeroWithNote_->checkedId() == 0;
    o.printNotes = notes_->checkedId() == 0;
    return o;
}

void PropertyInventoryWindow::print() {
    reports::Report report;
    if (!guarded(ctx_.messages, this,
                 [&] { report = statements::propertyInventoryReport(ctx_.store, ctx_.session, options()); }))
        return;
    if (showReport)
        showReport(report);
}

} // namespace koeki::app
