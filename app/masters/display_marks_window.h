#pragma once
// Tkamoku_View, "科目表示選択": which accounts each unit's voucher entry lists when the account picker
// shows only the marked accounts (kamoku B00 … B20), and whether it does ("伝票入力時").
#include "core/app_context.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace koeki::app {

class EntryGrid;
class FrozenColumns;

class DisplayMarksWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { ColCode = 0, ColName, ColLevel, ColSide, ColNature, ColFirstMark }; // B00 … B20 follow

    // The CSV file of "CSV出力" (save) or "CSV入力" (open); empty when the user cancelled.
    using CsvChooser = std::function<QString(QWidget* parent, bool save, const QString& suggested)>;

    explicit DisplayMarksWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~DisplayMarksWindow() override;

    EntryGrid* grid() const { return grid_; }
    QLineEdit* unitNameField() const { return unitName_; }
    QPushButton* bulkAllButton() const { return bulkAll_; }
    QPushButton* bulkColumnButton() const { return bulkColumn_; }
    QRadioButton* setButton() const { return set_; }
    QRadioButton* clearButton() const { return clear_; }
    QRadioButton* entryOffButton() const { return entryOff_; }
    QRadioButton* entryOnButton() const { return entryOn_; }
    QPushButton* csvExportButton() const { return csvExport_; }
    QPushButton* csvImportButton() const { return csvImport_; }
    QPushButton* closeButton() const { return close_; }
    void setCsvChooser(CsvChooser chooser) { chooseCsv_ = std::move(chooser); }

    void done(int result) override; // stores "伝票入力時"

private:
    class Model;
    void reload(int row, int column);
    void onCurrentChanged(const QModelIndex& current);
    void onDoubleClick(const QModelIndex& index);
    void onBulkAll();
    void onBulkColumn();
    void onCsvExport();
    void onCsvImport();
    QString csvFile(bool save);

    AppContext& ctx_;
    Model* model_;
    EntryGrid* grid_;
    FrozenColumns* frozen_ = nullptr;
    QLineEdit* unitName_;
    QPushButton* bulkAll_;
    QPushButton* bulkColumn_;
    QButtonGroup* mode_;
    QRadioButton* set_;
    QRadioButton* clear_;
    QButtonGroup* entryChoice_;
    QRadioButton* entryOff_;
    QRadioButton* entryOn_;
    QPushButton* csvExport_;
    QPushButton* csvImport_;
    QPushButton* close_;
    CsvChooser chooseCsv_;
    int columnsInUse_ = 1;
};

} // namespace koeki::app
