/*
 * Builds and runs the transfer-voucher entry window. It is a tabbed dialog: the first page holds
 * the voucher header and a grid of entry lines bound to an EntryBuffer, and the other pages list,
 * search and check vouchers. mode_ switches between entering a new voucher and correcting a stored
 * one, while list_ and listPos_ hold the unit's voucher numbers for browsing. resetAndLoad
 * rebuilds the page either from the store or from an empty buffer. Most actions first leave the
 * visited field so its text reaches the buffer, then change the store or buffer, then redraw.
 */
#include "vouchers/voucher_entry_window.h"

#include "vouchers/journal_print_dialogs.h"
#include "vouchers/voucher_pages.h"

#include "masters/picker_account.h"
#include "masters/picker_sub_account.h"
#include "vouchers/account_popup.h"
#include "vouchers/dictionary_dialog.h"
#include "vouchers/entry_fields.h"
#include "vouchers/history_window.h"
#include "vouchers/learning_box.h"
#include "vouchers/maintenance_dialog.h"
#include "vouchers/template_dialog.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "core/unit_choice.h"
#include "core/working_copy.h"
#include "util/era.h"
#include "util/errors.h"
#include "widgets/screen_title.h"
#endif

#include <QApplication>
#include <QDebug>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>

#include <utility>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace koeki::app {

namespace {

// Two converters: one from std::string, and one from a C string read as UTF-8.
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
QString qs(const char* s) {
    return QString::fromUtf8(s);
}

// Style sheets for the mode label: the first for a new voucher, the second for a correction
// (showMode).
const QString kModeNewStyle = QStringLiteral("QLabel { background: #ffe23a; color: #000; font-weight: bold; "
                                             "padding: 4px 14px; border: 1px solid #b59a00; }");
const QString kModeCorrectionStyle = QStringLiteral("QLabel { background: #d42020; color: #fff; font-weight: bold; "
                                                    "padding: 4px 14px; border: 1px solid #8a0000; }");

// What a save failure is about, for the focus: the date, or a line.
bool isDateFailure(const vouchers::ValidationFailure& f, util::Date date) {
    // An invalid typed date, or the before-fiscal-start message, counts as a date failure. save
    // then puts the focus on the year or the day.
    return !date.isValid() || f.message == vouchers::kMsgBeforeFiscalStart;
}

} // namespace

VoucherEntryWindow::VoucherEntryWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TInput3"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // The window is modal, so other windows of the application wait while vouchers are entered.
    setModal(true);
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("振替仕訳入力")));

    // Opening: the entry unit is the session's current unit, unit 1 when none is chosen; its
    // accounts are copied for entry and the entry table is made anew.
    entryUnit_ = ctx_.session.currentUnit >= 0 ? ctx_.session.currentUnit : 1;
    // The chosen unit is written back to the session, so the session's current unit, its text and
    // its name match the window from the start. The unit names are indexed by unit number, the
    // same index the units combo uses.
    ctx_.session.currentUnit = entryUnit_;
    ctx_.session.currentUnitText = std::to_string(entryUnit_);
    ctx_.session.currentUnitName = vouchers::entryUnitNames(ctx_.session)[static_cast<std::size_t>(entryUnit_)];
    // If the working copy cannot be loaded or the buffer cannot be made, buffer_ stays empty and
    // the problem message is shown. exec then returns Rejected without showing the window. The
    // rest of the construction still runs, so every widget exists.
    try {
        core::loadWorkingCopy(ctx_.store, ctx_.session);
        buffer_ = std::make_unique<vouchers::EntryBuffer>(ctx_.store, ctx_.session);
    } catch (const std::exception& e) {
        qWarning().noquote() << "koeki: voucher entry not opened:" << e.what();
        buffer_.reset();
        ctx_.messages.error(this, qs(vouchers::kMsgProblem));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(buildEntryPage(), QStringLiteral("仕訳入力"));
    // The journal list, the search and the check: a chosen row opens on the entry page.
    PageHost host;
    // The pages reach the window only through these callbacks. chooseRow records the voucher for
    // the next return to the entry page and changes the unit when the row belongs to another unit.
    // openVoucher records the voucher and switches to the entry page at once, which opens it
    // through currentChanged.
    host.entryUnit = [this] { return entryUnit_; };
    host.entryDate = [this] { return typedDate(); };
    host.chooseRow = [this](int number, int unit) {
        voucherToOpen_ = number;
        if (unit >= 0 && unit < units_->count() && unit != entryUnit_ && changeUnit(unit))
            units_->setCurrentIndex(unit);
    };
    host.openVoucher = [this](int number) {
        voucherToOpen_ = number;
        pages_->setCurrentIndex(0);
    };
    host.clearChoice = [this] { voucherToOpen_ = 0; };
    journalPage_ = new JournalListPage(ctx_, host, pages_);
    searchPage_ = new VoucherSearchPage(ctx_, host, pages_);
    checkPage_ = new VoucherCheckPage(ctx_, host, pages_);
    pages_->addTab(journalPage_, QStringLiteral("仕訳一覧表"));
    pages_->addTab(searchPage_, QStringLiteral("仕訳検索"));
    pages_->addTab(checkPage_, QStringLiteral("仕訳点検"));
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        // Index 2 is the search page, and any switch to a page other than the search page commits
        // its edits.
        if (page != 2)
            searchPage_->commitEdits();
        // std::exchange reads voucherToOpen_ and resets it to 0, so a chosen voucher is opened
        // only once.
        if (page == 0) {
            // Back on the entry page: the chosen row's voucher, or else a new voucher.
            if (const int number = std::exchange(voucherToOpen_, 0); number > 0)
                openVoucher(number);
            else if (mode_ == Mode::Correction)
                newVoucher();
            return;
        }
        // Leaving the entry page with an unsaved new voucher asks first. If that fails, the page
        // switches back to page 0, whose handler finds no chosen voucher and New mode and does
        // nothing. Otherwise the window is in correction mode while another page is shown, so
        // returning without a choice starts a new voucher.
        if (mode_ == Mode::New && !askUnsaved()) {
            pages_->setCurrentIndex(0);
            return;
        }
        mode_ = Mode::Correction;
        showMode();
        if (page == 1)
            journalPage_->entered();
    });
    layout->addWidget(pages_);

    // The pickers, learning boxes, dictionary and popup are made after the pages but before
    // startUnit, which hides popup_ through resetAndLoad.
    accountPicker_ = new AccountPicker(ctx_, this);
    subPicker_ = new SubAccountPicker(ctx_, this);
    debitBox_ = new LearningBox(ctx_, *accountPicker_, LearningBox::Side::Debit, this);
    creditBox_ = new LearningBox(ctx_, *accountPicker_, LearningBox::Side::Credit, this);
    dictionary_ = new DictionaryDialog(ctx_, this);
    popup_ = new AccountPopup(ctx_, this);

    // Enter moves between fields; it never clicks a button.
    for (auto* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setWindowState(windowState() | Qt::WindowMaximized);

    // With a buffer, the first unit is started: its voucher list, its marks and an empty new
    // voucher.
    if (buffer_)
        startUnit(entryUnit_);
}

