/*
 * Builds a modal dialog with two modes. In Register mode it saves the rows handed in through
 * setVoucher under a typed name. In Read mode it lists the stored templates, previews the selected
 * one and keeps its rows in chosen_ for the caller once the dialog is accepted. Both modes fill
 * the left table from voucherTemplates through reload, and every store call runs inside guarded,
 * so failures are reported through ctx_.messages instead of escaping. A name is changed by editing
 * column 0 of the list in place; itemChanged routes the new text to nameEdited, and filling_ mutes
 * that signal while reload repopulates the table.
 */
#include "vouchers/template_dialog.h"

#include "vouchers/entry_fields.h"
#include "widgets/guarded.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace koeki::app {

namespace {

// Byte limit handed to ByteWidthValidator for the template name field.
constexpr int kNameBytes = 20;

// Treats both the main Return key and the keypad Enter key as confirmation.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Creates an empty table with one column per heading, whole-row single selection and no row-number
// header. Tab navigation is off, so Tab leaves the table instead of stepping through cells. Row
// height is the font height plus 8 pixels.
QTableWidget* table(QWidget* parent, const QStringList& headings) {
    auto* t = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    t->setHorizontalHeaderLabels(headings);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setAlternatingRowColors(true);
    t->setTabKeyNavigation(false);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 8);
    t->horizontalHeader()->setHighlightSections(false);
    return t;
}

// Wraps text in a cell the user cannot edit. The full text is repeated as the tooltip because word
// wrap is off and long text is cut.
QTableWidgetItem* readOnlyItem(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(alignment);
    item->setToolTip(text);
    return item;
}

// Formats an entry side as code, a space and name. An empty code yields an empty cell, even when a
// name is present.
QString accountText(const vouchers::EntrySide& s) {
    if (s.code.empty())
        return {};
    return QString::fromStdString(s.code) + QLatin1Char(' ') + QString::fromStdString(s.name);
}

// Follows the same rule as accountText for the sub-account: no sub code means a blank cell.
QString subText(const vouchers::EntrySide& s) {
    if (s.subCode.empty())
        return {};
    return QString::fromStdString(s.subCode) + QLatin1Char(' ') + QString::fromStdString(s.subName);
}

// A row counts as used when it has a code, a nonzero debit or credit amount, or a first
// description. Other rows are left out of the preview.
bool holdsSomething(const vouchers::EntryRow& r) {
    return r.hasCode() || r.debit.amount || r.credit.amount || !r.description1.empty();
}

} // namespace

