/*
 * A modal picker over the descriptions learnt for one debit/credit pair and unit. choose stores
 * the pair, reads the dictionary scope, fills the table and runs exec; Enter on a line, or Enter
 * inside a line's editor, reaches use, which stores the choice through the domain and accepts.
 * ranks_ runs parallel to the table rows and holds each line's stored rank, or nullopt for a line
 * not stored yet. Edits that are committed go through itemChanged to storeEdit. filling_ keeps
 * fill's own inserts from being stored. searching_ marks a search result, which has no blank line.
 */
#include "vouchers/dictionary_dialog.h"

#include "vouchers/entry_fields.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "vouchers/learning.h"
#endif

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace koeki::app {

namespace {
// Width limit of one description in CP932 bytes, so 30 half-width or 15 full-width characters.
constexpr int kDescriptionBytes = 30;

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
} // namespace

// Every cell gets a frameless line edit whose validator refuses text wider than the byte limit.
QWidget* DescriptionDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setValidator(new ByteWidthValidator(kDescriptionBytes, edit));
    return edit;
}

// closeEditor with NoHint and no commitData leaves the model unwritten, so itemChanged does not
// fire and storeEdit is not called; the typed text goes only through entered, which the dialog
// connects to use.
bool DescriptionDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        // Enter takes what was typed; the line is stored by taking it, not by a commit.
        const QString text = edit->text();
        emit closeEditor(edit, QAbstractItemDelegate::NoHint);
        emit entered(text);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

DictionaryDialog::DictionaryDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("descriptionDictionary"));
    setWindowTitle(QStringLiteral("摘要名の学習箱"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("摘要名の一部を入れてエンターキーを押すと絞り込みます"));
    // Both the search field and the table are filtered by this dialog, so Enter and the arrow keys
    // are handled in eventFilter before their default handling.
    search_->installEventFilter(this);
    layout->addWidget(search_);

    layout->addWidget(new QLabel(QStringLiteral("摘要の選択はエンターキーを押してください。"), this));

    list_ = new QTableWidget(0, 1, this);
    list_->setObjectName(QStringLiteral("list"));
    list_->setHorizontalHeaderLabels({QStringLiteral("摘要名")});
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 10);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a line start editing it at once.
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    list_->setAlternatingRowColors(true);
    list_->setTabKeyNavigation(false);
    auto* delegate = new DescriptionDelegate(list_);
    list_->setItemDelegate(delegate);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);
    // The editor's row is the current row, so that row's rank decides whether use stores a new
    // entry or reuses an existing one.
    connect(delegate, &DescriptionDelegate::entered, this,
            [this](const QString& text) { use(list_->currentRow(), text); });
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Rows inserted by fill or insertEntry also emit itemChanged; filling_ keeps those from
        // being stored as edits.
        if (!filling_)
            storeEdit(item->row(), item->text());
    });

    auto* note = new QLabel(QStringLiteral("○　新しい摘要名の登録は空白欄までカーソルを移動するか、[挿入]を\n"
                                           "　　押して挿入してください。\n"
                                           "○　水道代／６月分と登録すると、[／] までが記憶されます。\n"
                                           "○　摘要名は半角３０文字（全角15文字）以内です。"),
                            this);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    insert_ = new QPushButton(QStringLiteral("挿　　入"), this);
    insert_->setObjectName(QStringLiteral("insert"));
    delete_ = new QPushButton(QStringLiteral("不要な摘要名の削除"), this);
    delete_->setObjectName(QStringLiteral("delete"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (auto* b : {insert_, delete_, cancel}) {
        // Without this a focused button could be pressed by Enter, which the list and search field
        // use for their own actions.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The stretch goes after the two list buttons, pushing Cancel to the right edge.
    buttons->insertStretch(2, 1);
    layout->addLayout(buttons);
    connect(insert_, &QPushButton::clicked, this, &DictionaryDialog::insertEntry);
    connect(delete_, &QPushButton::clicked, this, &DictionaryDialog::deleteEntry);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    resize(520, 560);
}

std::optional<std::string> DictionaryDialog::choose(const std::string& debitCode, const std::string& creditCode,
                                                    const std::string& unitText) {
    debit_ = debitCode;
    credit_ = creditCode;
    unit_ = unitText;
    // Cleared on each opening so a choice from an earlier call is never returned again; the scope
    // stays 0 when dictionaryScope fails and guarded reports it.
    result_.reset();
    scope_ = 0;
    guarded(ctx_.messages, this, [&] { scope_ = vouchers::dictionaryScope(ctx_.store); });
    search_->clear();
    showAll(0);
    list_->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // result_ is set by use just before accept, so an Accepted exit always carries the chosen
    // description.
    return result_;
}

void DictionaryDialog::fill(const std::vector<vouchers::DictionaryEntry>& entries, bool withBlank, int current) {
    // Rows and ranks_ are rebuilt together so row i always has rank ranks_[i]; the blank line gets
    // nullopt.
    filling_ = true;
    list_->setRowCount(0);
    ranks_.clear();
    for (const auto& e : entries) {
        const int r = list_->rowCount();
        list_->insertRow(r);
        list_->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(e.text)));
        ranks_.push_back(e.rank);
    }
    if (withBlank) {
        const int r = list_->rowCount();
        list_->insertRow(r);
        list_->setItem(r, 0, new QTableWidgetItem(QString()));
        ranks_.push_back(std::nullopt);
    }
    filling_ = false;
    if (list_->rowCount() > 0)
        list_->setCurrentCell(std::clamp(current, 0, list_->rowCount() - 1), 0);
}

