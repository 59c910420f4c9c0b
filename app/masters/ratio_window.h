#pragma once
// Tanbunsette, "部門及び按分の設定": the apportionment percentages of the activity-statement accounts,
// one column per unit, with the total column A00 that must come to 0 or 100 on posting accounts.
#include "core/app_context.h"
#include "widgets/grid_export.h"

#include <QDialog>

class QPushButton;
class QTableView;

namespace koeki::app {

class EntryGrid;

// Keeps the first `count` columns of a grid in place while the others scroll: a second view over
// the same model and selection is laid over the grid's left edge. The grid keeps the keyboard.
class FrozenColumns : public QObject {
public:
    FrozenColumns(QTableView* grid, int count);
    QTableView* overlay() const { return overlay_; }
    // Call after changing the widths of the frozen columns.
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int frozenWidth() const;
    void hideScrollingColumns();
    void keepVisible(const QModelIndex& current);
    void snapToColumn();

    QTableView* grid_;
    QTableView* overlay_;
    int count_;
    bool snapping_ = false;
    int cover_ = 0; // pixels of a half column the frozen part covers at the end of the scroll range
};

class RatioWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { ColCode = 0, ColName = 1, ColTotal = 2, ColFirstUnit = 3 }; // A01 … A20 follow

    explicit RatioWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~RatioWindow() override;

    EntryGrid* grid() const { return grid_; }
    QPushButton* calculateButton() const { return calculate_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* closeButton() const { return close_; }
    // Tests replace the file dialog of "エクセル出力".
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // "計　算": true when every posting account comes to 0 or 100; else that row is current and
    // the user has been told.
    bool calculate();
    void done(int result) override; // the same check; the window stays open when it fails

private:
    class Model;
    void onEnter(const QModelIndex& index, bool* handled);
    void onExport();
    void moveToRow(int row, int column);

    AppContext& ctx_;
    Model* model_;
    EntryGrid* grid_;
    FrozenColumns* frozen_;
    QPushButton* calculate_;
    QPushButton* export_;
    QPushButton* close_;
    FileChooser chooseFile_;
};

} // namespace koeki::app
