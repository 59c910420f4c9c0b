#pragma once
// Voucher templates: "雛型登録" keeps the lines of the voucher on screen under a name, "雛型読出"
// lists the templates with their line counts, previews the chosen one's lines and hands them to
// the entry window. Both modes can rename (F2) and delete (Delete) templates.
#include "core/app_context.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include "vouchers/entry.h"
#include "vouchers/voucher_templates.h"
#endif

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace koeki::app {

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Register, Read };

    TemplateDialog(AppContext& ctx, Mode mode, QWidget* parent = nullptr);

    // Register mode: the voucher whose lines are kept.
    void setVoucher(std::vector<vouchers::EntryRow> rows, int unit, bool adjusting, bool unsettled);
    // Read mode, after Accepted: the chosen template's lines.
    const std::vector<vouchers::EntryRow>& chosenRows() const { return chosen_; }

    QTableWidget* templateList() const { return list_; }
    QTableWidget* preview() const { return preview_; }
    QLineEdit* nameField() const { return name_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload(int current);
    void showPreview(const std::vector<vouchers::EntryRow>& rows);
    void previewCurrent();
    int currentId() const;
    void registerVoucher();
    void readTemplate();
    void renameCurrent();
    void deleteCurrent();
    void nameEdited(int row, const QString& text);

    AppContext& ctx_;
    Mode mode_;
    bool filling_ = false;
    std::vector<vouchers::VoucherTemplate> templates_;
    std::vector<vouchers::EntryRow> rows_; // register mode
    int unit_ = 0;
    bool adjusting_ = false, unsettled_ = false;
    std::vector<vouchers::EntryRow> chosen_;
    QLineEdit* name_ = nullptr;
    QTableWidget* list_;
    QTableWidget* preview_;
    QPushButton* ok_;
    QPushButton* rename_;
    QPushButton* delete_;
};

} // namespace koeki::app
