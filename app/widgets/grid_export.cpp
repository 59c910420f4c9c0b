/*
 * Builds a render::TableExport from a view's visible columns and rows, with right-aligned amount
 * texts turned into numbers and boldness taken from the model's font. exportGrid asks for a file
 * name and writes the table as .xlsx through store::writeOutputFile. It then copies the same table
 * to the clipboard as TSV and reports the outcome through the MessageSink.
 */
#include "widgets/grid_export.h"

#include "render/xlsx_table.h"
#include "store/output_file.h"
#include "util/errors.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <QRegularExpression>

namespace koeki::app {

render::TableExport tableFromView(const QTableView& view, const QString& sheetName) {
    render::TableExport t;
    t.sheet = sheetName.toStdString();
    const QAbstractItemModel* m = view.model();
    if (!m)
        return t;
    // Column indexes are collected once, so the headers and every row use the same visible columns
    // in the same order.
    QList<int> columns;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!view.isColumnHidden(c))
            columns << c;
    for (int c : columns)
        t.headers.push_back(m->headerData(c, Qt::Horizontal).toString().toStdString());
    // An optional minus or △ sign, a digit, then digits and commas: 1,234 and △500 match, while
    // 1.5 and ¥100 do not.
    static const QRegularExpression amount(QStringLiteral("^[-△]?[0-9][0-9,]*$"));
    for (int r = 0; r < m->rowCount(); ++r) {
        if (view.isRowHidden(r))
            continue;
        std::vector<render::TableCell> row;
        for (int c : columns) {
            QModelIndex ix = m->index(r, c);
            QVariant v = m->data(ix, Qt::DisplayRole);
            render::TableCell cell;
            QString text = v.toString();
            bool rightAligned = (m->data(ix, Qt::TextAlignmentRole).toInt() & Qt::AlignRight) != 0;
            // Amounts (right-aligned numbers) become numbers; codes keep their leading zeros as text.
            if (rightAligned && amount.match(text).hasMatch()) {
                QString digits = text;
                digits.remove(',');
                // Either sign marks the amount negative before both signs are stripped, so △1,200
                // gives the cell number -1200.
                bool negative = digits.startsWith(QStringLiteral("△")) || digits.startsWith('-');
                digits.remove(QStringLiteral("△")).remove('-');
                bool ok = false;
                qlonglong n = digits.toLongLong(&ok);
                // Digits that overflow qlonglong leave ok false, and the cell falls back to text.
                if (ok)
                    cell.number = negative ? -n : n;
            }
            if (!cell.number)
                cell.text = text.toStdString();
            QFont f = m->data(ix, Qt::FontRole).value<QFont>();
            cell.bold = f.bold();
            row.push_back(cell);
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

QString exportGrid(QWidget* parent, const QTableView& view, const QString& sheetName, MessageSink& messages,
                   const FileChooser& chooseFile) {
    QString suggested = QDir::home().filePath(sheetName + QStringLiteral(".xlsx"));
    QString file = chooseFile ? chooseFile(parent, suggested)
                              : QFileDialog::getSaveFileName(parent, QStringLiteral("エクセル出力"), suggested,
                                                             QStringLiteral("Excel ブック (*.xlsx)"));
    if (file.isEmpty())
        return {};
    // The extension is appended when the chosen name lacks it in any letter case.
    if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    auto table = tableFromView(view, sheetName);
    try {
        store::writeOutputFile(file.toStdString(),
                               [&](const std::string& temp) { render::writeXlsx(table, temp); });
    } catch (const Refusal& r) {
        messages.warning(parent, QString::fromStdString(r.what()));
        return {};
    } catch (const std::exception&) {
        messages.warning(parent, QStringLiteral("エクセルファイルを保存できませんでした。\n") + file);
        return {};
    }
    if (auto* clip = QApplication::clipboard())
        clip->setText(QString::fromStdString(render::toTsv(table)));
    messages.information(parent, QStringLiteral("エクセルファイルに出力しました。\n") + file);
    return file;
}

} // namespace koeki::app
