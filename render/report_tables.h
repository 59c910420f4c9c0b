#pragma once
// A printed report as a spreadsheet and as CSV: the same heading, columns and rows as on paper,
// with the figures behind amounts and rates as numbers.
#include "reports/document.h"
#include "reports/report.h"

#include <string>

namespace koeki::render {

// Heading lines on top (title, period, corporation, unit), then the column captions (frozen and
// repeated on printed pages), then one row per printed row; blank spacing rows are left out.
// Amounts are numbers shown as #,##0;"△"#,##0, rates are numbers shown as printed.
// Throws std::runtime_error with a technical text when the file cannot be written.
void writeReportXlsx(const reports::Report& report, const std::string& path);

// UTF-8 CSV: a line of column captions (line breaks inside a caption removed), then one line per
// printed row (blank rows left out). Amounts are plain integers, rates plain decimals, other
// cells quoted text with doubled quotes; an empty cell is an empty field. Lines end with CR LF.
// Text beginning with = + - @ (or tab, CR) gets a leading apostrophe, so a spreadsheet shows it as text.
std::string reportCsv(const reports::Report& report);

// A document: one sheet per part (the cover left out), and the parts' CSV one after another, each
// with its caption line, a blank line between them.
void writeDocumentXlsx(const reports::Document& document, const std::string& path);
std::string documentCsv(const reports::Document& document);

// The same text in CP932, for other programs. A character CP932 cannot hold throws Refusal with
// a message naming the line, the column and the character.
std::string reportCsvCp932(const reports::Report& report);

} // namespace koeki::render