VoucherEntryWindow::~VoucherEntryWindow() = default;

int VoucherEntryWindow::exec() {
    if (!buffer_)
        return QDialog::Rejected;
    return QDialog::exec();
}

QPushButton* VoucherEntryWindow::addButton(QWidget* parent, const QString& caption, const char* objectName,
                                           const char* tip) {
    // Every button is made without auto-default, and its tip, when one is given, is read as UTF-8.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    if (tip)
        b->setToolTip(qs(tip));
    return b;
}

QPushButton* VoucherEntryWindow::button(const QString& objectName) const {
    // Finds a button by the object name addButton gave it; showMode and save rely on these names.
    return findChild<QPushButton*>(objectName);
}

QWidget* VoucherEntryWindow::buildEntryPage() {
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("entryPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    // The header is built before the loops below, because the last loop installs the filter on
    // year_, month_, day_ and search_, which buildHeader creates.
    layout->addWidget(buildTopBar(page));
    layout->addWidget(buildHeader(page));
    grid_ = new VoucherGrid(page);
    layout->addWidget(grid_, 1);
    statusLine_ = new QLabel(page);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setMinimumHeight(statusLine_->fontMetrics().height() + 6);
    statusLine_->setStyleSheet(QStringLiteral("QLabel { color: #b00000; padding-left: 4px; }"));
    layout->addWidget(statusLine_);

    // Every grid field sends its events to eventFilter. Each amount field also updates the totals
    // as it is typed into; Qt emits textEdited only for typing, not for setText, so redraws do not
    // trigger it.
    for (int r = 0; r < vouchers::kEntryRows; ++r) {
        for (int f = 0; f < kEntryFieldCount; ++f)
            grid_->field(r, static_cast<EntryField>(f))->installEventFilter(this);
        for (bool debit : {true, false})
            connect(grid_->field(r, debit ? EntryField::DebitAmount : EntryField::CreditAmount), &QLineEdit::textEdited,
                    this, [this, r, debit](const QString& typed) {
                        if (buffer_)
                            showLiveTotals(r, debit, typed);
                    });
    }
    for (QLineEdit* e : {year_, month_, day_, search_})
        e->installEventFilter(this);
    return page;
}

QWidget* VoucherEntryWindow::buildTopBar(QWidget* page) {
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("topBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    modeLabel_ = new QLabel(bar);
    modeLabel_->setObjectName(QStringLiteral("modeLabel"));
    modeLabel_->setAlignment(Qt::AlignCenter);
    modeLabel_->setMinimumWidth(modeLabel_->fontMetrics().horizontalAdvance(qs(vouchers::kModeNew)) + 36);
    row->addWidget(modeLabel_);
    row->addSpacing(8);

    auto* maintenance = addButton(bar, QStringLiteral("補助作業"), "maintenance");
    maintenance->setEnabled(!ctx_.session.viewOnly);
    row->addWidget(maintenance);
    connect(maintenance, &QPushButton::clicked, this, &VoucherEntryWindow::openMaintenance);
    templateButton_ = addButton(bar, QStringLiteral("雛型読出"), "templates");
    row->addWidget(templateButton_);
    connect(templateButton_, &QPushButton::clicked, this, &VoucherEntryWindow::openTemplates);
    auto* printVouchers = addButton(bar, QStringLiteral("伝票印刷"), "printVouchers");
    connect(printVouchers, &QPushButton::clicked, this, [this] {
        VoucherPrintDialog dialog(ctx_, 0, this);
        dialog.exec();
    });
    row->addWidget(printVouchers);
    auto* printJournal = addButton(bar, QStringLiteral("日記帳印刷"), "printJournal");
    connect(printJournal, &QPushButton::clicked, this, [this] {
        JournalPrintDialog dialog(ctx_, this);
        dialog.exec();
    });
    row->addWidget(printJournal);
    row->addSpacing(16);

    // step is what browse receives: -2 first, -1 previous, 1 next, 2 last.
    const struct {
        QStyle::StandardPixmap icon;
        const char* name;
        const char* tip;
        int step;
    } moves[] = {{QStyle::SP_MediaSkipBackward, "first", "最初の伝票", -2},
                 {QStyle::SP_MediaSeekBackward, "prior", "前の伝票 (PageUp)", -1},
                 {QStyle::SP_MediaSeekForward, "next", "次の伝票 (PageDown)", 1},
                 {QStyle::SP_MediaSkipForward, "last", "最後の伝票", 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(moves[i].name));
        b->setIcon(style()->standardIcon(moves[i].icon));
        b->setToolTip(qs(moves[i].tip));
        b->setAutoRaise(false);
        // NoFocus keeps the visited field focused when a navigation button is clicked; browse
        // itself moves the focus.
        b->setFocusPolicy(Qt::NoFocus);
        const int step = moves[i].step;
        connect(b, &QToolButton::clicked, this, [this, step] { browse(step); });
        row->addWidget(b);
        // navigator_ keeps the four buttons so refreshList can disable them when the unit has no
        // vouchers.
        navigator_[i] = b;
    }
    row->addStretch(1);
    auto* close = addButton(bar, QStringLiteral("閉じる"), "close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return bar;
}

QWidget* VoucherEntryWindow::buildHeader(QWidget* page) {
    auto* header = new QWidget(page);
    header->setObjectName(QStringLiteral("header"));
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);

    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // A numeric header field takes ASCII input of the given number of digits and only digits by
    // its validator, and its width comes from the width of '0'. An empty text still passes the
    // validator.
    auto numberField = [&](int digits) {
        auto* e = new QLineEdit(header);
        makeAsciiField(e, digits);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setFixedWidth(digit * digits + 16);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };

    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    first->addWidget(new QLabel(QStringLiteral("伝票番号"), header));
    // The voucher number is shown, not typed; showMode writes it.
    numberShown_ = new QLineEdit(header);
    numberShown_->setObjectName(QStringLiteral("number"));
    numberShown_->setReadOnly(true);
    numberShown_->setFocusPolicy(Qt::NoFocus);
    numberShown_->setFixedWidth(digit * 6 + 16);
    numberShown_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    first->addWidget(numberShown_);
    first->addWidget(new QLabel(QStringLiteral("／"), header));
    count_ = new QLabel(header);
    count_->setObjectName(QStringLiteral("count"));
    count_->setMinimumWidth(digit * 5);
    first->addWidget(count_);
    first->addSpacing(18);

    year_ = numberField(4);
    year_->setObjectName(QStringLiteral("year"));
    month_ = numberField(2);
    month_->setObjectName(QStringLiteral("month"));
    day_ = numberField(2);
    day_->setObjectName(QStringLiteral("day"));
    first->addWidget(year_);
    first->addWidget(new QLabel(QStringLiteral("年"), header));
    first->addWidget(month_);
    first->addWidget(new QLabel(QStringLiteral("月"), header));
    first->addWidget(day_);
    first->addWidget(new QLabel(QStringLiteral("日"), header));
    // With the era display the date is shown in the era as well; it is typed in the western year.
    eraLabel_ = new QLabel(header);
    eraLabel_->setObjectName(QStringLiteral("era"));
    eraLabel_->setVisible(ctx_.session.yearDisplayMode == 0);
    first->addWidget(eraLabel_);
    first->addSpacing(18);

    first->addWidget(new QLabel(QStringLiteral("伝票番号検索"), header));
    search_ = numberField(6);
    search_->setObjectName(QStringLiteral("numberSearch"));
    search_->setFixedWidth(digit * 8 + 16);
    search_->setToolTip(QStringLiteral("伝票番号を入れてEnterを押してください。"));
    first->addWidget(search_);
    first->addSpacing(18);

    first->addWidget(new QLabel(qs(ctx_.session.unitLabel), header));
    units_ = new QComboBox(header);
    units_->setObjectName(QStringLiteral("units"));
    units_->setMaxVisibleItems(25);
    // Items are added in unit order, so a combo index is a unit number wherever it is used.
    for (const auto& name : vouchers::entryUnitNames(ctx_.session))
        units_->addItem(qs(name));
    units_->setMinimumWidth(fontMetrics().horizontalAdvance(QChar(0x3042)) * 12 + 40);
    units_->setCurrentIndex(entryUnit_);
    // With the unit permission switch on, the unit is the one chosen at the main menu.
    units_->setEnabled(ctx_.session.unitPermissionSwitch != 1);
    // activated fires only on a user's choice, not on setCurrentIndex, so the combo resets made
    // elsewhere do not call changeUnit again.
    connect(units_, &QComboBox::activated, this, [this](int unit) { changeUnit(unit); });
    first->addWidget(units_);
    first->addStretch(1);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(6);
    auto* fresh = addButton(header, QStringLiteral("新規登録(F5)"), "newVoucher", "新規登録のモードになります。");
    connect(fresh, &QPushButton::clicked, this, &VoucherEntryWindow::newVoucher);
    auto* insert = addButton(header, QStringLiteral("行挿入"), "insertRow");
    connect(insert, &QPushButton::clicked, this, &VoucherEntryWindow::insertRow);
    auto* remove = addButton(header, QStringLiteral("行削除"), "deleteRow");
    connect(remove, &QPushButton::clicked, this, &VoucherEntryWindow::deleteRow);
    auto* undo = addButton(header, QStringLiteral("編集前に戻す"), "undo");
    connect(undo, &QPushButton::clicked, this, &VoucherEntryWindow::undoEdits);
    auto* write = addButton(header, QStringLiteral("書込（F7)"), "save", "画面のデータを書き込みます。");
    connect(write, &QPushButton::clicked, this, [this] { save(); });
    auto* copy = addButton(header, QStringLiteral("伝票複写"), "copyVoucher");
    connect(copy, &QPushButton::clicked, this, &VoucherEntryWindow::copyVoucher);
    auto* drop = addButton(header, QStringLiteral("伝票削除"), "deleteVoucher");
    connect(drop, &QPushButton::clicked, this, &VoucherEntryWindow::deleteVoucher);
    auto* single = addButton(header, QStringLiteral("単票印刷"), "printSingle", "表示されている伝票を印刷します。");
    connect(single, &QPushButton::clicked, this, [this] {
        // Single-voucher printing and the history apply only to a stored voucher on screen.
        if (mode_ != Mode::Correction || number_ <= 0) {
            ctx_.messages.information(this, QStringLiteral("印刷する伝票がありません。登録済みの伝票を表示してください。"));
            return;
        }
        VoucherPrintDialog dialog(ctx_, number_, this);
        dialog.exec();
    });
    auto* versions = addButton(header, QStringLiteral("履歴"), "history", "表示されている伝票の訂正・削除の記録を見ます。");
    connect(versions, &QPushButton::clicked, this, [this] {
        if (mode_ != Mode::Correction || number_ <= 0) {
            ctx_.messages.information(this, QStringLiteral("履歴を見る伝票がありません。登録済みの伝票を表示してください。"));
            return;
        }
        HistoryWindow window(ctx_, this, number_);
        window.exec();
    });
    for (auto* b : {fresh, insert, remove, undo, write, copy, drop, single, versions})
        second->addWidget(b);
    second->addSpacing(18);
    adjusting_ = new QCheckBox(QStringLiteral("整理伝票"), header);
    adjusting_->setObjectName(QStringLiteral("adjusting"));
    unsettled_ = new QCheckBox(QStringLiteral("未決済伝票"), header);
    unsettled_->setObjectName(QStringLiteral("unsettled"));
    popupBox_ = new QCheckBox(QStringLiteral("予算差異等のポップアップ"), header);
    popupBox_->setObjectName(QStringLiteral("popup"));
    // Turning the popup off hides a popup already shown. Turning it on shows nothing until the
    // next account is accepted or a name is double-clicked.
    connect(popupBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            popup_->hide();
    });
    for (auto* c : {adjusting_, unsettled_, popupBox_})
        second->addWidget(c);
    second->addSpacing(18);
    // The saved notice appears after a successful save and is hidden when the day field is left
    // (commitDateField).
    savedLabel_ = new QLabel(qs(vouchers::kMsgSaved), header);
    savedLabel_->setObjectName(QStringLiteral("saved"));
    savedLabel_->setStyleSheet(QStringLiteral("QLabel { color: #0a6b1f; font-weight: bold; }"));
    savedLabel_->hide();
    second->addWidget(savedLabel_);
    second->addStretch(1);
    rows->addLayout(second);
    return header;
}

bool VoucherEntryWindow::windowKey(QKeyEvent* key) {
    // Only plain keys are handled here, with the keypad flag ignored. eventFilter calls this for
    // the fields, and keyPressEvent calls it for the rest of the window.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_F5:
        newVoucher();
        return true;
    case Qt::Key_F7:
        save();
        return true;
    case Qt::Key_PageUp:
        browse(-1);
        return true;
    case Qt::Key_PageDown:
        browse(1);
        return true;
    default:
        return false;
    }
}

