#pragma once
// The learning boxes of voucher entry: "借方科目の自動学習テーブル" (the debit accounts used most
// recently) and "貸方科目の自動学習テーブル" (the credit accounts used with one debit account).
// Digits typed in the list collect a code for the account picker; Enter takes the line (or the
// picked account), Esc and Cancel take nothing.
#include "core/app_context.h"

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTableWidget;

namespace koeki::app {

class AccountPicker;

struct LearntChoice {
    std::string code;
    std::string name;
};

class LearningBox : public QDialog {
    Q_OBJECT
public:
    enum class Side { Debit, Credit };

    // The picker is the entry window's own, so its position and jump text carry over.
    LearningBox(AppContext& ctx, AccountPicker& picker, Side side, QWidget* parent = nullptr);

    // Opens the box (the credit box on the credit accounts learnt with `debitCode`); nullopt when
    // it was closed without a choice.
    std::optional<LearntChoice> choose(const std::string& debitCode = {});

    QTableWidget* list() const { return list_; }
    QString searchText() const { return search_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload(int current);
    void forgetCurrent();
    void pickFrom(const QString& startCode);
    void takeCurrent();
    void setSearch(const QString& text);

    AppContext& ctx_;
    AccountPicker& picker_;
    Side side_;
    std::string debitCode_;
    std::vector<int> ranks_;
    QString search_;
    std::optional<LearntChoice> chosen_;
    QTableWidget* list_;
    QLabel* searchLabel_;
};

} // namespace koeki::app
