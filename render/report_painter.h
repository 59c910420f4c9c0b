#pragma once
// Lays a report out on A4 pages: the same routine paints the preview, the printer and the PDF.
// Every page carries the heading block (approval stamps, title, period, corporation and unit),
// the column captions and a page number; rows flow onto as many pages as they need.
#include "reports/report.h"

#include <QString>

class QPagedPaintDevice;

namespace koeki::render {

// Sets the device to A4 in the report's orientation with 15 mm margins, paints every page and
// returns the number of pages. An active device (a painter already open on it) is refused with 0.
int paintReport(const reports::Report& report, QPagedPaintDevice& device);

// Writes the report as a PDF (1200 dpi, the job title as document title). Throws
// std::runtime_error with a technical text when the file cannot be written.
void writePdf(const reports::Report& report, const QString& path);

} // namespace koeki::render