void VoucherEntryWindow::keyPressEvent(QKeyEvent* event) {
    // The window's keys from anywhere but the entry fields (those see them first).
    if (!windowKey(event))
        QDialog::keyPressEvent(event);
}

// ---- units, the voucher list and loading ----

void VoucherEntryWindow::startUnit(int unit) {
    // Rereading the list without a position puts listPos_ on the last voucher.
    guarded(ctx_.messages, this, [&] {
        refreshList(std::nullopt);
        core::refreshSubAccountNames(ctx_.store, ctx_.session);
        vouchers::applyDisplayMarks(ctx_.store, unit);
    });
    // Starting a unit always shows a new voucher.
    mode_ = Mode::New;
    resetAndLoad();
}

bool VoucherEntryWindow::changeUnit(int unit) {
    // No buffer, or the same unit, counts as success with nothing done.
    if (!buffer_ || unit == entryUnit_)
        return true;
    std::optional<std::string> refusal;
    // A unit the session may not use is refused, and the combo goes back to the entry unit.
    guarded(ctx_.messages, this, [&] { refusal = core::unitAccessRefusal(ctx_.store, ctx_.session, unit); });
    if (refusal) {
        ctx_.messages.warning(this, qs(*refusal));
        units_->setCurrentIndex(entryUnit_);
        return false;
    }
    entryUnit_ = unit;
    ctx_.session.currentUnit = unit;
    ctx_.session.currentUnitText = std::to_string(unit);
    ctx_.session.currentUnitName = units_->itemText(unit).toStdString();

    // The list is reread when numbering mode is 1 or a new voucher is on screen. Otherwise the
    // voucher shown stays, and only the display marks follow the new unit.
    const bool reload = ctx_.session.numberingMode == 1 || mode_ == Mode::New;
    guarded(ctx_.messages, this, [&] {
        if (reload) {
            refreshList(std::nullopt);
            core::refreshSubAccountNames(ctx_.store, ctx_.session);
        }
        vouchers::applyDisplayMarks(ctx_.store, unit);
    });
    if (reload) {
        // In correction, the voucher shown becomes the last one of the reread list, or a new
        // voucher when that list is empty.
        if (mode_ == Mode::Correction) {
            if (list_.empty())
                mode_ = Mode::New;
            else
                number_ = list_[static_cast<std::size_t>(listPos_)].number;
        }
        resetAndLoad();
    }
    return true;
}

