#include "statements/notes_window.h"

#include "widgets/buttons.h"
#include "widgets/guarded.h"
#include "widgets/screen_title.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace koeki::app {

using statements::NoteKind;
using statements::NoteState;

NotesWindow::NotesWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("財務諸表に対する注記")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1200, 680);
    auto* layout = new QHBoxLayout(this);

    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("notes"));
    list_->setHorizontalHeaderLabels({QStringLiteral("番号"), QStringLiteral("注　　記"), QStringLiteral("状態")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAlternatingRowColors(true);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->setMinimumWidth(560);
    layout->addWidget(list_, 5);

    auto* right = new QVBoxLayout;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("noteTitle"));
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    right->addWidget(title_);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("text"));
    editor_->setAttribute(Qt::WA_InputMethodEnabled, true);
    right->addWidget(editor_, 1);
    auto* buttons = new QHBoxLayout;
    save_ = makeButton(QStringLiteral("保　　存"), QStringLiteral("save"), this, 100);
    notApplicable_ = makeButton(QStringLiteral("該当なし"), QStringLiteral("notApplicable"), this, 100);
    wording_ = makeButton(QStringLiteral("標準文例"), QStringLiteral("wording"), this, 100);
    forget_ = makeButton(QStringLiteral("未記入に戻す"), QStringLiteral("forget"), this, 120);
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this, 100);
    for (auto* b : {save_, notApplicable_, wording_, forget_})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    right->addLayout(buttons);
    layout->addLayout(right, 6);

    connect(list_, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });
    connect(save_, &QPushButton::clicked, this, &NotesWindow::save);
    connect(notApplicable_, &QPushButton::clicked, this, &NotesWindow::markNotApplicable);
    connect(forget_, &QPushButton::clicked, this, &NotesWindow::forget);
    connect(wording_, &QPushButton::clicked, this, &NotesWindow::offerWording);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    reload();
    list_->setCurrentCell(0, 0);
    list_->setFocus();
}

void NotesWindow::reload() {
    const int row = list_->currentRow();
    guarded(ctx_.messages, this, [&] { notes_ = statements::noteStatuses(ctx_.store); });
    list_->setRowCount(static_cast<int>(notes_.size()));
    for (int i = 0; i < static_cast<int>(notes_.size()); ++i) {
        const auto& n = notes_[static_cast<std::size_t>(i)];
        auto* state = new QTableWidgetItem(QString::fromUtf8(statements::noteStateName(n.state)));
        if (n.state == NoteState::Missing)
            state->setForeground(QColor(200, 0, 0));
        list_->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(n.note->number)));
        list_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(n.note->title)));
        list_->setItem(i, 2, state);
    }
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(2);
    if (row >= 0)
        list_->setCurrentCell(row, 0);
}

const statements::NoteStatus* NotesWindow::current() const {
    const int row = list_->currentRow();
    return row >= 0 && row < static_cast<int>(notes_.size()) ? &notes_[static_cast<std::size_t>(row)] : nullptr;
}

void NotesWindow::selectNote(const QString& number) {
    for (int i = 0; i < static_cast<int>(notes_.size()); ++i)
        if (QString::fromStdString(notes_[static_cast<std::size_t>(i)].note->number) == number)
            list_->setCurrentCell(i, 1);
}

void NotesWindow::showCurrent() {
    const auto* n = current();
    const bool text = n && n->note->kind == NoteKind::Text;
    for (auto* b : {save_, notApplicable_, wording_, forget_})
        b->setEnabled(text && !ctx_.session.viewOnly);
    editor_->setReadOnly(!text);
    if (!n) {
        title_->clear();
        editor_->clear();
        return;
    }
    title_->setText(QString::fromStdString(n->note->number + " " + n->note->title));
    if (!text) {
        editor_->setPlainText(QStringLiteral("帳簿から計算する注記です。決算書一式・注記の印刷で計算されます。"));
        return;
    }
    switch (n->state) {
    case NoteState::Written: editor_->setPlainText(QString::fromStdString(n->text)); break;
    case NoteState::NotApplicable: editor_->setPlainText(QStringLiteral("該当事項なし。")); break;
    default: editor_->setPlainText(QString::fromStdString(n->note->wording)); break;
    }
}

void NotesWindow::save() {
    const auto* n = current();
    if (!n)
        return;
    const std::string key = n->note->key, text = editor_->toPlainText().toStdString();
    if (guarded(ctx_.messages, this, [&] {
            statements::writeNote(ctx_.store, masters::accountingStandard(ctx_.store), key, text);
        }))
        reload();
    else
        editor_->setFocus();
}

void NotesWindow::markNotApplicable() {
    const auto* n = current();
    if (!n)
        return;
    const std::string key = n->note->key;
    if (guarded(ctx_.messages, this, [&] {
            statements::markNoteNotApplicable(ctx_.store, masters::accountingStandard(ctx_.store), key);
        }))
        reload();
}

void NotesWindow::forget() {
    const auto* n = current();
    if (!n)
        return;
    const std::string key = n->note->key;
    if (guarded(ctx_.messages, this,
                [&] { statements::clearNote(ctx_.store, masters::accountingStandard(ctx_.store), key); }))
        reload();
}

void NotesWindow::offerWording() {
    if (const auto* n = current())
        editor_->setPlainText(QString::fromStdString(n->note->wording));
}

} // namespace koeki::app
