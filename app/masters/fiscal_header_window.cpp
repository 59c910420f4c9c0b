#include "masters/fiscal_header_window.h"

#include "masters/permission_window.h"
#include "masters/record_grid.h"
#include "widgets/guarded.h"
#include "widgets/hot_spot.h"

#ifndef Q_MOC_RUN
#include "core/passwords.h"
#include "masters/fiscal_header.h"
#include "util/cp932.h"
#include "widgets/byte_width.h"
#include "widgets/screen_title.h"
#endif

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

constexpr int kSealBytes = 8;

QSpinBox* dateSpin(const QString& name, int from, int to, const QString& suffix, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(from, to);
    spin->setSuffix(suffix);
    spin->setAlignment(Qt::AlignRight);
    spin->setAttribute(Qt::WA_InputMethodEnabled, false);
    spin->setMinimumWidth(from > 100 ? 96 : 66);
    return spin;
}

// A pair of choices in a titled box; the first is checked.
QGroupBox* choiceBox(const QString& title, const QString& name, std::initializer_list<QRadioButton**> buttons,
                     std::initializer_list<const char*> captions, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 4, 10, 6);
    row->setSpacing(24);
    auto* group = new QButtonGroup(box);
    auto caption = captions.begin();
    for (QRadioButton** b : buttons) {
        *b = new QRadioButton(QString::fromUtf8(*caption++), box);
        group->addButton(*b);
        row->addWidget(*b);
    }
    row->addStretch(1);
    (**buttons.begin())->setChecked(true);
    return box;
}

QLineEdit* passwordField(const QString& name, int length, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(length);
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->setFixedWidth(90);
    field->setPlaceholderText(QStringLiteral("変更時のみ"));
    return field;
}

} // namespace

FiscalHeaderWindow::FiscalHeaderWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("FiscalHeaderWindow"));
    setWindowTitle(screenTitle(ctx_.session, QStringLiteral("会計期首"), false));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(8);
    int row = 0;

    form->addWidget(new QLabel(QStringLiteral("会計期首"), this), row, 0);
    auto* date = new QHBoxLayout;
    year_ = dateSpin(QStringLiteral("startYear"), 1900, 2999, QStringLiteral(" 年"), this);
    month_ = dateSpin(QStringLiteral("startMonth"), 1, 12, QStringLiteral(" 月"), this);
    day_ = dateSpin(QStringLiteral("startDay"), 1, 31, QStringLiteral(" 日"), this);
    date->addWidget(year_);
    date->addWidget(month_);
    date->addWidget(day_);
    date->addSpacing(12);
    date->addWidget(new QLabel(QStringLiteral("例）　1999/04/01"), this));
    date->addStretch(1);
    form->addLayout(date, row++, 1);

    for (int i = 0; i < 5; ++i) {
        const QString caption = QStringLiteral("職印") + QChar(0xFF11 + i); // 職印１ … 職印５
        form->addWidget(new QLabel(caption, this), row, 0);
        auto* seal = new QLineEdit(this);
        seal->setObjectName(QStringLiteral("seal%1").arg(i + 1));
        seal->setFixedWidth(140);
        // Eight bytes as the seal boxes print them: typing stops there.
        limitToBytes(seal, kSealBytes);
        seals_[static_cast<std::size_t>(i)] = seal;
        form->addWidget(seal, row++, 1, Qt::AlignLeft);
    }
    layout->addLayout(form);

    layout->addWidget(choiceBox(QStringLiteral("印刷時の表示選択"), QStringLiteral("yearDisplay"), {&era_, &western_},
                                {"和暦表示", "西暦表示"}, this));
    layout->addWidget(choiceBox(QStringLiteral("消費税計算の選択"), QStringLiteral("taxMethod"),
                                {&taxGeneral_, &taxSimplified_, &taxNone_}, {"本則計算", "簡易計算", "しない"}, this));
    layout->addWidget(choiceBox(QStringLiteral("会計基準（決算書の様式）"), QStringLiteral("standard"),
                                {&standardByStart_, &standardH20_, &standardR6_},
                                {"会計期首による", "平成20年基準", "令和6年基準"}, this));

    auto* passwords = new QGridLayout;
    passwords->setHorizontalSpacing(12);
    passwords->setVerticalSpacing(8);
    userPassword_ = passwordField(QStringLiteral("userPassword"), 4, this);
    viewPassword_ = passwordField(QStringLiteral("viewPassword"), 5, this);
    clearUser_ = new QCheckBox(QStringLiteral("解除"), this);
    clearUser_->setObjectName(QStringLiteral("clearUserPassword"));
    clearView_ = new QCheckBox(QStringLiteral("解除"), this);
    clearView_->setObjectName(QStringLiteral("clearViewPassword"));
    const struct {
        const char* caption;
        QLineEdit* field;
        QCheckBox* clear;
        core::PasswordKind kind;
    } rows[] = {{"ユーザーパスワード（4桁の数値）", userPassword_, clearUser_, core::PasswordKind::User},
                {"見るだけパスワード（5桁の数値）", viewPassword_, clearView_, core::PasswordKind::ViewOnly}};
    int prow = 0;
    for (const auto& r : rows) {
        passwords->addWidget(new QLabel(QString::fromUtf8(r.caption), this), prow, 0);
        passwords->addWidget(r.field, prow, 1);
        passwords->addWidget(r.clear, prow, 2);
        // Only whether one is set can be shown: the passwords are kept as hashes.
        bool set = false;
        guarded(ctx_.messages, this, [&] { set = core::hasPassword(ctx_.store, r.kind); });
        auto* state = new QLabel(set ? QStringLiteral("（設定済）") : QStringLiteral("（未設定）"), this);
        state->setObjectName(
            QString::fromLatin1(r.kind == core::PasswordKind::User ? "userPasswordState" : "viewPasswordState"));
        passwords->addWidget(state, prow, 3);
        QLineEdit* field = r.field;
        connect(r.clear, &QCheckBox::toggled, field, [field](bool clear) {
            if (clear)
                field->clear();
            field->setEnabled(!clear);
        });
        ++prow;
    }
    passwords->setColumnStretch(4, 1);
    layout->addLayout(passwords);

    layout->addWidget(choiceBox(QStringLiteral("現預金入力ボタン"), QStringLiteral("cashEntry"),
                                {&cashShown_, &cashHidden_}, {"表示する", "表示しない"}, this));

    auto* buttons = new QHBoxLayout;
    permissionSpot_ = new HotSpot(this);
    permissionSpot_->setObjectName(QStringLiteral("permissionSpot"));
    buttons->addWidget(permissionSpot_);
    buttons->addStretch(1);
    ok_ = makeButton(QStringLiteral("ＯＫ"), QStringLiteral("ok"), this, 110);
    cancel_ = makeButton(QStringLiteral("キャンセル"), QStringLiteral("cancel"), this, 110);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, &FiscalHeaderWindow::onOk);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(permissionSpot_, &HotSpot::doubleClicked, this, &FiscalHeaderWindow::openPermissions);

    load();
    year_->setFocus();
    resize(640, 600);
}