void VoucherEntryWindow::refreshList(std::optional<int> positionOn) {
    // lower_bound needs list_ in ascending number order. Example: numbers 3, 5 and 9 with
    // positionOn 6 give position 2. positionOn 12 lies past the end and gives the last position.
    // An empty list gives -1 and disables the navigator.
    list_ = vouchers::voucherNumbers(ctx_.store, ctx_.session.numberingMode, entryUnit_);
    listPos_ = list_.empty() ? -1 : static_cast<int>(list_.size()) - 1;
    if (positionOn && !list_.empty()) {
        const auto at = std::lower_bound(list_.begin(), list_.end(), *positionOn,
                                         [](const vouchers::VoucherListEntry& e, int n) { return e.number < n; });
        listPos_ = at == list_.end() ? static_cast<int>(list_.size()) - 1 : static_cast<int>(at - list_.begin());
    }
    count_->setText(QString::number(list_.size()));
    for (QToolButton* b : navigator_)
        b->setEnabled(!list_.empty());
}

void VoucherEntryWindow::showDate(util::Date d) {
    // An invalid date empties all three fields.
    year_->setText(d.isValid() ? QString::number(d.year()) : QString());
    month_->setText(d.isValid() ? QString::number(d.month()) : QString());
    day_->setText(d.isValid() ? QString::number(d.day()) : QString());
    showEra();
}