// Lays out the mode-specific prompt, the list on the left, the preview on the right and the button
// row, then wires the signals and fills the list. name_ is created only in Register mode; in Read
// mode it stays null, so the name_ branch of eventFilter never matches.
TemplateDialog::TemplateDialog(AppContext& ctx, Mode mode, QWidget* parent) : QDialog(parent), ctx_(ctx), mode_(mode) {
    const bool registering = mode == Mode::Register;
    setObjectName(QStringLiteral("templateDialog"));
    setWindowTitle(registering ? QStringLiteral("雛型登録") : QStringLiteral("雛型読出"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    if (registering) {
        layout->addWidget(new QLabel(
            QStringLiteral("画面の振替伝票を雛型として登録します。雛型名を入れてエンターキーを押してください。"),
            this));
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(new QLabel(QStringLiteral("雛型名"), this));
        name_ = new QLineEdit(this);
        name_->setObjectName(QStringLiteral("name"));
        name_->setValidator(new ByteWidthValidator(kNameBytes, name_));
        // Wide enough for ten of that character plus 16 pixels of padding.
        name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QChar(0x3042)) * 10 + 16);
        // Lets eventFilter take Enter (register) and Down (move to the list) in the name field.
        name_->installEventFilter(this);
        nameRow->addWidget(name_);
        nameRow->addStretch(1);
        layout->addLayout(nameRow);
    } else {
        layout->addWidget(new QLabel(QStringLiteral("読み込む雛型を選んでエンターキーを押してください。"
                                                    "（F2 名前の変更、Delete 削除）"),
                                     this));
    }

    auto* panes = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(registering ? QStringLiteral("登録済みの雛型") : QStringLiteral("雛型"), this));
    list_ = table(this, {QStringLiteral("雛型名"), QStringLiteral("行数")});
    list_->setObjectName(QStringLiteral("templates"));
    // Only the edit key opens the name editor, so a double-click stays free for reading a template
    // in Read mode.
    list_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QChar(0x3042)) * 10 + 90);
    // Filtered so that Enter and Delete on the list are handled by eventFilter.
    list_->installEventFilter(this);
    left->addWidget(list_, 1);
    panes->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(registering ? QStringLiteral("登録する仕訳") : QStringLiteral("雛型の仕訳"), this));
    preview_ = table(this, {QStringLiteral("No"), QStringLiteral("借方科目"), QStringLiteral("補助科目"),
                            QStringLiteral("借方金額"), QStringLiteral("貸方科目"), QStringLiteral("補助科目"),
                            QStringLiteral("貸方金額"), QStringLiteral("摘要名1")});
    preview_->setObjectName(QStringLiteral("preview"));
    // The preview is display-only and takes no focus, so keyboard control stays with the name
    // field or the list.
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setFocusPolicy(Qt::NoFocus);
    preview_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    preview_->horizontalHeader()->setStretchLastSection(true);
    right->addWidget(preview_, 1);
    panes->addLayout(right, 1);
    layout->addLayout(panes, 1);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(registering ? QStringLiteral("登　録") : QStringLiteral("読　込"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    rename_ = new QPushButton(QStringLiteral("名前の変更"), this);
    rename_->setObjectName(QStringLiteral("rename"));
    delete_ = new QPushButton(QStringLiteral("削　除"), this);
    delete_->setObjectName(QStringLiteral("delete"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Auto-default is off on every button, so Enter is not taken as a click of a default button;
    // eventFilter decides what Enter does.
    for (auto* b : {ok_, rename_, delete_, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Index 3 puts the stretch between the delete and cancel buttons, pushing cancel to the right
    // edge.
    buttons->insertStretch(3, 1);
    layout->addLayout(buttons);

    // The same button registers or reads, depending on the mode.
    connect(ok_, &QPushButton::clicked, this,
            registering ? &TemplateDialog::registerVoucher : &TemplateDialog::readTemplate);
    connect(rename_, &QPushButton::clicked, this, &TemplateDialog::renameCurrent);
    connect(delete_, &QPushButton::clicked, this, &TemplateDialog::deleteCurrent);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only edits of the name column reach nameEdited. filling_ suppresses the itemChanged signals
    // that reload raises while it sets items.
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == 0)
            nameEdited(item->row(), item->text());
    });
    // Only in Read mode does the preview follow the selection and a double-click read the
    // template. In Register mode the preview keeps showing the voucher given to setVoucher.
    if (!registering) {
        connect(list_, &QTableWidget::currentCellChanged, this, [this] { previewCurrent(); });
        connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { readTemplate(); });
    }

    // Selects the first template, if there is one.
    reload(0);
    if (registering)
        name_->setFocus();
    else
        list_->setFocus();
    resize(980, 540);
}

// Keeps the voucher for a later registerVoucher and shows its used rows. Without this call,
// registerVoucher saves an empty rows_ with unit 0.
void TemplateDialog::setVoucher(std::vector<vouchers::EntryRow> rows, int unit, bool adjusting, bool unsettled) {
    rows_ = std::move(rows);
    unit_ = unit;
    adjusting_ = adjusting;
    unsettled_ = unsettled;
    showPreview(rows_);
}

// Re-reads all templates and rebuilds the list; if the read fails, guarded reports it and the list
// stays empty. current is the row to select afterward, clamped to the last row. For example,
// deleting row 2 of 3 calls reload(2) with 2 templates left, which selects row 1.
void TemplateDialog::reload(int current) {
    templates_.clear();
    guarded(ctx_.messages, this, [&] { templates_ = vouchers::voucherTemplates(ctx_.store); });
    filling_ = true;
    // Dropping to zero rows first discards the old items, so every row is built fresh.
    list_->setRowCount(0);
    list_->setRowCount(static_cast<int>(templates_.size()));
    for (int r = 0; r < static_cast<int>(templates_.size()); ++r) {
        const auto& t = templates_[static_cast<std::size_t>(r)];
        // Name cells stay editable so they can be renamed in place; the line count cell is
        // read-only.
        auto* name = new QTableWidgetItem(QString::fromStdString(t.name));
        name->setToolTip(name->text());
        list_->setItem(r, 0, name);
        list_->setItem(r, 1, readOnlyItem(QString::number(t.lines), Qt::AlignRight | Qt::AlignVCenter));
    }
    filling_ = false;
    if (!templates_.empty())
        list_->setCurrentCell(std::clamp(current, 0, static_cast<int>(templates_.size()) - 1), 0);
    const bool any = !templates_.empty();
    rename_->setEnabled(any);
    delete_->setEnabled(any);
    // previewCurrent is called here even when the list is empty, so the previous template's rows
    // do not linger in the preview.
    if (mode_ == Mode::Read) {
        ok_->setEnabled(any);
        previewCurrent();
    }
}

// Rebuilds the preview from rows, skipping unused ones. The No column keeps the original 1-based
// position: with row 2 blank, rows 1 and 3 show as 1 and 3.
void TemplateDialog::showPreview(const std::vector<vouchers::EntryRow>& rows) {
    preview_->setRowCount(0);
    int r = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (!holdsSomething(row))
            continue;
        preview_->insertRow(r);
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        preview_->setItem(r, 0, readOnlyItem(QString::number(i + 1), right));
        preview_->setItem(r, 1, readOnlyItem(accountText(row.debit)));
        preview_->setItem(r, 2, readOnlyItem(subText(row.debit)));
        preview_->setItem(r, 3, readOnlyItem(amountText(row.debit.amount), right));
        preview_->setItem(r, 4, readOnlyItem(accountText(row.credit)));
        preview_->setItem(r, 5, readOnlyItem(subText(row.credit)));
        preview_->setItem(r, 6, readOnlyItem(amountText(row.credit.amount), right));
        preview_->setItem(r, 7, readOnlyItem(QString::fromStdString(row.description1)));
        ++r;
    }
}

