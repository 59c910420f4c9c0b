#include "masters/permission_window.h"

#include "masters/record_grid.h"
#include "widgets/entry_grid.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "core/passwords.h"
#include "masters/units.h"
#endif

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace koeki::app {

// Units 1 … 19: the name as stored, and whether a password is set. A typed password is stored
// as a hash at once; the cell then reads "設定済".
class PermissionModel : public QAbstractTableModel {
public:
    PermissionModel(AppContext& ctx, QWidget* dialog, QObject* parent)
        : QAbstractTableModel(parent), ctx_(ctx), dialog_(dialog) {}

    void reload() {
        beginResetModel();
        rows_.clear();
        guarded(ctx_.messages, dialog_, [&] { rows_ = masters::units(ctx_.store); });
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role != Qt::DisplayRole)
            return {};
        static const QString titles[] = {QStringLiteral("code"), QStringLiteral("会計の名称"), QStringLiteral("*****")};
        return titles[section];
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const auto& u = rows_[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case PermissionWindow::Code:
                return QString::number(u.code);
            case PermissionWindow::Name:
                return QString::fromStdString(u.name);
            case PermissionWindow::Password:
                return hasPassword(u.code) ? QStringLiteral("設定済") : QString();
            }
        }
        if (role == Qt::EditRole)
            return index.column() == PermissionWindow::Name ? QString::fromStdString(u.name) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(index.column() == PermissionWindow::Name
                                           ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                           : Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() != PermissionWindow::Code)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        auto& u = rows_[static_cast<std::size_t>(index.row())];
        const QString typed = value.toString().trimmed();
        if (index.column() == PermissionWindow::Name) {
            masters::Unit changed = u;
            changed.name = typed.toStdString();
            if (!guarded(ctx_.messages, dialog_, [&] { masters::saveUnit(ctx_.store, changed); }))
                return false;
            u = changed;
        } else if (index.column() == PermissionWindow::Password) {
            // An editor left empty changes nothing; "解除" clears a password.
            if (typed.isEmpty())
                return false;
            if (!setPassword(u.code, typed.toStdString()))
                return false;
        } else {
            return false;
        }
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
        return true;
    }

    void clearPassword(int row) {
        if (row < 0 || row >= rowCount())
            return;
        if (setPassword(rows_[static_cast<std::size_t>(row)].code, {}))
            emit dataChanged(index(row, 0), index(row, 2));
    }

private:
    bool hasPassword(int unit) const {
        return unit >= 0 && unit < core::kUnitCount && ctx_.session.unitHasPassword[static_cast<std::size_t>(unit)];
    }

    bool setPassword(int unit, const std::string& password) {
        if (!guarded(ctx_.messages, dialog_, [&] { core::setUnitPassword(ctx_.store, unit, password); }))
            return false;
        // The unit choice checks the session's mark before it compares a login with the hash.
        if (unit >= 0 && unit < core::kUnitCount)
            ctx_.session.unitHasPassword[static_cast<std::size_t>(unit)] = !password.empty();
        return true;
    }

    AppContext& ctx_;
    QWidget* dialog_;
    std::vector<masters::Unit> rows_;
};

PermissionWindow::PermissionWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("PermissionWindow"));
    setWindowTitle(QStringLiteral("権限設定"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    model_ = new PermissionModel(ctx_, this, this);
    grid_ = new EntryGrid(this);
    grid_->setObjectName(QStringLiteral("permissions"));
    grid_->setModel(model_);
    {
        GridColumn code{QStringLiteral("code"), 56, Qt::AlignCenter, false};
        GridColumn name{QStringLiteral("会計の名称"), 300};
        name.maxBytes = 40;
        name.stretch = true;
        name.japaneseInput = true;
        GridColumn password{QStringLiteral("*****"), 96, Qt::AlignCenter};
        password.maxLength = 5;
        password.masked = true;
        applyColumns(grid_, {code, name, password});
    }
    fitRows(grid_, 19);
    layout->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    auto* choice = new QGroupBox(QStringLiteral("設定した権限を"), this);
    choice->setObjectName(QStringLiteral("permission"));
    auto* choiceRow = new QHBoxLayout(choice);
    off_ = new QRadioButton(QStringLiteral("無効にする"), choice);
    on_ = new QRadioButton(QStringLiteral("有効にする"), choice);
    auto* group = new QButtonGroup(choice);
    group->addButton(off_);
    group->addButton(on_);
    choiceRow->addWidget(off_);
    choiceRow->addWidget(on_);
    bottom->addWidget(choice);
    bottom->addStretch(1);
    clear_ = makeButton(QStringLiteral("解除"), QStringLiteral("clearPassword"), this, 96);
    clear_->setToolTip(QStringLiteral("カーソル行の会計のパスワードを解除します。"));
    close_ = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 110);
    bottom->addWidget(clear_, 0, Qt::AlignBottom);
    bottom->addWidget(close_, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    connect(clear_, &QPushButton::clicked, this, [this] {
        commitOpenEditor(grid_);
        model_->clearPassword(grid_->currentIndex().row());
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    model_->reload();
    bool permissionOn = false;
    guarded(ctx_.messages, this, [&] { permissionOn = masters::unitPermissionOn(ctx_.store); });
    (permissionOn ? on_ : off_)->setChecked(true);
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, Name));
    resize(560, sizeHint().height());
}

void PermissionWindow::done(int result) {
    commitOpenEditor(grid_);
    guarded(ctx_.messages, this, [&] { masters::setUnitPermission(ctx_.store, ctx_.session, on_->isChecked()); });
    QDialog::done(result);
}

} // namespace koeki::app
