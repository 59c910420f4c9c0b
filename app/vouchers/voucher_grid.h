#pragma once
// The twenty row panels of "仕訳入力" with their column headings and the two totals. Each panel
// holds two lines: the codes, names, amounts, tax classes and description 1 above, the
// sub-accounts and description 2 below. Every field is a line edit of its own, so the entry
// window can route Enter and the arrows field by field; this class only builds and shows.
#include <QWidget>

#ifndef Q_MOC_RUN
#include "vouchers/entry.h"
#endif

#include <array>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;
class QFrame;
class QGridLayout;

namespace koeki::app {

enum class EntryField {
    DebitCode,
    DebitName,
    DebitSub,
    DebitSubName,
    DebitAmount,
    DebitClass,
    DebitClassName,
    CreditCode,
    CreditName,
    CreditSub,
    CreditSubName,
    CreditAmount,
    CreditClass,
    CreditClassName,
    Description1,
    Description2,
};
inline constexpr int kEntryFieldCount = 16;

// Which side a field belongs to (descriptions count as neither).
bool isDebitField(EntryField f);
bool isCreditField(EntryField f);
bool isNameField(EntryField f); // read-only names and class names

struct FieldAt {
    int row;
    EntryField field;
};

class VoucherGrid : public QWidget {
    Q_OBJECT
public:
    explicit VoucherGrid(QWidget* parent = nullptr);

    QLineEdit* field(int row, EntryField f) const;
    std::optional<FieldAt> locate(const QObject* widget) const;
    QScrollArea* scrollArea() const { return scroll_; }
    QLabel* debitTotal() const { return debitTotal_; }
    QLabel* creditTotal() const { return creditTotal_; }
    QLabel* totalsDifference() const { return difference_; }

    // Shows one buffer row; the amount field being typed into (`typing`) shows its digits without
    // separators.
    void showRow(int row, const vouchers::EntryRow& r, const QWidget* typing = nullptr);
    void showTotals(util::Money debit, util::Money credit);
    // The current row is marked and scrolled into sight.
    void setCurrentRow(int row);
    int currentRow() const { return current_; }
    void ensureVisible(QWidget* field);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* buildHeadings();
    QFrame* buildTotals();
    QFrame* buildPanel(int row);
    void shade(int row);
    void applyColumns(QGridLayout* grid) const;
    int columnWidth(int column) const;
    QFrame* band(const char* name, int lines);
    QLabel* bandLabel(QFrame* frame, const QString& text, int line, int first, int last, Qt::Alignment alignment,
                      bool bold);
    void placeBands();

    // A label of the headings or totals, placed over the panels' columns first … last.
    struct BandLabel {
        QLabel* label;
        int line, first, last;
    };
    std::vector<BandLabel> bandLabels_;

    struct Metrics {
        int rowNo, code, name, amount, cls, clsName, description, spacing;
    } m_{};

    std::array<std::array<QLineEdit*, kEntryFieldCount>, vouchers::kEntryRows> fields_{};
    std::array<QFrame*, vouchers::kEntryRows> panels_{};
    std::array<QLabel*, vouchers::kEntryRows> rowNumbers_{};
    QScrollArea* scroll_ = nullptr;
    QLabel* debitTotal_ = nullptr;
    QLabel* creditTotal_ = nullptr;
    QLabel* difference_ = nullptr; // "貸借差額" while the totals differ
    int current_ = 0;
};

} // namespace koeki::app