void FiscalHeaderWindow::load() {
    masters::FiscalHeader h;
    guarded(ctx_.messages, this, [&] { h = masters::loadFiscalHeader(ctx_.store); });
    util::Date start = h.fiscalStart;
    if (!start.isValid())
        start = util::Date::fromYmd(ctx_.today().year(), 4, 1);
    year_->setValue(start.year());
    month_->setValue(start.month());
    day_->setValue(start.day());
    for (int i = 0; i < 5; ++i)
        seals_[static_cast<std::size_t>(i)]->setText(QString::fromStdString(h.seals[static_cast<std::size_t>(i)]));
    (h.yearDisplay == 0 ? era_ : western_)->setChecked(true);
    (h.taxMethod == 1 ? taxSimplified_ : h.taxMethod == 2 ? taxNone_ : taxGeneral_)->setChecked(true);
    (h.cashEntryHidden ? cashHidden_ : cashShown_)->setChecked(true);
    (h.standard == 1 ? standardH20_ : h.standard == 2 ? standardR6_ : standardByStart_)->setChecked(true);
}

void FiscalHeaderWindow::onOk() {
    masters::FiscalHeader h;
    h.fiscalStart = util::Date::fromYmd(year_->value(), month_->value(), day_->value());
    for (int i = 0; i < 5; ++i)
        h.seals[static_cast<std::size_t>(i)] = seals_[static_cast<std::size_t>(i)]->text().toStdString();
    h.yearDisplay = era_->isChecked() ? 0 : 1;
    h.taxMethod = taxSimplified_->isChecked() ? 1 : taxNone_->isChecked() ? 2 : 0;
    h.cashEntryHidden = cashHidden_->isChecked();
    h.standard = standardH20_->isChecked() ? 1 : standardR6_->isChecked() ? 2 : 0;
    // Empty keeps the stored password, "解除" clears it.
    auto typed = [](QLineEdit* field, QCheckBox* clear) -> std::optional<std::string> {
        if (clear->isChecked())
            return std::string();
        if (field->text().isEmpty())
            return std::nullopt;
        return field->text().toStdString();
    };
    h.userPassword = typed(userPassword_, clearUser_);
    h.viewOnlyPassword = typed(viewPassword_, clearView_);

    if (auto refusal = masters::checkFiscalHeader(h)) {
        const QString text = QString::fromStdString(*refusal);
        ctx_.messages.warning(this, text);
        QWidget* cause = day_;
        if (text == QString::fromUtf8(masters::kMsgUserPasswordDigits))
            cause = userPassword_;
        else if (text == QString::fromUtf8(masters::kMsgViewPasswordDigits))
            cause = viewPassword_;
        cause->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(cause))
            line->selectAll();
        if (auto* spin = qobject_cast<QSpinBox*>(cause))
            spin->selectAll();
        return;
    }
    if (guarded(ctx_.messages, this, [&] { masters::saveFiscalHeader(ctx_.store, ctx_.session, h); }))
        accept();
}

void FiscalHeaderWindow::openPermissions() {
    PermissionWindow window(ctx_, this);
    window.exec();
}

} // namespace koeki::app
