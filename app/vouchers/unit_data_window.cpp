/*
 * Builds a dialog that exports or imports unit data for the units the user marks with 1 in the
 * grid, using the folder typed or picked on the right. The grid is filled once from the session's
 * nonempty unit names, and each row carries its unit number in the name cell's UserRole data,
 * which markedUnits reads back. Both actions confirm first, check each marked unit with
 * unitAccessRefusal, and run store calls inside guarded so errors become messages. The folder is
 * loaded from the store on opening and saved back in done unless the session is view-only.
 */
#include "vouchers/unit_data_window.h"

#include "widgets/busy_cursor.h"
#include "widgets/buttons.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "core/unit_choice.h"
#include "vouchers/unit_data.h"
#endif

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

UnitDataWindow::UnitDataWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TBumonInOut"));
    setWindowTitle(QStringLiteral("部門データの入力・出力"));
    // Default folder picker, replaceable through setFolderPicker.
    pickFolder_ = [](QWidget* p, const QString& start) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("フォルダ参照"), start);
    };
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("units"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("部門名"), QStringLiteral("マーク")});
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    grid_->verticalHeader()->setVisible(false);
    // Units 1 through kHighestUnit get a row only when they have a name. Grid rows and unit
    // numbers therefore do not line up, which is why each row keeps its number in UserRole.
    for (int u = 1; u <= core::kHighestUnit; ++u) {
        if (ctx_.session.unitNames[u].empty())
            continue;
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        auto* name = new QTableWidgetItem(qs(ctx_.session.unitNames[u]));
        // Name cells are enabled but neither selectable nor editable; only the mark column takes
        // typing.
        name->setFlags(Qt::ItemIsEnabled);
        name->setData(Qt::UserRole, u);
        grid_->setItem(row, 0, name);
        auto* markItem = new QTableWidgetItem(QString());
        markItem->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(row, 1, markItem);
    }
    grid_->setMinimumWidth(300);
    left->addWidget(grid_, 1);
    left->addWidget(new QLabel(QStringLiteral("選択は 1 を入れる"), this));
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("入力・出力先のデータパス名"), this));
    auto* folderRow = new QHBoxLayout;
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    guarded(ctx_.messages, this, [&] { folder_->setText(qs(vouchers::lastUnitDataFolder(ctx_.store))); });
    folderRow->addWidget(folder_, 1);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("browse"));
    browse->setText(QStringLiteral("参照"));
    // A cancelled picker returns empty text and leaves the field as it was. A chosen folder gets a
    // trailing slash, so /data/x becomes /data/x/, the full-path form the hint asks for.
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString chosen = pickFolder_(this, folder_->text());
        if (!chosen.isEmpty())
            folder_->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
    });
    folderRow->addWidget(browse);
    right->addLayout(folderRow);
    auto* hint = new QLabel(QStringLiteral("入力または出力先のフォルダ名が\n/home/…/会計データ/2005nen　である場合は\n"
                                           "/home/…/会計データ/2005nen/\nのようにフルパス名で設定してください。"),
                            this);
    right->addWidget(hint);
    auto* numbering = new QLabel(this);
    numbering->setWordWrap(true);
    // Both actions need numbering mode 1. Otherwise kMsgUnitDataNeedsUnitNumbering is shown and
    // both buttons stay disabled.
    if (ctx_.session.numberingMode != 1)
        numbering->setText(QString::fromUtf8(vouchers::kMsgUnitDataNeedsUnitNumbering));
    right->addWidget(numbering);
    right->addSpacing(12);
    auto* exportButton = makeButton(QStringLiteral("エクスポート（出力）"), QStringLiteral("export"), this, 200);
    auto* importButton = makeButton(QStringLiteral("インポート（入力）"), QStringLiteral("import"), this, 200);
    exportButton->setEnabled(ctx_.session.numberingMode == 1);
    // Import also requires a session that is not view-only.
    importButton->setEnabled(ctx_.session.numberingMode == 1 && !ctx_.session.viewOnly);
    connect(exportButton, &QPushButton::clicked, this, &UnitDataWindow::exportUnits);
    connect(importButton, &QPushButton::clicked, this, &UnitDataWindow::importUnits);
    right->addWidget(exportButton, 0, Qt::AlignLeft);
    right->addWidget(importButton, 0, Qt::AlignLeft);
    right->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* close = makeButton(QStringLiteral("閉じる"), QStringLiteral("close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    right->addLayout(bottom);
    layout->addLayout(right, 1);
    folder_->setFocus();
    resize(820, 520);
}

// Sets or clears the 1 in the mark column of every row whose stored unit number equals unit; an
// unknown unit changes nothing.
void UnitDataWindow::mark(int unit, bool on) {
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->item(r, 0)->data(Qt::UserRole).toInt() == unit)
            grid_->item(r, 1)->setText(on ? QStringLiteral("1") : QString());
}

