#pragma once
// The two print dialogs of voucher entry: TInput3PForm prints voucher forms ("伝票印刷", and
// "単票印刷" for the voucher on screen), Tinput3PForm2 the journal with daily totals ("日記帳印刷").
// The reports are built by the domain and shown in the report view.
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "reports/report.h"
#include "vouchers/journal.h"
#endif

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace koeki::app {

class DateField;

class PrintDialogBase : public QDialog {
    Q_OBJECT
public:
    // Where the built report goes; by default the report view.
    std::function<void(const reports::Report&)> showReport;
    QComboBox* unitList() const { return units_; }
    DateField* fromDate() const { return from_; }
    DateField* toDate() const { return to_; }

protected:
    PrintDialogBase(AppContext& ctx, QWidget* parent);
    QWidget* buildCommon(); // "会計部門の選択", "自", "至"
    // Refuses a subtotal unit and restores the previous choice; unit 0 asks which units to print
    // ("合計に含む部門の選択").
    bool unitChosen(int unit);
    vouchers::PrintUnits printUnits() const;
    void present(const reports::Report& report);

    AppContext& ctx_;
    QComboBox* units_ = nullptr;
    DateField* from_ = nullptr;
    DateField* to_ = nullptr;
    int unit_ = 1;
};

class VoucherPrintDialog : public PrintDialogBase {
    Q_OBJECT
public:
    // number > 0: "単票印刷" of that voucher (伝票番号順, both numbers that voucher).
    VoucherPrintDialog(AppContext& ctx, int number = 0, QWidget* parent = nullptr);
    void run(); // "実　　行"
    QComboBox* layoutList() const { return layout_; }
    QLineEdit* fromNumber() const { return fromNumber_; }
    QLineEdit* toNumber() const { return toNumber_; }
    QLineEdit* fontSize() const { return fontSize_; }
    QRadioButton* receiptButton() const { return receipt_; }
    QRadioButton* byNumberButton() const { return byNumber_; }
    QRadioButton* kindsButton() const { return kinds_; }

    void done(int result) override; // keeps the choices for the next print

private:
    vouchers::VoucherPrintSettings settings() const;
    QComboBox* layout_;
    QRadioButton* byDate_;
    QRadioButton* byNumber_;
    QLineEdit* fromNumber_;
    QLineEdit* toNumber_;
    QRadioButton* kinds_;
    QRadioButton* unitNames_;
    QRadioButton* receipt_;
    QLineEdit* fontSize_;
};

class JournalPrintDialog : public PrintDialogBase {
    Q_OBJECT
public:
    JournalPrintDialog(AppContext& ctx, QWidget* parent = nullptr);
    void run(); // "実　　行"
    QRadioButton* dailyButton() const { return daily_; }
    void done(int result) override; // keeps the page-break choice

private:
    QRadioButton* daily_;
};

} // namespace koeki::app
