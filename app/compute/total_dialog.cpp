/*
 * Builds the two unit-selection dialogs. TotalDialog loads rows through compute::openTotalDialog
 * into a name, choice and hidden model, with the unit code as the row header. On closing, it reads
 * the typed cells back into a copy of those rows, asks compute::unitSelectionRefusal whether they
 * may stand, and passes them with the total's name to compute::closeTotalDialog. JournalUnitDialog
 * loads compute::journalUnitRows into a name and choice grid, checks each choice when closing, and
 * saves with the checkbox state. Both commit an open cell edit before reading the model, and both
 * stay open when a check or a store call fails.
 */
#include "compute/total_dialog.h"

#include "widgets/buttons.h"
#include "widgets/entry_grid.h"
#include "widgets/guarded.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QStandardItem* numberItem(const std::optional<int>& v) {
    // An empty optional shows as an empty cell, so it reads back as nullopt through typedNumber.
    auto* item = new QStandardItem(v ? QString::number(*v) : QString());
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// A typed flag: empty stays empty; anything else must be a number (the domain checks the range).
std::optional<int> typedNumber(const QString& text, bool* ok) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool number = false;
    int v = t.toInt(&number);
    if (!number) {
        *ok = false;
        // Non-numeric text gives -1 and clears *ok. Nothing here sets *ok back to true, so one
        // flag can collect failures from several calls. For example, "" gives nullopt with ok
        // unchanged, " 1 " gives 1, and "a" gives -1 with ok false.
        return -1;
    }
    return v;
}

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Enter moves down the column, as the dialogs of the total do.
void enterMovesDown(EntryGrid* grid) {
    // Sets *handled and moves to the same column one row down. On the last row the current cell
    // stays where it is.
    QObject::connect(grid, &EntryGrid::enterPressed, grid, [grid](const QModelIndex& index, bool* handled) {
        *handled = true;
        int next = index.row() + 1;
        if (next < grid->model()->rowCount())
            grid->setCurrentIndex(grid->model()->index(next, index.column()));
    });
}

// A cell still being typed into keeps its text.
void postPendingEdit(EntryGrid* grid) {
    // Commits the editor's text to the model and closes the editor, so text still being typed is
    // part of what the caller reads next.
    if (auto* editor = grid->indexWidget(grid->currentIndex())) {
        emit grid->itemDelegate()->commitData(editor);
        emit grid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace

TotalDialog::TotalDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("合計処理"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrapped(QStringLiteral("合計したい部門（経理区分）を選択してください。　選択できる会計数は最大19会計です。"), this));
    auto* hint = new QLabel(QStringLiteral("選択は 1 を入れる"), this);
    hint->setStyleSheet(QStringLiteral("color: #0000c8;"));
    layout->addWidget(hint);

    // The name comes first: its caption points down to the list whose names a double click copies.
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("合計の名称"), this));
    // The name starts as the session's current unit name and is capped at 40 characters.
    totalName_ = new QLineEdit(QString::fromStdString(ctx_.session.currentUnitName), this);
    totalName_->setObjectName(QStringLiteral("totalName"));
    totalName_->setMaxLength(40);
    nameRow->addWidget(totalName_, 1);
    layout->addLayout(nameRow);
    layout->addWidget(new QLabel(QStringLiteral("（下記部門名をダブルクリックすると選択した部門名が入ります。）"), this));
    layout->addWidget(new QLabel(QStringLiteral("合計処理を取りたい会計の選択（最大19）"), this));

    model_ = new QStandardItemModel(0, 3, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("部門名"), QStringLiteral("選択"), QStringLiteral("非表示")});
    // When the load does not complete, opened_ stays empty and the grid shows no rows.
    guarded(ctx_.messages, this, [&] { opened_ = compute::openTotalDialog(ctx_.store, ctx_.session); });
    for (const auto& r : opened_) {
        auto* name = new QStandardItem(QString::fromStdString(r.name));
        model_->appendRow({name, numberItem(r.choice), numberItem(r.hidden)});
        // The unit code sits in the vertical header, not in a column, so the model's columns match
        // the Column enum.
        model_->setVerticalHeaderItem(model_->rowCount() - 1, new QStandardItem(QString::number(r.code)));
    }
    grid_ = new EntryGrid(this);
    grid_->setModel(model_);
    grid_->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    grid_->setColumnWidth(Choice, 70);
    grid_->setColumnWidth(Hidden, 70);
    grid_->setAlternatingRowColors(true);
    if (ctx_.session.viewOnly)
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    enterMovesDown(grid_);
    layout->addWidget(grid_, 1);

    layout->addWidget(wrapped(QStringLiteral("非表示列の選択は、部門の小計・中計を行った時に”計”部門だけ表示したい場合に"
                                             "用意したものです。\n表示選択をしてかつその列を非表示にしたいときのみ「１」を"
                                             "入れてください。\nただし、通常はこの”非表示”の列は空白にしてください。"),
                              this));
    // A double click anywhere in a row copies that row's name, whichever column was clicked.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        totalName_->setText(model_->item(index.row(), Name)->text());
    });
    // A double click copies the name instead of opening the cell.
    grid_->setEditTriggers(ctx_.session.viewOnly ? QAbstractItemView::NoEditTriggers
                                                 : QAbstractItemView::EditKeyPressed |
                                                       QAbstractItemView::AnyKeyPressed |
                                                       QAbstractItemView::SelectedClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = makeButton(QStringLiteral("OK"), QStringLiteral("ok"), this);
    cancel_ = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // OK and cancel both end in the overridden done(), so the selection is checked and stored
    // either way.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Typing starts in the list, as before the name moved above it.
    setTabOrder(grid_, totalName_);
    grid_->setFocus();
    resize(560, 640);
}

