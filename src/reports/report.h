#pragma once
// The neutral report model: what every book, statement, budget, tax and year-end report prints,
// independent of how it is painted (preview, printer, PDF) or written (spreadsheet, CSV). Builders
// in the domain fill it; render/ lays it out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace koeki::reports {

enum class Align { Left, Center, Right };
enum class Orientation { Portrait, Landscape };
enum class Paper { A4, A5, B5 }; // B5: the Japanese size (182 × 257 mm)

struct Column {
    std::string caption; // may hold "\n" for a two-line heading
    double width = 20;   // relative width; the painter scales the columns to the page
    Align align = Align::Left;
    bool amount = false; // an amount column: figures, right-aligned, separators
    double font = 0;     // points; 0: the report's name or amount font
};

// A line break ("\n") in a cell's text separates lines the painter stacks in the row when the row is
// tall enough for them at the cell's size, and otherwise prints on one line with a full-width blank
// between them (two descriptions of a voucher line).
struct Cell {
    std::string text;                  // as printed ("1,234", "△1,234", "12%", a name)
    // Initialised here so that a cell written as {text} leaves them empty without a warning.
    std::optional<std::int64_t> value{}; // the figure behind an amount, for spreadsheets and CSV
    std::optional<double> rate{};        // the figure behind a rate
    int indent = 0;                    // leading full-width blanks already in `text`, for the layout
};

struct Row {
    std::string code; // the account or fund-line code the row stands for; empty for headings and totals
    std::vector<Cell> cells;
    bool bold = false;
    bool shaded = false; // light grey (217, 217, 217)
    bool ruleAbove = false;
    bool ruleBelow = false;
    bool pageBreakBefore = false;
    bool blank = false; // an empty spacing line
    // A section heading: never the last row of a page; it goes to the next page with the row after it.
    bool heading = false;
    // A total that closes the rows above it: never the first row of a page; the row before it comes
    // along to the next page (and, when that one is such a total too, the one before it).
    bool keepWithPrevious = false;
    // Non-empty: the row starts a group (one account of a ledger). The group's pages carry its title
    // and note in the heading and are numbered "n / total" within the group.
    std::string groupTitle;
    std::string groupNote;
};

// Label sheets (index tabs) instead of a table: the first cell of every row goes on a label of its
// own, the labels filling each sheet row by row; no heading, captions or page numbers. Positions in
// millimetres from the paper's top left corner (A4 portrait).
struct LabelSheet {
    double left = 10, top = 11;            // the first label's top left corner
    int across = 6, down = 7;
    double pitchX = 33, pitchY = 40;       // from one label's edge to the next one's
    double labelWidth = 27;
    double textWidth = 24;                 // centred on the label
    std::vector<double> textTops{6.5, 20}; // the text is printed once at each, below the label's top
    double textHeight = 5;
    double fontPt = 10;
};

// The heading block every report of the program carries.
struct Heading {
    std::string title;
    std::string periodFrom; // "2016年 4月 1日から"
    std::string periodTo;   // "2017年 3月31日まで"
    std::string corporationLabel = "法人名";
    std::string corporation;
    std::string unitLabel = "部門区分";
    std::string unitName;
    std::array<std::string, 5> seals; // captions of the approval-stamp boxes; empty: no box
    std::string amountUnit;           // "（単位　　円）" at the right above the columns; empty: none
};

struct Report {
    std::string jobTitle; // the print job's name
    Orientation orientation = Orientation::Portrait;
    Paper paper = Paper::A4;
    Heading heading;
    std::vector<Column> columns;
    std::vector<Row> rows;
    double rowHeight = 16; // points
    double nameFont = 8;   // points, the name column
    double amountFont = 9; // points, the amount columns
    bool pageNumbers = true;
    int firstPageNumber = 1; // the number printed on the first page
    // Free text printed after the last row (statement footnotes): line breaks kept, long lines
    // wrapped; pages that carry only this text have no heading block and no column captions.
    std::string closingText;
    // Wide reports: the first fixedColumns columns (the names) on every page, the others in groups
    // of columnsPerPage, each group on pages of its own. 0: every column on one page.
    int fixedColumns = 0;
    int columnsPerPage = 0;
    bool duplexGroups = false; // every group starts on an odd page (the front of a sheet)
    std::string emptyMessage = "印刷する行がありません。";
    std::optional<LabelSheet> labels; // set: printed on label sheets, not as a table
};

} // namespace koeki::reports
