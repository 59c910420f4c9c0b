#include "masters/sub_account_window.h"

#include "masters/chart_models.h"
#include "masters/record_grid.h"
#include "widgets/guarded.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace koeki::app {

SubAccountWindow::SubAccountWindow(AppContext& ctx, store::Store& chart, const std::string& accountCode,
                                   const QString& accountName, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("SubAccountWindow"));
    setWindowTitle(QStringLiteral("補助科目の設定　") + QString::fromStdString(accountCode) + QStringLiteral("　") +
                   accountName.trimmed());
    setModal(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);

    model_ = new SubAccountModel(chart, accountCode, this);
    grid_ = new EntryGrid(this);
    grid_->setObjectName(QStringLiteral("subAccounts"));
    cursor_ = new RecordCursor(grid_, model_, ctx_.messages, this);
    cursor_->appendOnDown(true);
    layout->addWidget(grid_, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(10);
    auto* hint = new QLabel(QStringLiteral("追加は最下段で［↓］キーを押してください。"), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    side->addWidget(hint);
    auto* example = new QLabel(QStringLiteral("コード　科目名\n001  　　○○○\n002　　　□□□\n003　　　◇◇◇"), this);
    example->setObjectName(QStringLiteral("example"));
    example->setFrameShape(QFrame::StyledPanel);
    example->setMargin(8);
    side->addWidget(example);
    side->addStretch(1);
    delete_ = makeButton(QStringLiteral("削    除"), QStringLiteral("delete"), this, 120);
    close_ = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 120);
    side->addWidget(delete_);
    side->addWidget(close_);
    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(340);
    layout->addWidget(sideWidget);

    connect(delete_, &QPushButton::clicked, cursor_, [this] { cursor_->remove(false); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    guarded(ctx_.messages, this, [&] { model_->reload(); });
    if (model_->rowCount() == 0)
        model_->insertBlank(0); // a first row to type into
    grid_->setCurrentIndex(model_->index(0, 0));
    resize(840, 480);
}

void SubAccountWindow::done(int result) {
    if (!cursor_->post(/*dropUnstorable=*/true))
        return;
    QDialog::done(result);
}

} // namespace koeki::app
