/*
 * Lists each account that cashFlowClasses returns in a read-only table, with a combo box per row
 * that picks its cash-flow section, and writes the choices back through setCashFlowClasses. The
 * first combo item is 既定, carries -1 and names the section that currently applies; the items after
 * it carry the section numbers from kCashFlowNone to kCashFlowFinancing. Saving turns each row
 * into a (code, optional section) pair, where the default becomes an empty optional. In a
 * view-only session both the combos and the save button are disabled.
 */
#include "masters/cash_flow_class_dialog.h"

#include "masters/cash_flow_classes.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace koeki::app {

CashFlowClassDialog::CashFlowClassDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("キャッシュ・フロー区分"), false));
    resize(640, 640);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("貸借対照表の科目ごとに、増減をキャッシュ・フロー計算書のどの区分に表示するかを指定します。"), this));
    grid_ = new QTableWidget(0, 3, this);
    grid_->setObjectName(QStringLiteral("classes"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("コード"), QStringLiteral("科　目　名"), QStringLiteral("区　　分")});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(grid_, 1);
    std::vector<masters::ResolvedCashFlowClass> classes;
    // If the load fails, classes stays empty and the table opens with no rows.
    guarded(ctx_.messages, this, [&] { classes = masters::cashFlowClasses(ctx_.store); });
    grid_->setRowCount(static_cast<int>(classes.size()));
    for (int i = 0; i < static_cast<int>(classes.size()); ++i) {
        const auto& c = classes[static_cast<std::size_t>(i)];
        grid_->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(c.code)));
        grid_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(c.name)));
        auto* combo = new QComboBox(grid_);
        combo->addItem(QStringLiteral("既定（%1）").arg(QString::fromUtf8(masters::cashFlowClassName(c.cls))), -1);
        for (int k = masters::kCashFlowNone; k <= masters::kCashFlowFinancing; ++k)
            combo->addItem(QString::fromUtf8(masters::cashFlowClassName(k)), k);
        // The offset of one skips the 既定 item. For example, a stored section 2 that is not the
        // default selects index 3, which is the item for section 2 provided the sections are
        // numbered from kCashFlowNone = 0.
        combo->setCurrentIndex(c.isDefault ? 0 : c.cls + 1);
        combo->setEnabled(!ctx_.session.viewOnly);
        grid_->setCellWidget(i, 2, combo);
    }
    grid_->resizeColumnToContents(0);
    grid_->setColumnWidth(2, 220);

    auto* buttons = new QHBoxLayout;
    auto* saveButton = makeButton(QStringLiteral("保　　存"), QStringLiteral("save"), this, 110);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 110);
    saveButton->setEnabled(!ctx_.session.viewOnly);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        // Only a save that guarded reports as successful closes the dialog. A refusal keeps the
        // edits on screen.
        if (save())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

bool CashFlowClassDialog::save() {
    std::vector<std::pair<std::string, std::optional<int>>> classes;
    for (int i = 0; i < grid_->rowCount(); ++i) {
        // Every row received a QComboBox in column 2 in the constructor, and the static_cast
        // depends on that.
        auto* combo = static_cast<QComboBox*>(grid_->cellWidget(i, 2));
        const int v = combo->currentData().toInt();
        // The code comes from column 0's text. The -1 carried by the 既定 item becomes an empty
        // optional, so the account goes back to its default section.
        classes.emplace_back(grid_->item(i, 0)->text().toStdString(), v < 0 ? std::nullopt : std::optional<int>(v));
    }
    // All rows are passed in a single call, and guarded's result tells the caller whether the save
    // went through.
    return guarded(ctx_.messages, this, [&] { masters::setCashFlowClasses(ctx_.store, classes); });
}

} // namespace koeki::app