void VoucherEntryWindow::showEra() {
    // The era label is filled only with year display mode 0, the same mode that makes it visible.
    if (ctx_.session.yearDisplayMode != 0)
        return;
    const util::Date d = typedDate();
    eraLabel_->setText(d.isValid() ? QStringLiteral("（") + qs(util::periodDateText(0, 0, d)) + QStringLiteral("）")
                                   : QString());
}

util::Date VoucherEntryWindow::typedDate() const {
    // The date is built from the three fields as typed; empty fields give 0 to fromYmd.
    return util::Date::fromYmd(year_->text().toInt(), month_->text().toInt(), day_->text().toInt());
}

void VoucherEntryWindow::resetAndLoad() {
    if (!buffer_)
        return;
    // Whatever was being typed belongs to the voucher that goes away.
    visiting_ = nullptr;
    // visiting_ is cleared without leaveField, so nothing typed is committed. The popup, the
    // code-change flags of every line and the pair accepted last are reset too.
    acceptedInVisit_ = false;
    popup_->hide();
    popupField_ = nullptr;
    codeChanged_ = {};
    lastDebit_.clear();
    lastCredit_.clear();

    // In correction the voucher number_ is read. When no lines come back, the window falls into
    // new mode below.
    if (mode_ == Mode::Correction) {
        std::vector<vouchers::LoadedLine> lines;
        guarded(ctx_.messages, this, [&] { lines = vouchers::readVoucher(ctx_.store, number_); });
        if (lines.empty()) {
            mode_ = Mode::New;
        } else {
            guarded(ctx_.messages, this, [&] { buffer_->load(lines); });
            const auto& first = lines.front();
            showDate(first.date);
            // The entry unit, and the combo with it, follow the voucher's first line; the
            // session's unit is not changed here.
            entryUnit_ = first.unit;
            if (entryUnit_ >= 0 && entryUnit_ < units_->count())
                units_->setCurrentIndex(entryUnit_);
            adjusting_->setChecked(first.adjusting);
            unsettled_->setChecked(first.unsettled);
        }
    }
    // A new voucher takes the next number for the entry unit. The date is kept while all three of
    // its parts are filled, so the next voucher keeps the date typed last.
    if (mode_ == Mode::New) {
        number_ = 0;
        guarded(ctx_.messages, this,
                [&] { number_ = vouchers::nextVoucherNumber(ctx_.store, ctx_.session.numberingMode, entryUnit_); });
        // A new voucher is dated today while today lies in the data path's year, else on its last day.
        if (year_->text().isEmpty() || month_->text().isEmpty() || day_->text().isEmpty())
            showDate(util::defaultDay(ctx_.session.fiscalStart, ctx_.today()));
        guarded(ctx_.messages, this, [&] { buffer_->clear(); });
        adjusting_->setChecked(false);
        unsettled_->setChecked(false);
    }
    showMode();
    showAllRows();
    // The page always ends on the first line, scrolled to the top, with the focus on the day.
    grid_->setCurrentRow(0);
    grid_->scrollArea()->verticalScrollBar()->setValue(0);
    moveFocus(day_);
}

