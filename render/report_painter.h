#pragma once
// Lays a report out on its paper (A4 unless the report asks for A5 or B5): the same routine paints the preview, the printer and the PDF.
// Every page carries the heading block (approval stamps, title, period, corporation and unit),
// the column captions and a page number; rows flow onto as many pages as they need.
#include "reports/document.h"
#include "reports/report.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace koeki::render {

// The page a report is laid out for when no device decides: the report's paper and orientation
// with 15 mm margins (label sheets: the whole A4 sheet).
QPageLayout pageLayoutFor(const reports::Report& report);

// A report laid out on pages once and painted a page at a time (the preview paints only the pages
// that come into sight). The report must outlive it.
class PagedReport {
public:
    explicit PagedReport(const reports::Report& report); // on pageLayoutFor(report)
    PagedReport(const reports::Report& report, const QPageLayout& layout);
    ~PagedReport();
    PagedReport(const PagedReport&) = delete;
    PagedReport& operator=(const PagedReport&) = delete;

    const QPageLayout& pageLayout() const;
    int pageCount() const;
    // The rows page `index` carries, as indices into the report's rows (none on a page of closing
    // text or a page left blank).
    std::vector<std::size_t> pageRows(int index) const;
    // Paints page `index` (from 0); the painter's origin is the top left corner of the layout's
    // paint rect, in the pixels of the painter's device.
    void paintPage(QPainter& painter, int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Sets the device to the report's paper and orientation with 15 mm margins, paints every page and
// returns the number of pages (label sheets: A4 without margins). An active device (a painter
// already open on it) is refused with 0. progress(pages painted, pages in all) returning false stops
// the painting (then -1 is returned; a printer's job is aborted).
using Progress = std::function<bool(int, int)>;
int paintReport(const reports::Report& report, QPagedPaintDevice& device, const Progress& progress = {});

// Writes the report as a PDF (1200 dpi, the job title as document title). Throws
// std::runtime_error with a technical text when the file cannot be written.
// Throws Cancelled when progress stopped it (the partial file is removed).
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("cancelled") {}
};
void writePdf(const reports::Report& report, const QString& path, const Progress& progress = {});

// A document: every part on its own paper, one after another, the page numbers running on and the
// table of contents filled in (reports::Document). Returns the pages painted as paintReport does.
int paintDocument(const reports::Document& document, QPagedPaintDevice& device, const Progress& progress = {});
void writePdf(const reports::Document& document, const QString& path, const Progress& progress = {});
// The page number each part starts on (the cover, when there is one, takes no number), and the
// contents as painted.
std::vector<int> documentFirstPages(const reports::Document& document);
reports::Report documentContents(const reports::Document& document);

} // namespace koeki::render
