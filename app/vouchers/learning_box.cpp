#include "vouchers/learning_box.h"

#include "masters/picker_account.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "vouchers/learning.h"
#endif

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace koeki::app {

LearningBox::LearningBox(AppContext& ctx, AccountPicker& picker, Side side, QWidget* parent)
    : QDialog(parent), ctx_(ctx), picker_(picker), side_(side) {
    setObjectName(side == Side::Debit ? QStringLiteral("debitLearningBox") : QStringLiteral("creditLearningBox"));
    setWindowTitle(side == Side::Debit ? QStringLiteral("借方科目の自動学習テーブル")
                                       : QStringLiteral("貸方科目の自動学習テーブル"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("科目の選択はエンターキーを押してください。"), this));
    auto* second = new QLabel(
        QStringLiteral(
            "必要な科目がない場合は、[科目一覧] を押すか、科目コードの一部を入れてエンターキーを押してください。"),
        this);
    second->setWordWrap(true);
    layout->addWidget(second);

    searchLabel_ = new QLabel(this);
    searchLabel_->setObjectName(QStringLiteral("searchText"));
    layout->addWidget(searchLabel_);

    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QStringLiteral("list"));
    list_->setHorizontalHeaderLabels({QStringLiteral("科目ｺｰﾄﾞ"), QStringLiteral("科目名")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAlternatingRowColors(true);
    list_->setTabKeyNavigation(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    list_->setColumnWidth(0, list_->fontMetrics().horizontalAdvance(QStringLiteral("科目ｺｰﾄﾞ")) + 24);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { takeCurrent(); });

    auto* buttons = new QHBoxLayout;
    auto* forget = new QPushButton(QStringLiteral("不要科目の削除"), this);
    forget->setObjectName(QStringLiteral("forget"));
    auto* all = new QPushButton(QStringLiteral("科目一覧"), this);
    all->setObjectName(QStringLiteral("accountList"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (auto* b : {forget, all, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(2, 1);
    layout->addLayout(buttons);
    connect(forget, &QPushButton::clicked, this, &LearningBox::forgetCurrent);
    connect(all, &QPushButton::clicked, this, [this] {
        const int r = list_->currentRow();
        pickFrom(r >= 0 ? list_->item(r, 0)->text() : QString());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(460, 520);
}

std::optional<LearntChoice> LearningBox::choose(const std::string& debitCode) {
    debitCode_ = debitCode;
    chosen_.reset();
    setSearch({});
    reload(0);
    list_->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return chosen_;
}

void LearningBox::reload(int current) {
    std::vector<vouchers::LearntAccount> rows;
    guarded(ctx_.messages, this, [&] {
        rows = side_ == Side::Debit ? vouchers::debitBox(ctx_.store) : vouchers::creditBox(ctx_.store, debitCode_);
    });
    list_->setRowCount(0);
    ranks_.clear();
    list_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        auto* code = new QTableWidgetItem(QString::fromStdString(row.code));
        // Chart names carry their indentation; the box lists accounts only.
        auto* name = new QTableWidgetItem(QString::fromStdString(row.name).trimmed());
        name->setToolTip(name->text());
        list_->setItem(r, 0, code);
        list_->setItem(r, 1, name);
        ranks_.push_back(row.rank);
    }
    if (!rows.empty())
        list_->setCurrentCell(std::clamp(current, 0, static_cast<int>(rows.size()) - 1), 0);
}

void LearningBox::forgetCurrent() {
    const int r = list_->currentRow();
    if (r < 0 || r >= static_cast<int>(ranks_.size()))
        return;
    const int rank = ranks_[static_cast<std::size_t>(r)];
    guarded(ctx_.messages, this, [&] {
        if (side_ == Side::Debit)
            vouchers::forgetDebit(ctx_.store, rank);
        else
            vouchers::forgetCredit(ctx_.store, debitCode_, rank);
    });
    reload(r);
    list_->setFocus();
}

void LearningBox::pickFrom(const QString& startCode) {
    setSearch({});
    const auto picked = picker_.choose(startCode);
    if (!picked) {
        // The picker closed without a choice: the box stays as it was.
        list_->setFocus();
        return;
    }
    chosen_ = LearntChoice{picked->code, picked->name};
    accept();
}

void LearningBox::takeCurrent() {
    const int r = list_->currentRow();
    if (r < 0 || r >= list_->rowCount())
        return;
    chosen_ = LearntChoice{list_->item(r, 0)->text().toStdString(), list_->item(r, 1)->text().toStdString()};
    accept();
}

void LearningBox::setSearch(const QString& text) {
    search_ = text;
    searchLabel_->setText(text.isEmpty() ? QString() : QStringLiteral("科目コード： ") + text);
    searchLabel_->setVisible(!text.isEmpty());
}

bool LearningBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (!search_.isEmpty())
            pickFrom(search_);
        else
            takeCurrent();
        return true;
    }
    if (key->key() == Qt::Key_Backspace && !search_.isEmpty()) {
        setSearch(search_.left(search_.size() - 1));
        return true;
    }
    const QString text = key->text();
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128 &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        setSearch(search_ + text);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace koeki::app