void VoucherEntryWindow::showMode() {
    const bool fresh = mode_ == Mode::New;
    modeLabel_->setText(qs(fresh ? vouchers::kModeNew : vouchers::kModeCorrection));
    modeLabel_->setStyleSheet(fresh ? kModeNewStyle : kModeCorrectionStyle);
    templateButton_->setText(fresh ? QStringLiteral("雛型読出") : QStringLiteral("雛型登録"));
    templateButton_->setToolTip(fresh ? QStringLiteral("登録した振替仕訳の雛型を読み込みます。")
                                      : QStringLiteral("画面の振替伝票を雛型として登録します。"));
    // Copy, undo, delete and new voucher are hidden in new mode and shown for a stored voucher.
    for (const char* name : {"copyVoucher", "undo", "deleteVoucher", "newVoucher"})
        button(QString::fromLatin1(name))->setVisible(!fresh);
    numberShown_->setText(number_ > 0 ? QString::number(number_) : QString());
}

void VoucherEntryWindow::showAllRows() {
    for (int r = 0; r < vouchers::kEntryRows; ++r)
        grid_->showRow(r, buffer_->rows()[static_cast<std::size_t>(r)], visiting_);
    grid_->showTotals(buffer_->debitTotal(), buffer_->creditTotal());
}

// ---- actions ----

bool VoucherEntryWindow::askUnsaved() {
    // Only a new voucher whose debit total reaches 1 counts as unsaved. No goes on without saving;
    // Yes goes on only if the save succeeds.
    if (!buffer_ || mode_ != Mode::New || buffer_->debitTotal() < util::Money(1))
        return true;
    const auto answer = ctx_.messages.question(this, qs(vouchers::kMsgUnsaved), QMessageBox::Yes | QMessageBox::No);
    return answer != QMessageBox::Yes || save();
}