// Returns the id of the selected template, or 0 when no valid row is selected; callers treat 0 as
// no template.
int TemplateDialog::currentId() const {
    const int r = list_->currentRow();
    if (r < 0 || r >= static_cast<int>(templates_.size()))
        return 0;
    return templates_[static_cast<std::size_t>(r)].id;
}

// Works in Read mode only. Loads the selected template's rows and shows them, or clears the
// preview when there is no id or the load fails.
void TemplateDialog::previewCurrent() {
    if (mode_ != Mode::Read)
        return;
    std::vector<vouchers::EntryRow> rows;
    if (const int id = currentId())
        guarded(ctx_.messages, this, [&] { rows = vouchers::voucherTemplateRows(ctx_.store, id); });
    showPreview(rows);
}

// Saves rows_ with the unit and flags from setVoucher under the typed name; the store call decides
// which names it accepts. On success the dialog closes as Accepted. On failure the error has
// already been shown, and focus returns to the name field for another try.
void TemplateDialog::registerVoucher() {
    const std::string name = name_->text().toStdString();
    if (guarded(ctx_.messages, this,
                [&] { vouchers::saveVoucherTemplate(ctx_.store, name, rows_, unit_, adjusting_, unsettled_); }))
        accept();
    else
        name_->setFocus();
}

// Rows move into chosen_ only after a successful load. If loading fails, chosenRows is left as it
// was and the dialog stays open.
void TemplateDialog::readTemplate() {
    const int id = currentId();
    if (!id)
        return;
    std::vector<vouchers::EntryRow> rows;
    if (guarded(ctx_.messages, this, [&] { rows = vouchers::voucherTemplateRows(ctx_.store, id); })) {
        chosen_ = std::move(rows);
        accept();
    }
}

// Opens the in-place editor on the selected name; the finished edit reaches nameEdited through
// itemChanged.
void TemplateDialog::renameCurrent() {
    const int r = list_->currentRow();
    if (r < 0)
        return;
    list_->setFocus();
    list_->editItem(list_->item(r, 0));
}

// Stores the new name for the template behind that row, using the id cached at the last reload.
void TemplateDialog::nameEdited(int row, const QString& text) {
    if (row < 0 || row >= static_cast<int>(templates_.size()))
        return;
    const int id = templates_[static_cast<std::size_t>(row)].id;
    // The reload below runs whether or not the rename succeeded, so the list always ends up
    // matching the store.
    guarded(ctx_.messages, this, [&] { vouchers::renameVoucherTemplate(ctx_.store, id, text.toStdString()); });
    // Shown as stored (or as it was, after a refusal) once the editor is gone.
    QMetaObject::invokeMethod(
        this, [this, row] { reload(row); }, Qt::QueuedConnection);
}

// Asks for confirmation with the template's name, and any answer but Yes leaves everything
// unchanged. reload(r) then keeps the selection at the same position, clamped when the last row
// was the one removed.
void TemplateDialog::deleteCurrent() {
    const int r = list_->currentRow();
    if (r < 0 || r >= static_cast<int>(templates_.size()))
        return;
    const auto& t = templates_[static_cast<std::size_t>(r)];
    const QString question =
        QStringLiteral("雛型「%1」を削除します。\nよろしいですか。").arg(QString::fromStdString(t.name));
    if (ctx_.messages.question(this, question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    const int id = t.id;
    // A failed delete is only reported; the list is reloaded either way.
    guarded(ctx_.messages, this, [&] { vouchers::deleteVoucherTemplate(ctx_.store, id); });
    reload(r);
    list_->setFocus();
}

// Handles only key presses on name_ and list_; everything else falls through to QDialog. Enter in
// the name field registers, and Down moves to the list. On the list, Enter reads in Read mode or
// returns to the name field in Register mode, and Delete removes the selected template in both
// modes. Returning true keeps handled keys from reaching the widgets.
bool TemplateDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == name_) {
        if (isEnter(key)) {
            registerVoucher();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            list_->setFocus();
            return true;
        }
    } else if (watched == list_) {
        if (isEnter(key)) {
            if (mode_ == Mode::Read)
                readTemplate();
            else
                name_->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace koeki::app
