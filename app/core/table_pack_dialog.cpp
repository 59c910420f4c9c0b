#include "core/table_pack_dialog.h"

#include "core/backup.h"
#include "widgets/busy_cursor.h"
#include "widgets/guarded.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace koeki::app {

TablePackDialog::TablePackDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("テーブルの最適化"));
    setObjectName(QStringLiteral("TTablePack"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("tables"));
    list_->setSelectionMode(QAbstractItemView::NoSelection); // the whole data path is compacted
    list_->setAlternatingRowColors(true);
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    execute_ = new QPushButton(QStringLiteral("実　　行"), this);
    execute_->setObjectName(QStringLiteral("execute"));
    execute_->setAutoDefault(false);
    execute_->setMinimumSize(120, 34);
    buttons->addWidget(execute_);
    layout->addLayout(buttons);

    connect(execute_, &QPushButton::clicked, this, &TablePackDialog::onExecute);
    resize(360, 460);
}

void TablePackDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        load();
    }
}

void TablePackDialog::load() {
    std::vector<std::string> names;
    guarded(ctx_.messages, this, [&] { names = core::dataPathTableNames(ctx_.store); });
    list_->clear();
    for (const auto& name : names)
        list_->addItem(QString::fromStdString(name));
}

void TablePackDialog::onExecute() {
    execute_->setEnabled(false);
    bool ok = false;
    {
        BusyCursor busy;
        ok = guarded(ctx_.messages, this, QString::fromUtf8(core::kMsgOptimiseFailed),
                     [&] { core::optimiseDataPath(ctx_.store); });
    }
    if (ok)
        ctx_.messages.information(this, QString::fromUtf8(core::kMsgOptimiseDone));
    execute_->setEnabled(true);
    execute_->setFocus();
}

} // namespace koeki::app