bool VoucherEntryWindow::save() {
    // saving_ refuses a save started while another one is still running, and the save button is
    // disabled meanwhile.
    if (!buffer_ || saving_)
        return false;
    saving_ = true;
    QPushButton* write = button(QStringLiteral("save"));
    write->setEnabled(false);
    // returnTo remembers the visited field, so the focus can go back to it when the save stops
    // without a line to point at.
    QLineEdit* returnTo = visiting_;
    bool saved = false;

    // The field being left completes its work first; when it refused what it held, the save stops
    // there (the field is visited again).
    fieldRefused_ = false;
    // Moving to the day is what leaves the visited field; if the day itself is being visited, no
    // field is left.
    moveFocus(day_);
    if (fieldRefused_) {
        write->setEnabled(true);
        saving_ = false;
        return false;
    }

    const util::Date date = typedDate();
    vouchers::Voucher voucher =
        buffer_->toVoucher(number_, date, entryUnit_, adjusting_->isChecked(), unsettled_->isChecked());
    std::optional<vouchers::ValidationFailure> failure;
    // fault is passed to guarded for the validation and the save, and guarded's result decides
    // whether their outcome is looked at.
    const QString fault = QStringLiteral("[エラー] ") + QString::fromUtf8(kMsgFault);
    // The year is checked before validation, even when it is empty and gives 0.
    std::optional<std::string> yearRefused = vouchers::yearRefusal(year_->text().toInt());
    if (yearRefused) {
        ctx_.messages.warning(this, qs(*yearRefused));
        moveFocus(year_);
    } else if (guarded(ctx_.messages, this, fault,
                       [&] { failure = vouchers::validateVoucher(ctx_.store, voucher, ctx_.session.fiscalStart); })) {
        if (failure) {
            if (failure->errorIcon)
                ctx_.messages.error(this, qs(failure->message));
            else
                ctx_.messages.warning(this, qs(failure->message));
            // For a date failure the focus goes to the year when the date is valid, and to the day
            // when it is not.
            if (isDateFailure(*failure, date)) {
                moveFocus(date.isValid() ? year_ : day_);
            } else if (failure->row >= 1 && failure->row <= vouchers::kEntryRows) {
                // The side whose code and amount do not go together, at its empty field; or the
                // sub-account the line still needs.
                const int r = failure->row - 1;
                const auto& row = buffer_->rows()[static_cast<std::size_t>(r)];
                EntryField f = EntryField::DebitCode;
                // code.empty() != !amount is true when exactly one of code and amount is present.
                // Example: a debit code with no amount focuses DebitAmount, and a credit amount
                // with no code focuses CreditCode. The debit sub-account is picked only when the
                // message names that code in 【】. If no case applies, DebitCode is focused.
                if (row.debit.code.empty() != !row.debit.amount)
                    f = row.debit.code.empty() ? EntryField::DebitCode : EntryField::DebitAmount;
                else if (row.credit.code.empty() != !row.credit.amount)
                    f = row.credit.code.empty() ? EntryField::CreditCode : EntryField::CreditAmount;
                else if (!row.debit.code.empty() && row.debit.subCode.empty() &&
                         failure->message.find("【" + row.debit.code + "】") != std::string::npos)
                    f = EntryField::DebitSub;
                else if (!row.credit.code.empty() && row.credit.subCode.empty())
                    f = EntryField::CreditSub;
                focusField(r, f);
            } else if (returnTo) {
                moveFocus(returnTo);
            }
        } else {
            // saveVoucher returns the voucher's number, and the list is reread positioned on it.
            int number = 0;
            const bool isNew = mode_ == Mode::New;
            if (guarded(ctx_.messages, this, fault, [&] {
                    number = vouchers::saveVoucher(ctx_.store, voucher, isNew, ctx_.session.numberingMode);
                })) {
                guarded(ctx_.messages, this, [&] { refreshList(number); });
                // A correction is reloaded under the number that came back. A new voucher stays in
                // new mode, so resetAndLoad starts the next one.
                if (!isNew)
                    number_ = number;
                saved = true;
                resetAndLoad();
                // The notice is shown after resetAndLoad has focused the day, and it stays until
                // the day is left.
                savedLabel_->show();
            } else if (returnTo) {
                moveFocus(returnTo);
            }
        }
    }
    write->setEnabled(true);
    saving_ = false;
    return saved;
}

void VoucherEntryWindow::newVoucher() {
    if (!buffer_)
        return;
    // Switches to a new voucher without asking about the lines on screen.
    mode_ = Mode::New;
    resetAndLoad();
}

void VoucherEntryWindow::insertRow() {
    if (!buffer_)
        return;
    QLineEdit* returnTo = visiting_;
    // Leaving the field first puts the typed text into the buffer before the lines move.
    if (visiting_)
        leaveField(visiting_);
    const int row = grid_->currentRow();
    std::optional<std::string> refusal;
    guarded(ctx_.messages, this, [&] { refusal = buffer_->insertRow(row); });
    if (refusal) {
        ctx_.messages.warning(this, qs(*refusal));
        // After a refused insert, the focus returns to the visited field, or else to the current
        // line's debit code.
        moveFocus(returnTo ? returnTo : grid_->field(row, EntryField::DebitCode));
        return;
    }
    std::rotate(codeChanged_.begin() + row, codeChanged_.end() - 1, codeChanged_.end());
    codeChanged_[static_cast<std::size_t>(row)] = {};
    showAllRows();
    focusField(row, EntryField::DebitCode);
}

void VoucherEntryWindow::deleteRow() {
    if (!buffer_)
        return;
    if (visiting_)
        leaveField(visiting_);
    const int row = grid_->currentRow();
    guarded(ctx_.messages, this, [&] { buffer_->deleteRow(row); });
    // The flags of the lines below move up one, and the last line gets cleared flags.
    std::rotate(codeChanged_.begin() + row, codeChanged_.begin() + row + 1, codeChanged_.end());
    codeChanged_.back() = {};
    showAllRows();
    focusField(row, EntryField::DebitCode);
}

void VoucherEntryWindow::undoEdits() {
    if (!buffer_ || mode_ != Mode::Correction)
        return;
    // Undo rereads the stored voucher, dropping every edit.
    resetAndLoad();
}

