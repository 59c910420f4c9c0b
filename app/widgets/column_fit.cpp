/*
 * Fits table columns to their content. Each column's width is the larger of its header hint and
 * the widths of a few candidate rows. refit measures these widths into needed_ and then calls
 * spread. spread adds any leftover viewport width to the named columns. The constructor hooks up
 * refit for model resets, but only if the view already has a model; a viewport resize only
 * re-spreads the cached widths. textCells and WidestRowsCollector pick the candidate rows cheaply,
 * without measuring pixels.
 */
#include "widgets/column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace koeki::app {

ColumnFit::ColumnFit(QTableView* view, WidestRows widestRows, std::vector<int> spareTo)
    : QObject(view), view_(view), widestRows_(std::move(widestRows)), spareTo_(std::move(spareTo)) {
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->viewport()->installEventFilter(this);
    if (auto* model = view_->model())
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::refit);
    refit();
}

int ColumnFit::neededWidth(int column) const {
    auto* model = view_->model();
    int width = view_->horizontalHeader()->sectionSizeHint(column);
    if (!model)
        return width;
    const int grid = view_->showGrid() ? 1 : 0;
    // Rows outside the model's current range are skipped, so stale candidates after a reset do no
    // harm.
    for (int row : widestRows_ ? widestRows_(column) : std::vector<int>{})
        if (row >= 0 && row < model->rowCount())
            width = std::max(width, view_->sizeHintForIndex(model->index(row, column)).width() + grid);
    return width;
}

void ColumnFit::refit() {
    auto* model = view_->model();
    const int columns = model ? model->columnCount() : 0;
    needed_.assign(static_cast<std::size_t>(columns), 0);
    for (int c = 0; c < columns; ++c)
        needed_[static_cast<std::size_t>(c)] = neededWidth(c);
    spread();
}

void ColumnFit::spread() {
    const int columns = static_cast<int>(needed_.size());
    std::vector<int> widths = needed_;
    const int used = std::accumulate(widths.begin(), widths.end(), 0);
    // For example, a 500-pixel viewport with 430 pixels needed across two visible takers gives
    // each one 35 more pixels. If spare is zero or less, the widths stay at needed and the view
    // scrolls instead.
    int spare = view_->viewport()->width() - used;
    std::vector<int> takers;
    for (int c : spareTo_)
        if (c >= 0 && c < columns && !view_->isColumnHidden(c))
            takers.push_back(c);
    if (spare > 0 && !takers.empty()) {
        const int each = spare / static_cast<int>(takers.size());
        for (int c : takers)
            widths[static_cast<std::size_t>(c)] += each;
        // The remainder of the division goes to the last taker: 70 spare over three takers gives
        // 23, 23 and 24.
        widths[static_cast<std::size_t>(takers.back())] += spare - each * static_cast<int>(takers.size());
    }
    // Only changed widths are set, to avoid needless header relayouts.
    for (int c = 0; c < columns; ++c)
        if (view_->columnWidth(c) != widths[static_cast<std::size_t>(c)])
            view_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        spread();
    return QObject::eventFilter(watched, event);
}

int textCells(std::string_view utf8) {
    int cells = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            ++cells;
            ++i;
        } else if (b < 0xE0) {
            // Two-byte UTF-8 sequences are counted as full-width, so the result is an estimate.
            cells += 2;
            i += 2;
        } else if (b < 0xF0) {
            // Half-width katakana (U+FF61–U+FF9F: EF BD A1 … EF BE 9F) take one cell.
            bool half = b == 0xEF && i + 2 < utf8.size() &&
                        ((static_cast<unsigned char>(utf8[i + 1]) == 0xBD &&
                          static_cast<unsigned char>(utf8[i + 2]) >= 0xA1) ||
                         static_cast<unsigned char>(utf8[i + 1]) == 0xBE);
            cells += half ? 1 : 2;
            // A truncated sequence at the end pushes i past the size, which ends the loop.
            i += 3;
        } else {
            cells += 2;
            i += 4;
        }
    }
    return cells;
}

void WidestRowsCollector::offer(int row, int cells) {
    // With slack 2 and a best of 10, an offer of 8 is kept and an offer of 7 is dropped.
    if (cells + slack_ < best_)
        return;
    if (cells > best_) {
        // A new best drops the kept rows that now fall outside the slack; a best of 13 removes
        // every row under 11.
        best_ = cells;
        std::erase_if(kept_, [this](const auto& k) { return k.second + slack_ < best_; });
    }
    if (kept_.size() < cap_)
        kept_.emplace_back(row, cells);
    else if (cells == best_) {
        // Full: a row of the new best replaces one of the smallest kept.
        auto smallest = std::min_element(kept_.begin(), kept_.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
        // Once the list is full, only a row equal to the best can enter, and only by replacing a
        // smaller one.
        if (smallest->second < cells)
            *smallest = {row, cells};
    }
}

std::vector<int> WidestRowsCollector::rows() const {
    std::vector<int> out;
    for (const auto& k : kept_)
        out.push_back(k.first);
    return out;
}

} // namespace koeki::app
