#pragma once
// TCSV_Out, "ＣＳＶ入力・出力": a range of vouchers to a CSV file, and vouchers read back from one.
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace koeki::app {

class VoucherCsvWindow : public QDialog {
    Q_OBJECT
public:
    VoucherCsvWindow(AppContext& ctx, QWidget* parent = nullptr);

    // The file to write (save) or read; empty when the user cancelled. Tests put their own here.
    using FileChooser = std::function<QString(QWidget* parent, bool save)>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    std::function<void()> offerBackup;
    bool imported() const { return imported_; }

    QLineEdit* firstField() const { return first_; }
    QLineEdit* lastField() const { return last_; }
    QRadioButton* syncButton() const { return sync_; }
    QRadioButton* appendButton() const { return append_; }

public slots:
    void exportRange();
    void importFile();

protected:
    void done(int result) override;

private:
    AppContext& ctx_;
    FileChooser chooseFile_;
    bool imported_ = false;
    QLineEdit *first_, *last_;
    QRadioButton *sync_, *append_;
};

} // namespace koeki::app