std::vector<compute::UnitSelectionRow> TotalDialog::typedRows() const {
    // Starts from the rows as opened, so fields the grid does not show are kept. Only name, choice
    // and hidden are replaced, and only for rows present in both the model and opened_.
    auto rows = opened_;
    for (int i = 0; i < model_->rowCount() && i < static_cast<int>(rows.size()); ++i) {
        auto& r = rows[static_cast<std::size_t>(i)];
        bool ok = true;
        r.name = model_->item(i, Name)->text().trimmed().toStdString();
        r.choice = typedNumber(model_->item(i, Choice)->text(), &ok);
        r.hidden = typedNumber(model_->item(i, Hidden)->text(), &ok);
        // If the hidden text is not a number while the choice is empty, the choice is set to -1 so
        // the refusal check treats the row as bad. For example, choice "" with hidden "x" gives
        // choice -1 and hidden -1.
        if (!ok && !r.choice)
            r.choice = -1;
    }
    return rows;
}

void TotalDialog::done(int result) {
    // Pending edits are posted first.
    postPendingEdit(grid_);
    // Focus goes back to the grid, so after a refusal the cursor placed on the refused row is the
    // one in use.
    grid_->setFocus();
    auto rows = typedRows();
    std::optional<compute::SelectionRefusal> refusal;
    // If the check itself fails, the dialog stays open with the typed values intact.
    if (!guarded(ctx_.messages, this, [&] { refusal = compute::unitSelectionRefusal(ctx_.store, ctx_.session, rows); }))
        return;
    if (refusal) {
        // On OK a refusal is shown, the cursor goes to the refused row's choice cell, and nothing
        // is stored.
        if (result == QDialog::Accepted) {
            ctx_.messages.warning(this, QString::fromStdString(refusal->message));
            grid_->setCurrentIndex(model_->index(refusal->row, Choice));
            return;
        }
        // On cancel a refused selection is dropped: the rows as opened are stored, together with
        // the typed name.
        rows = opened_; // cancel keeps the name only
    }
    std::string name = totalName_->text().trimmed().toStdString();
    // This runs on cancel too. If it fails, the window stays open.
    if (!guarded(ctx_.messages, this, [&] { compute::closeTotalDialog(ctx_.store, ctx_.session, rows, name); }))
        return;
    QDialog::done(result);
}

// ---- Theigou4 -------------------------------------------------------------------------------------

JournalUnitDialog::JournalUnitDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("合計に含む部門の選択"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("合計に含む部門の選択に「１」を入れてください。"), this));
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("部門名"), QStringLiteral("選択")});
    guarded(ctx_.messages, this, [&] { rows_ = compute::journalUnitRows(ctx_.store); });
    for (const auto& r : rows_) {
        auto* name = new QStandardItem(QString::fromStdString(r.name));
        // Only the choice column can be edited.
        name->setEditable(false);
        model_->appendRow({name, numberItem(r.choice)});
    }
    grid_ = new EntryGrid(this);
    grid_->setModel(model_);
    grid_->setSkippedColumns({0});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->setColumnWidth(1, 70);
    grid_->setAlternatingRowColors(true);
    if (ctx_.session.viewOnly)
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    enterMovesDown(grid_);
    layout->addWidget(grid_, 1);
    includeCommon_ = new QCheckBox(QStringLiteral("自動按分伝票も含む"), this);
    // Starts checked on every opening; the shown code never reads the stored setting.
    includeCommon_->setChecked(true);
    layout->addWidget(includeCommon_);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    // done() ignores the result code, so closing by Esc or the title bar saves the same way as the
    // close button.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 520);
}

void JournalUnitDialog::done(int result) {
    postPendingEdit(grid_);
    auto rows = rows_;
    // The model has one row per rows_ entry, as the constructor appended them, so the index is
    // valid for both.
    for (int i = 0; i < model_->rowCount(); ++i) {
        bool ok = true;
        auto v = typedNumber(model_->item(i, 1)->text(), &ok);
        // Empty, 0 and 1 pass; 2 or "x" are refused, with the cursor moved to that cell. Nothing
        // is saved until every row passes.
        if (!ok || (v && *v != 0 && *v != 1)) {
            ctx_.messages.warning(this, QStringLiteral("選択には 1 を入れるか、空白にしてください。"));
            grid_->setCurrentIndex(model_->index(i, 1));
            return;
        }
        // A typed 0 is stored as 0, not turned into empty.
        rows[static_cast<std::size_t>(i)].choice = v;
    }
    if (!guarded(ctx_.messages, this,
                 [&] { compute::saveJournalUnitRows(ctx_.store, ctx_.session, rows, includeCommon_->isChecked()); }))
        return;
    QDialog::done(result);
}

} // namespace koeki::app
