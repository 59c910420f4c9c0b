#pragma once
// Grid columns as wide as their header and their widest cell, so that nothing is cut; the room the
// window has beyond that goes to the columns named to take it (the descriptions). Kept up to date
// whenever the model is reset and whenever the grid is resized.
#include <QObject>

#include <functional>
#include <string_view>
#include <vector>

class QTableView;

namespace koeki::app {

class ColumnFit : public QObject {
public:
    // The rows whose cell in a column may be the widest: measuring every row of a busy ledger would
    // be slow, so the model names a few candidates and the grid's delegate measures those.
    using WidestRows = std::function<std::vector<int>(int column)>;

    ColumnFit(QTableView* view, WidestRows widestRows, std::vector<int> spareTo);

    void refit();
    // The width that shows the header and every candidate cell of the column whole.
    int neededWidth(int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void spread();

    QTableView* view_;
    WidestRows widestRows_;
    std::vector<int> spareTo_, needed_;
};

// An estimate of a text's width in half-width character cells (a full-width character takes two),
// cheap enough to run over every row of a listing to find the candidates.
int textCells(std::string_view utf8);

// Keeps the rows whose estimate is within a little of the largest: (row, cells) pairs are offered
// one by one, the survivors come out of rows().
class WidestRowsCollector {
public:
    explicit WidestRowsCollector(int slack = 2, std::size_t cap = 40) : slack_(slack), cap_(cap) {}
    void offer(int row, int cells);
    std::vector<int> rows() const;

private:
    int slack_;
    std::size_t cap_;
    int best_ = 0;
    std::vector<std::pair<int, int>> kept_;
};

} // namespace koeki::app