// Collects, in grid order, the unit numbers of rows whose mark cell reads exactly 1 after
// trimming. Any other text, such as 2 or x, counts as unmarked.
std::vector<int> UnitDataWindow::markedUnits() const {
    std::vector<int> out;
    for (int r = 0; r < grid_->rowCount(); ++r)
        if (grid_->item(r, 1)->text().trimmed() == QStringLiteral("1"))
            out.push_back(grid_->item(r, 0)->data(Qt::UserRole).toInt());
    return out;
}

// Proceeds only on Yes; No and Cancel both abort. Every marked unit is checked before anything is
// written, and the first refusal stops the whole export and shows its message. All units then go
// to exportUnitData in one call, and its summary is shown on success.
void UnitDataWindow::exportUnits() {
    if (ctx_.messages.question(this, QString::fromUtf8(vouchers::kMsgConfirmUnitExport),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    auto units = markedUnits();
    for (int u : units) {
        std::optional<std::string> refusal;
        guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, u); });
        if (refusal) {
            ctx_.messages.warning(this, qs(*refusal));
            return;
        }
    }
    BusyCursor busy;
    vouchers::UnitDataResult r;
    if (guarded(ctx_.messages, this, [&] {
            r = vouchers::exportUnitData(ctx_.store, ctx_.session, folder_->text().trimmed().toStdString(), units);
        }))
        ctx_.messages.information(this, qs(r.summary));
}

// Unlike export, an empty selection is refused with a warning. When the owner has set offerBackup,
// a backup is offered once before any unit is touched. Units are then checked and imported one at
// a time. A refusal or failure stops the loop, but the summaries of units already imported are
// still shown together, one per line.
void UnitDataWindow::importUnits() {
    if (ctx_.messages.question(this, QString::fromUtf8(vouchers::kMsgConfirmUnitImport),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    auto units = markedUnits();
    if (units.empty()) {
        ctx_.messages.warning(this, QStringLiteral("入力する部門にマーク（1）を付けてください。"));
        return;
    }
    if (offerBackup && ctx_.messages.question(this, QStringLiteral("実行する前に、データのバックアップを取りますか？"),
                                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        offerBackup();
    QStringList done;
    for (int u : units) {
        std::optional<std::string> refusal;
        guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, u); });
        if (refusal) {
            ctx_.messages.warning(this, qs(*refusal));
            break;
        }
        // Scoped to a single pass of the loop, so the normal cursor is back while a refusal
        // warning for the next unit is on screen.
        BusyCursor busy;
        vouchers::UnitDataResult r;
        if (!guarded(ctx_.messages, this, [&] {
                r = vouchers::importUnitData(ctx_.store, ctx_.session, folder_->text().trimmed().toStdString(), u);
            }))
            break;
        done << qs(r.summary);
    }
    if (!done.isEmpty())
        ctx_.messages.information(this, done.join(QLatin1Char('\n')));
}

// Saves the trimmed folder for the next opening on every way of closing, Escape included, unless
// the session is view-only. The dialog closes even if the save fails.
void UnitDataWindow::done(int result) {
    if (!ctx_.session.viewOnly)
        guarded(ctx_.messages, this,
            [&] { vouchers::saveUnitDataFolder(ctx_.store, folder_->text().trimmed().toStdString()); });
    QDialog::done(result);
}

} // namespace koeki::app
