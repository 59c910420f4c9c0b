#include "masters/unit_names_window.h"

#include "masters/record_grid.h"
#include "widgets/entry_grid.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "core/unit_choice.h"
#include "masters/chart_propagation.h"
#endif

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace koeki::app {

// One unit's names of the sub-accounts of one account; a name is stored as soon as it is typed.
class UnitNamesModel : public QAbstractTableModel {
public:
    UnitNamesModel(AppContext& ctx, QWidget* dialog, std::string accountCode, QObject* parent)
        : QAbstractTableModel(parent), ctx_(ctx), dialog_(dialog), accountCode_(std::move(accountCode)) {}

    void load(int unit) {
        beginResetModel();
        unit_ = unit;
        rows_.clear();
        if (unit >= 0)
            guarded(ctx_.messages, dialog_,
                    [&] { rows_ = masters::unitSubAccountNames(ctx_.store, unit, accountCode_); });
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("コード") : QStringLiteral("補助科目名");
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const auto& r = rows_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QString::fromStdString(index.column() == 0 ? r.code : r.name);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == 1)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != 1 || unit_ < 0)
            return false;
        auto& r = rows_[static_cast<std::size_t>(index.row())];
        const std::string name = value.toString().toStdString();
        if (name == r.name)
            return true;
        const bool ok = guarded(ctx_.messages, dialog_,
                                [&] { masters::setUnitSubAccountName(ctx_.store, unit_, accountCode_, r.code, name); });
        if (!ok)
            return false;
        // As stored (a name is cut to its width); the rows themselves stay the same.
        guarded(ctx_.messages, dialog_, [&] { rows_ = masters::unitSubAccountNames(ctx_.store, unit_, accountCode_); });
        emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, 1));
        return true;
    }

private:
    AppContext& ctx_;
    QWidget* dialog_;
    std::string accountCode_;
    int unit_ = -1;
    std::vector<masters::UnitSubAccountName> rows_;
};

UnitNamesWindow::UnitNamesWindow(AppContext& ctx, const std::string& accountCode, const QString& accountName,
                                 QWidget* parent)
    : QDialog(parent), ctx_(ctx), accountCode_(accountCode) {
    setObjectName(QStringLiteral("UnitNamesWindow"));
    setWindowTitle(QStringLiteral("会計別名称変更　") + QString::fromStdString(accountCode) + QStringLiteral("　") +
                   accountName.trimmed());
    setModal(true);

    // Every named unit gets its rows first, empty names taken from the common ones.
    guarded(ctx_.messages, this, [&] { masters::prepareUnitSubAccountNames(ctx_.store); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会計"), this));
    units_ = new QComboBox(this);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMinimumWidth(260);
    guarded(ctx_.messages, this, [&] { unitCodes_ = masters::namedUnits(ctx_.store); });
    for (int code : unitCodes_) {
        const std::string& name = code >= 0 && code < core::kUnitCount
                                      ? ctx_.session.unitNames[static_cast<std::size_t>(code)]
                                      : std::string();
        units_->addItem(QStringLiteral("%1　%2").arg(code, 2).arg(QString::fromStdString(name)), code);
    }
    top->addWidget(units_);
    top->addStretch(1);
    layout->addLayout(top);

    model_ = new UnitNamesModel(ctx_, this, accountCode_, this);
    auto* grid = new EntryGrid(this);
    grid->setObjectName(QStringLiteral("unitNames"));
    grid->setModel(model_);
    applyColumns(grid, {GridColumn{QStringLiteral("コード"), 80, Qt::AlignLeft | Qt::AlignVCenter, false}, [] {
                            GridColumn c{QStringLiteral("補助科目名"), 320};
                            c.maxBytes = 20;
                            c.japaneseInput = true;
                            c.stretch = true;
                            return c;
                        }()});
    grid_ = grid;
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 110);
    buttons->addWidget(close_);
    layout->addLayout(buttons);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    // The current unit, or unit 1 when none is current.
    const int start = ctx_.session.hasUnit() ? ctx_.session.currentUnit : 1;
    const int at = units_->findData(start);
    if (at >= 0) {
        units_->setCurrentIndex(at);
        chooseUnit(at);
    } else {
        units_->setCurrentIndex(-1);
    }
    connect(units_, &QComboBox::activated, this, &UnitNamesWindow::chooseUnit);
    resize(560, 480);
}

void UnitNamesWindow::chooseUnit(int index) {
    if (index < 0)
        return;
    const int unit = units_->itemData(index).toInt();
    std::optional<std::string> refusal;
    guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit); });
    if (refusal) {
        if (!refusal->empty())
            ctx_.messages.warning(this, QString::fromStdString(*refusal));
        units_->setCurrentIndex(units_->findData(shownUnit_));
        return;
    }
    if (unit != ctx_.session.currentUnit)
        guarded(ctx_.messages, this, [&] { core::commitUnitChoice(ctx_.store, ctx_.session, unit); });
    showUnit(unit);
}

void UnitNamesWindow::showUnit(int unit) {
    shownUnit_ = unit;
    model_->load(unit);
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 1));
}

void UnitNamesWindow::done(int result) {
    commitOpenEditor(grid_);
    QDialog::done(result);
}

} // namespace koeki::app