void DictionaryDialog::showAll(int current) {
    std::vector<vouchers::DictionaryEntry> entries;
    // When the read fails, entries stays empty and the list shows only the blank line.
    guarded(ctx_.messages, this,
            [&] { entries = vouchers::dictionaryEntries(ctx_.store, debit_, credit_, scope_, unit_); });
    searching_ = false;
    fill(entries, true, current);
}

void DictionaryDialog::runSearch() {
    const QString text = search_->text().trimmed();
    // A search with blank text goes back to the full list with its blank line.
    if (text.isEmpty()) {
        showAll(0);
    } else {
        std::vector<vouchers::DictionaryEntry> entries;
        guarded(ctx_.messages, this, [&] {
            entries = vouchers::searchDictionary(ctx_.store, debit_, credit_, scope_, unit_, text.toStdString());
        });
        // A search result can be edited, but no line is added to it.
        searching_ = true;
        fill(entries, false, 0);
    }
    list_->setFocus();
}

void DictionaryDialog::use(int row, const QString& text) {
    // Rows outside ranks_ are ignored, so Enter with no current line does nothing.
    if (row < 0 || row >= static_cast<int>(ranks_.size()))
        return;
    const auto rank = ranks_[static_cast<std::size_t>(row)];
    std::string description;
    if (guarded(ctx_.messages, this, [&] {
            // A nullopt rank stores the text as a new entry; the description returned by the
            // domain, not the typed text, becomes the result, and the dialog closes only when
            // storing succeeds.
            description = vouchers::useDictionaryEntry(ctx_.store, debit_, credit_, rank, text.toStdString(), unit_);
        })) {
        result_ = description;
        accept();
    }
}

void DictionaryDialog::storeEdit(int row, const QString& text) {
    if (row < 0 || row >= static_cast<int>(ranks_.size()))
        return;
    const auto rank = ranks_[static_cast<std::size_t>(row)];
    // A blank line left blank is not stored.
    if (!rank && text.trimmed().isEmpty())
        return;
    guarded(ctx_.messages, this, [&] {
        if (rank)
            vouchers::editDictionaryEntry(ctx_.store, debit_, credit_, *rank, text.toStdString(), unit_);
        else // a new description goes to the top
            vouchers::useDictionaryEntry(ctx_.store, debit_, credit_, std::nullopt, text.toStdString(), unit_);
    });
    // Shown again as stored (cut after "／"), once the editor is gone.
    const int current = rank ? row : 0;
    // Deferred because this runs from itemChanged while the editor is still closing, and
    // rebuilding the table at that point would delete the item being signalled; isVisible skips
    // the redraw when the dialog has closed in between.
    QTimer::singleShot(0, this, [this, current] {
        if (!isVisible())
            return;
        if (searching_)
            runSearch();
        else
            showAll(current);
    });
}

void DictionaryDialog::insertEntry() {
    // The new line is added to the full list, so a search result is left first.
    if (searching_) {
        search_->clear();
        showAll(0);
    }
    // Inserting the empty line raises itemChanged; filling_ keeps it from being stored before
    // anything is typed.
    filling_ = true;
    list_->insertRow(0);
    list_->setItem(0, 0, new QTableWidgetItem(QString()));
    ranks_.insert(ranks_.begin(), std::nullopt);
    filling_ = false;
    list_->setCurrentCell(0, 0);
    list_->setFocus();
    list_->editItem(list_->item(0, 0));
}

void DictionaryDialog::deleteEntry() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(ranks_.size()))
        return;
    const auto rank = ranks_[static_cast<std::size_t>(row)];
    // Only a stored line is deleted in the store; for a blank line the list is just drawn again.
    if (rank)
        guarded(ctx_.messages, this, [&] { vouchers::deleteDictionaryEntry(ctx_.store, debit_, credit_, *rank); });
    search_->clear();
    // Leaves any search and keeps the cursor near the deleted line, because fill clamps the row:
    // deleting the last of 5 stored lines puts the cursor on the blank line that then takes row 4.
    showAll(row);
    list_->setFocus();
}

bool DictionaryDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == search_) {
        if (isEnter(key)) {
            runSearch();
            return true;
        }
        // Down in the search field moves to the first line of the list, when there is one.
        if (key->key() == Qt::Key_Down) {
            list_->setFocus();
            if (list_->rowCount() > 0)
                list_->setCurrentCell(0, 0);
            return true;
        }
    } else if (watched == list_) {
        const int row = list_->currentRow();
        if (isEnter(key)) {
            if (row < 0)
                return true;
            QTableWidgetItem* item = list_->item(row, 0);
            // An unstored line with no text is opened for typing instead of being chosen; an
            // unstored line that already has text is stored as a new entry by use.
            if (!ranks_[static_cast<std::size_t>(row)] && item->text().isEmpty())
                list_->editItem(item); // the blank line: type the new description first
            else
                use(row, item->text());
            return true;
        }
        // Up on the first line, or with no current line, returns to the search field and selects
        // its text so a new search can be typed over it.
        if (key->key() == Qt::Key_Up && row <= 0) {
            search_->setFocus();
            search_->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace koeki::app