void VoucherEntryWindow::copyVoucher() {
    if (!buffer_ || mode_ != Mode::Correction)
        return;
    if (visiting_)
        leaveField(visiting_);
    if (ctx_.messages.question(this, qs(vouchers::kMsgConfirmCopy), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The lines, marks and date stay; the number shown is the one a save would take now.
    mode_ = Mode::New;
    // Nothing is saved yet, and codeChanged_ and the buffer are left as they are.
    guarded(ctx_.messages, this,
            [&] { number_ = vouchers::nextVoucherNumber(ctx_.store, ctx_.session.numberingMode, entryUnit_); });
    showMode();
    moveFocus(day_);
}

void VoucherEntryWindow::deleteVoucher() {
    if (!buffer_ || mode_ != Mode::Correction)
        return;
    if (ctx_.messages.question(this, qs(vouchers::kMsgConfirmDelete), QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // The old position is kept, so the voucher now at that place, or else the last one, is shown.
    // Example: deleting the fifth of five vouchers, at position 4, leaves four and shows position
    // 3.
    const int position = listPos_;
    guarded(ctx_.messages, this, [&] {
        vouchers::deleteVoucher(ctx_.store, number_);
        refreshList(std::nullopt);
    });
    if (list_.empty()) {
        mode_ = Mode::New;
    } else {
        listPos_ = std::clamp(position, 0, static_cast<int>(list_.size()) - 1);
        number_ = list_[static_cast<std::size_t>(listPos_)].number;
    }
    resetAndLoad();
}

void VoucherEntryWindow::browse(int step) {
    if (!buffer_ || list_.empty())
        return;
    const int last = static_cast<int>(list_.size()) - 1;
    // From a new voucher, or with no position, any step goes to the last voucher.
    if (mode_ == Mode::New || listPos_ < 0)
        listPos_ = last;
    else if (step == -2)
        listPos_ = 0;
    else if (step == 2)
        listPos_ = last;
    else
        listPos_ = std::clamp(listPos_ + step, 0, last);
    mode_ = Mode::Correction;
    number_ = list_[static_cast<std::size_t>(listPos_)].number;
    // Moving to the month leaves the visited field before the reload replaces the buffer.
    moveFocus(month_);
    resetAndLoad();
}

void VoucherEntryWindow::searchNumber() {
    bool ok = false;
    // Only numbers in the current list are found. A text that toInt rejects, or a number not in
    // the list, beeps and selects the text for retyping.
    const int wanted = search_->text().toInt(&ok);
    const auto at = std::find_if(list_.begin(), list_.end(),
                                 [wanted](const vouchers::VoucherListEntry& e) { return e.number == wanted; });
    if (!ok || at == list_.end()) {
        QApplication::beep();
        search_->selectAll();
        return;
    }
    listPos_ = static_cast<int>(at - list_.begin());
    mode_ = Mode::Correction;
    number_ = wanted;
    resetAndLoad();
}

void VoucherEntryWindow::openVoucher(int number) {
    if (!buffer_)
        return;
    // A voucher of another unit makes that unit the entry unit, as choosing it in the list would.
    std::vector<vouchers::LoadedLine> lines;
    guarded(ctx_.messages, this, [&] { lines = vouchers::readVoucher(ctx_.store, number); });
    // The unit comes from the voucher's first line. Without lines, numbers above 990000 are taken
    // as unit 0 and all others as the entry unit.
    const int unit = !lines.empty() ? lines.front().unit : number > 990000 ? 0 : entryUnit_;
    if (unit != entryUnit_ && unit >= 0 && unit < units_->count()) {
        mode_ = Mode::Correction; // so the unit change keeps the list's voucher in view
        // If the unit is refused, the voucher is not opened.
        if (!changeUnit(unit))
            return;
        units_->setCurrentIndex(unit);
    }
    // The list is positioned on the voucher before it is loaded.
    guarded(ctx_.messages, this, [&] { refreshList(number); });
    mode_ = Mode::Correction;
    number_ = number;
    resetAndLoad();
}

void VoucherEntryWindow::openMaintenance() {
    if (!buffer_)
        return;
    if (visiting_)
        leaveField(visiting_);
    // The dialog runs only once an unsaved new voucher has been saved or given up.
    if (mode_ == Mode::New && !askUnsaved())
        return;
    {
        // The scope ends the dialog before the unit restarts.
        MaintenanceDialog dialog(ctx_, this);
        dialog.exec();
    }
    // The batch operations may have renumbered or moved anything: start afresh.
    startUnit(entryUnit_);
}

void VoucherEntryWindow::openTemplates() {
    if (!buffer_)
        return;
    if (visiting_)
        leaveField(visiting_);
    // In new mode the button reads a template into the lines. In correction it registers the
    // voucher on screen as a template, matching the caption set by showMode.
    if (mode_ == Mode::New) {
        if (!askUnsaved())
            return;
        TemplateDialog dialog(ctx_, TemplateDialog::Mode::Read, this);
        if (dialog.exec() != QDialog::Accepted || mode_ != Mode::New)
            return;
        guarded(ctx_.messages, this, [&] { buffer_->loadRows(dialog.chosenRows()); });
        // Lines loaded from a template start with no code-change flags.
        codeChanged_ = {};
        showAllRows();
    } else {
        TemplateDialog dialog(ctx_, TemplateDialog::Mode::Register, this);
        const auto& rows = buffer_->rows();
        dialog.setVoucher({rows.begin(), rows.end()}, entryUnit_, adjusting_->isChecked(), unsettled_->isChecked());
        dialog.exec();
    }
    moveFocus(day_);
}

void VoucherEntryWindow::done(int result) {
    // Qt routes every close through here: the close button's reject, Escape, and the title bar's
    // close.
    if (buffer_ && mode_ == Mode::New) {
        if (visiting_)
            leaveField(visiting_);
        // Yes closes only if the save succeeds, No closes without saving, and Cancel keeps the
        // window open. A debit total below 1 closes without asking.
        if (buffer_->debitTotal() >= util::Money(1)) {
            const auto answer = ctx_.messages.question(this, qs(vouchers::kMsgUnsaved),
                                                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save()))
                return;
        }
    }
    popup_->hide();
    QDialog::done(result);
}

} // namespace koeki::app
