#pragma once
// What the account, sub-account and fund-line pickers share: a read-only list over picker rows
// (blue when a row cannot be chosen, red for accounts with sub-accounts), the keys of the list and
// the result. A picker closed by Esc or the close box chooses nothing: the caller keeps its value.
#include "core/app_context.h"
#ifndef Q_MOC_RUN
#include "masters/pickers.h"
#endif

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QTableView;
class QVBoxLayout;

namespace koeki::app {

struct PickerColumn {
    QString title;
    std::function<QString(const masters::PickerRow&)> text;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 0; // 0: the column takes the rest of the width
};

class PickerModel : public QAbstractTableModel {
public:
    PickerModel(std::vector<PickerColumn> columns, QObject* parent = nullptr);

    void setRows(std::vector<masters::PickerRow> rows);
    const std::vector<masters::PickerRow>& rows() const { return rows_; }
    const std::vector<PickerColumn>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<PickerColumn> columns_;
    std::vector<masters::PickerRow> rows_;
};

class PickerDialog : public QDialog {
    Q_OBJECT
public:
    QTableView* list() const { return list_; }
    const std::vector<masters::PickerRow>& rows() const { return model_->rows(); }
    // The current row of the list, or nullopt when the list is empty.
    std::optional<masters::PickerRow> currentRow() const;
    // The digits typed since the last jump; kept between uses of the same picker.
    const std::string& jumpText() const { return jumpText_; }

protected:
    // Jump: digits collect a jump text, Enter chooses or jumps, other typed keys move on.
    // EnterOnly: Enter chooses (or moves on from a row that cannot be chosen); every other key does
    // what a list does.
    enum class Keys { Jump, EnterOnly };

    PickerDialog(AppContext& ctx, const QString& caption, std::vector<PickerColumn> columns, Keys keys,
                 QWidget* parent);

    AppContext& ctx() const { return ctx_; }
    // Texts above the list go here (insertWidget / insertLayout before the list's index).
    QVBoxLayout* body() const { return body_; }
    int listIndexInBody() const;

    // Replaces the rows and makes `current` the current row.
    void setRows(std::vector<masters::PickerRow> rows, std::size_t current);
    void moveTo(std::size_t row);
    // Shows the picker modally; the chosen row, or nullopt when it was closed without a choice.
    std::optional<masters::PickerRow> runModal();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const masters::PickerAction& action);
    void onDoubleClick(const QModelIndex& index);

    AppContext& ctx_;
    Keys keys_;
    std::string jumpText_;
    std::optional<masters::PickerRow> chosen_;
    PickerModel* model_;
    QTableView* list_;
    QVBoxLayout* body_;
};

} // namespace koeki::app
