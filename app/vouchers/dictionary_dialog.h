#pragma once
// The description dictionary ("摘要名の学習箱") of one (debit, credit) pair: the descriptions used
// with the pair, most recent first, edited in place (30 bytes at most). Enter on a line takes its
// description and moves it to the top; a search field narrows the list to a part of the text.
#include "core/app_context.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace koeki::vouchers {
struct DictionaryEntry;
}

namespace koeki::app {

// The editor of a description: a byte-limited line edit whose Enter takes the typed text at once.
class DescriptionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void entered(const QString& text);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
};

class DictionaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit DictionaryDialog(AppContext& ctx, QWidget* parent = nullptr);

    // Opens on the pair's descriptions (of the unit only, with the scope "部門別に学習する");
    // the chosen description (already learnt), or nullopt after Esc or Cancel.
    std::optional<std::string> choose(const std::string& debitCode, const std::string& creditCode,
                                      const std::string& unitText);

    QLineEdit* searchField() const { return search_; }
    QTableWidget* list() const { return list_; }
    QPushButton* insertButton() const { return insert_; }
    QPushButton* deleteButton() const { return delete_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list: the entries and, unless it shows a search result, a blank line for a new one.
    void fill(const std::vector<vouchers::DictionaryEntry>& entries, bool withBlank, int current);
    void showAll(int current = 0);
    void runSearch();
    void use(int row, const QString& text);
    void storeEdit(int row, const QString& text);
    void insertEntry();
    void deleteEntry();

    AppContext& ctx_;
    std::string debit_, credit_, unit_;
    int scope_ = 0;
    bool searching_ = false;
    bool filling_ = false;
    std::vector<std::optional<int>> ranks_; // per line; nullopt: not stored yet
    std::optional<std::string> result_;
    QLineEdit* search_;
    QTableWidget* list_;
    QPushButton* insert_;
    QPushButton* delete_;
};

} // namespace koeki::app
