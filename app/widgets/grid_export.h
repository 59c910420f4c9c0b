#pragma once
// "エクセル" / "エクセル出力": the visible columns and rows of a grid as a real .xlsx file (the user
// chooses the name) and as tab-separated text on the clipboard.
#include "widgets/message_sink.h"

#include <QString>
#include <functional>

class QTableView;
class QWidget;

namespace koeki::render {
struct TableExport;
}

namespace koeki::app {

// The grid as the spreadsheet writer takes it: headers, and cells that hold numbers written as
// numbers (amounts with their separators removed).
render::TableExport tableFromView(const QTableView& view, const QString& sheetName);

// Asks for a file name (or takes it from `chooseFile`, which tests replace), writes the workbook,
// puts the grid on the clipboard and reports the result. Returns the file written, or empty.
using FileChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
QString exportGrid(QWidget* parent, const QTableView& view, const QString& sheetName, MessageSink& messages,
                   const FileChooser& chooseFile = {});

} // namespace koeki::app
