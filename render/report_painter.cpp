#include "render/report_painter.h"

#include "render/report_fonts.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QStringList>

#include <algorithm>
#include <deque>
#include <cmath>
#include <stdexcept>

namespace koeki::render {

using reports::Align;
using reports::Report;
using reports::Row;

namespace {

// Sizes in millimetres (mm) and points (pt); converted to device pixels only when painting.
constexpr double kMarginMm = 15;
constexpr double kPtMm = 25.4 / 72;

constexpr double kStampWidthMm = 13;    // the square where a stamp goes
constexpr double kStampCaptionMm = 4.5; // the small caption cell above it
constexpr double kStampCaptionPt = 6.5;
constexpr double kTitlePt = 14;
constexpr double kHeadingPt = 9.5; // period, corporation and unit lines
constexpr double kCaptionPt = 8.5; // column captions
constexpr double kPageNumberPt = 9;
constexpr double kFooterMm = 8; // reserved under the table for the page number
constexpr double kCellPadMm = 1.3;
constexpr double kGapMm = 2;

constexpr double kFrameMm = 0.3;
constexpr double kCaptionRuleMm = 0.2;
constexpr double kColumnRuleMm = 0.1;
constexpr double kRowRuleMm = 0.2;
constexpr double kStampRuleMm = 0.2;

// A text wider than its box is first condensed (as typesetters set 長体), down to this factor;
// then its size goes down to kMinFontPt; only then is it elided.
constexpr double kMinCondense = 0.6;
constexpr double kMinFontPt = 4.5;

const QColor kShade(217, 217, 217);
const QColor kCaptionTint(238, 238, 238);
const QChar kIdeographicSpace(0x3000);

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

double lineMm(double pt) {
    return pt * kPtMm * 1.35;
}

// Where the parts of one page go, in millimetres from the top left of the paint rect.
struct Layout {
    double width = 0, height = 0;
    std::vector<int> stamps; // heading seals with a caption, in order
    double stampLeft = 0;    // left edge of the stamp boxes (width when none)
    double titleTop = 0, periodTop = 0, partyTop = 0;
    bool corporationLine = false, unitLine = false;
    double captionTop = 0, captionHeight = 0, captionLines = 1;
    double bodyTop = 0, rowHeight = 0, bodyHeight = 0;
    std::vector<double> columnX; // column edges, one more than columns
};

Layout layOut(const Report& r, double widthMm, double heightMm) {
    Layout l;
    l.width = widthMm;
    l.height = heightMm;
    const auto& h = r.heading;
    for (int i = 0; i < static_cast<int>(h.seals.size()); ++i)
        if (!h.seals[i].empty())
            l.stamps.push_back(i);
    l.stampLeft = widthMm - static_cast<double>(l.stamps.size()) * kStampWidthMm;
    const double stampBottom = l.stamps.empty() ? 0 : kStampCaptionMm + kStampWidthMm;

    l.titleTop = 0;
    l.periodTop = l.titleTop + lineMm(kTitlePt);
    double y = l.periodTop;
    if (!h.periodFrom.empty())
        y += lineMm(kHeadingPt);
    if (!h.periodTo.empty())
        y += lineMm(kHeadingPt);
    l.partyTop = std::max(y, stampBottom) + 1;
    l.corporationLine = !h.corporation.empty();
    l.unitLine = !h.unitName.empty();
    // The unit of amounts sits at the right of the last party line, or on a line of its own.
    const int partyLines = std::max<int>(l.corporationLine + l.unitLine, h.amountUnit.empty() ? 0 : 1);
    y = l.partyTop + partyLines * lineMm(kHeadingPt);

    l.captionTop = y + kGapMm;
    for (const auto& c : r.columns)
        l.captionLines = std::max<double>(l.captionLines, qs(c.caption).count('\n') + 1);
    l.captionHeight = l.captionLines * lineMm(kCaptionPt) + 1.6;
    l.bodyTop = l.captionTop + l.captionHeight;
    l.rowHeight = std::max(r.rowHeight, 4.0) * kPtMm;
    l.bodyHeight = heightMm - kFooterMm - l.bodyTop;

    double total = 0;
    for (const auto& c : r.columns)
        total += std::max(c.width, 0.0);
    l.columnX.push_back(0);
    double x = 0;
    for (const auto& c : r.columns) {
        x += total > 0 ? std::max(c.width, 0.0) / total * widthMm : widthMm / r.columns.size();
        l.columnX.push_back(x);
    }
    if (!r.columns.empty())
        l.columnX.back() = widthMm;
    return l;
}

struct Page {
    std::vector<std::size_t> rows; // indices into Report::rows
    std::ptrdiff_t group = -1;     // the row that starts the group shown in the heading
    bool blank = false;            // left empty so that the next group starts on the front of a sheet
    int number = 0, total = 0;     // page number, and the count it runs to (0: not shown as "n / total")
};

// How many rows at the end of a page that is closed before row `next` move on to the next page:
// the rows a total opening that page keeps with it, and headings that would end this one. Never
// the whole page, so every page keeps at least one row.
std::size_t rowsCarriedOver(const Report& r, const std::vector<std::size_t>& rows, std::size_t next, bool forced) {
    std::size_t n = 0;
    const auto fromEnd = [&](std::size_t k) -> const Row& { return r.rows[rows[rows.size() - 1 - k]]; };
    if (!forced && next < r.rows.size() && r.rows[next].keepWithPrevious) {
        n = 1;
        while (n < rows.size() && fromEnd(n - 1).keepWithPrevious)
            ++n;
    }
    while (n < rows.size() && fromEnd(n).heading)
        ++n;
    return n < rows.size() ? n : 0;
}

// Rows flow down the body; a forced break starts a new page, and no page starts with a blank
// spacing line. A heading never ends a page and a total never starts one (see rowsCarriedOver).
// Groups that start on a new page are numbered on their own.
std::vector<Page> paginate(const Report& r, const Layout& l) {
    const auto perPage = static_cast<std::size_t>(std::max(1.0, std::floor(l.bodyHeight / l.rowHeight + 1e-6)));
    std::vector<Page> pages;
    Page page;
    bool groupsPaged = false;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const Row& row = r.rows[i];
        bool startsGroup = !row.groupTitle.empty();
        const bool forced = row.pageBreakBefore && !page.rows.empty();
        if (forced || page.rows.size() == perPage) {
            const std::size_t carried = rowsCarriedOver(r, page.rows, i, forced);
            Page next;
            next.rows.assign(page.rows.end() - static_cast<std::ptrdiff_t>(carried), page.rows.end());
            page.rows.resize(page.rows.size() - carried);
            pages.push_back(std::move(page));
            while (!next.rows.empty() && r.rows[next.rows.front()].blank)
                next.rows.erase(next.rows.begin());
            page = std::move(next);
            if (startsGroup && row.pageBreakBefore && r.duplexGroups && pages.size() % 2 == 1) {
                Page empty;
                empty.blank = true;
                pages.push_back(empty);
            }
        }
        if (startsGroup)
            groupsPaged = groupsPaged || row.pageBreakBefore;
        if (row.blank && page.rows.empty())
            continue;
        page.rows.push_back(i);
    }
    if (!page.rows.empty() || pages.empty())
        pages.push_back(std::move(page));
    // The group a page shows in its heading: the last one started at or before its first row.
    std::ptrdiff_t group = -1;
    std::size_t scanned = 0;
    for (Page& p : pages) {
        if (p.blank || p.rows.empty()) {
            p.group = group;
            continue;
        }
        for (; scanned <= p.rows.front(); ++scanned)
            if (!r.rows[scanned].groupTitle.empty())
                group = static_cast<std::ptrdiff_t>(scanned);
        p.group = group;
    }
    if (groupsPaged) {
        std::size_t first = 0;
        for (std::size_t p = 0; p <= pages.size(); ++p) {
            bool end = p == pages.size() || (!pages[p].blank && pages[p].group >= 0 && !pages[p].rows.empty() &&
                                            static_cast<std::ptrdiff_t>(pages[p].rows.front()) == pages[p].group);
            if (!end || p == first)
                continue;
            int n = 0, total = 0;
            for (std::size_t q = first; q < p; ++q)
                total += !pages[q].blank;
            for (std::size_t q = first; q < p; ++q)
                if (!pages[q].blank) {
                    pages[q].number = ++n;
                    pages[q].total = total;
                }
            first = p;
        }
    } else {
        for (std::size_t p = 0; p < pages.size(); ++p)
            pages[p].number = static_cast<int>(p) + 1;
    }
    return pages;
}

class PagePainter {
public:
    PagePainter(QPainter& p, const Report& r, const Layout& l)
        : p_(p), r_(r), l_(l), dpiX_(p.device()->logicalDpiX()), dpiY_(p.device()->logicalDpiY()),
          gothic_(reportGothicFamily()), mincho_(reportMinchoFamily()) {}

    // Paints a page of rows and returns where the table ends (mm from the top).
    double paint(const Page& page) {
        if (page.blank)
            return l_.captionTop;
        const auto& rows = page.rows;
        paintHeading(page.group >= 0 ? &r_.rows[page.group] : nullptr);
        double end = l_.captionTop;
        if (r_.columns.empty() || rows.empty()) {
            if (r_.closingText.empty()) {
                QRectF box = rect(0, l_.captionTop, l_.width, lineMm(kHeadingPt) * 2);
                drawFitted(font(mincho_, kHeadingPt), box, qs(r_.emptyMessage), Qt::AlignHCenter);
            }
        } else {
            paintTable(rows);
            end = l_.bodyTop + static_cast<double>(rows.size()) * l_.rowHeight;
        }
        paintPageNumber(page.number, page.total);
        return end;
    }

    // A page of a group that starts on its own page reads "n / total" within its group.
    void paintPageNumber(int number, int total = 0) {
        if (!r_.pageNumbers)
            return;
        QRectF box = rect(0, l_.height - lineMm(kPageNumberPt), l_.width, lineMm(kPageNumberPt));
        QString text = total > 0 ? QStringLiteral("%1 / %2").arg(number).arg(total)
                                 : QStringLiteral("- %1 -").arg(number + r_.firstPageNumber - 1);
        drawFitted(font(mincho_, kPageNumberPt), box, text, Qt::AlignHCenter);
    }

    // The closing text, wrapped to the page width (`width` in the metrics' pixels); one entry per printed line.
    static QStringList wrapClosingText(const std::string& closingText, const QFontMetricsF& fm, double width) {
        QStringList out;
        for (const QString& paragraph : qs(closingText).split('\n')) {
            QString line;
            QString text = paragraph;
            text.remove('\r');
            for (const QChar ch : text) {
                if (!line.isEmpty() && fm.horizontalAdvance(line + ch) > width) {
                    out << line;
                    line.clear();
                }
                line += ch;
            }
            out << line;
        }
        while (!out.isEmpty() && out.back().trimmed().isEmpty())
            out.pop_back();
        return out;
    }
    static double closingLineMm() { return lineMm(kHeadingPt); }

    // Lines [from, to) of the closing text from `top` down.
    void paintClosing(const QStringList& lines, int from, int to, double top) {
        const QFont f = closingFont();
        for (int i = from; i < to; ++i) {
            const QString& line = lines[i];
            if (!line.isEmpty()) {
                p_.setFont(f);
                p_.setPen(Qt::black);
                const QFontMetricsF fm(f, p_.device());
                const QRectF box = rect(0, top, l_.width, closingLineMm());
                p_.drawText(
                    QPointF(box.left(), box.top() + (box.height() - fm.ascent() - fm.descent()) / 2 + fm.ascent()),
                    line);
            }
            top += closingLineMm();
        }
    }

    // A sheet of labels: the first cell of each row, once at every text position of its label.
    // The painter's origin is the paper's top left corner.
    void paintLabels(const Page& page) {
        const reports::LabelSheet& s = *r_.labels;
        const QFont f = font(gothic_, s.fontPt);
        for (std::size_t k = 0; k < page.rows.size(); ++k) {
            const Row& row = r_.rows[page.rows[k]];
            if (row.cells.empty())
                continue;
            const double left = s.left + static_cast<double>(k % s.across) * s.pitchX + (s.labelWidth - s.textWidth) / 2;
            const double top = s.top + static_cast<double>(k / s.across) * s.pitchY;
            for (double at : s.textTops)
                drawFitted(f, rect(left, top + at, s.textWidth, s.textHeight), qs(row.cells.front().text),
                           Qt::AlignHCenter);
        }
        if (page.rows.empty())
            drawFitted(font(mincho_, kHeadingPt), rect(s.left, s.top, s.pitchX * s.across, lineMm(kHeadingPt) * 2),
                       qs(r_.emptyMessage), Qt::AlignHCenter);
    }

    static QFont closingFont() { return font(reportMinchoFamily(), kHeadingPt); }

    // A cover: its lines centred across the page, the first a third of the way down.
    void paintCover(const std::vector<reports::CoverLine>& lines) {
        double top = l_.height / 3;
        for (const auto& line : lines) {
            top += line.gapMm;
            const double h = lineMm(line.pt) * 1.5;
            drawFitted(font(line.gothic ? gothic_ : mincho_, line.pt, line.gothic), rect(0, top, l_.width, h),
                       qs(line.text), Qt::AlignHCenter);
            top += h;
        }
    }

private:
    double x(double mm) const { return mm * dpiX_ / 25.4; }
    double y(double mm) const { return mm * dpiY_ / 25.4; }
    QRectF rect(double left, double top, double width, double height) const {
        return QRectF(x(left), y(top), x(width), y(height));
    }
    QPen pen(double widthMm) const {
        // Never below one device pixel, so a low-resolution preview still shows every rule.
        return QPen(Qt::black, std::max(y(widthMm), 1.0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    }
    static QFont font(const QString& family, double pt, bool bold = false) {
        QFont f(family);
        f.setPointSizeF(pt);
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(false);
        return f;
    }
    void hLine(double left, double right, double at, double widthMm) {
        p_.setPen(pen(widthMm));
        p_.drawLine(QPointF(x(left), y(at)), QPointF(x(right), y(at)));
    }
    void vLine(double at, double top, double bottom, double widthMm) {
        p_.setPen(pen(widthMm));
        p_.drawLine(QPointF(x(at), y(top)), QPointF(x(at), y(bottom)));
    }

    // One line of text in a box: condensed, then smaller, and elided only when nothing else fits.
    void drawFitted(QFont f, const QRectF& box, QString text, Qt::Alignment align) {
        if (text.isEmpty() || box.width() <= 0)
            return;
        const bool bold = f.bold();
        f.setBold(false); // emboldened below; see embolden()
        // Never taller than the box.
        const double boxPt = box.height() * 72 / dpiY_;
        if (f.pointSizeF() > boxPt * 0.8)
            f.setPointSizeF(std::max(kMinFontPt, boxPt * 0.8));
        const QFontMetricsF* fm = &metrics(f);
        const auto measure = [&] { return fm->horizontalAdvance(text) + (bold ? emboldening(f) : 0); };
        double width = measure();
        double condense = 1;
        if (width > box.width()) {
            condense = box.width() / width;
            if (condense < kMinCondense) {
                // In steps of a tenth of a point: every size is a font of its own to load and embed.
                const double size = std::floor(f.pointSizeF() * condense / kMinCondense * 10) / 10;
                f.setPointSizeF(std::max(kMinFontPt, size));
                fm = &metrics(f);
                width = measure();
                condense = std::min(1.0, box.width() / width);
                if (condense < kMinCondense * 0.99) { // not just rounding: the size hit its floor
                    condense = kMinCondense;
                    text = fm->elidedText(text, Qt::ElideRight, box.width() / condense - (bold ? emboldening(f) : 0));
                    width = measure();
                }
            }
        }
        const double drawn = width * condense;
        double left = box.left();
        if (align & Qt::AlignRight)
            left = box.right() - drawn;
        else if (align & Qt::AlignHCenter)
            left = box.center().x() - drawn / 2;
        const double baseline = box.top() + (box.height() - fm->ascent() - fm->descent()) / 2 + fm->ascent();

        if (condense == 1 && !bold) { // most cells: no state to save and restore around them
            p_.setFont(f);
            p_.setPen(Qt::black);
            p_.drawText(QPointF(left, baseline), text);
            return;
        }
        p_.save();
        p_.translate(left, baseline);
        if (condense != 1)
            p_.scale(condense, 1);
        if (bold)
            p_.translate(emboldening(f) / 2, 0);
        p_.setFont(f);
        p_.setPen(Qt::black);
        if (bold && onScreen()) {
            // In an image the glyph rasteriser puts text on whole pixels and the stroke over it
            // lands between them: at a preview's small scale the two smear. There the outline is
            // filled and stroked in one.
            embolden(f, text, true);
        } else {
            p_.drawText(QPointF(0, 0), text);
            if (bold)
                embolden(f, text, false);
        }
        p_.restore();
    }

    // The metrics of a font on this device, kept: a page measures hundreds of cells in a few fonts.
    const QFontMetricsF& metrics(const QFont& f) {
        for (const auto& [font, fm] : metrics_)
            if (font == f)
                return fm;
        if (metrics_.size() > 32)
            metrics_.clear();
        metrics_.emplace_back(f, QFontMetricsF(f, p_.device()));
        return metrics_.back().second;
    }

    // How much wider bold text is: the outline stroke, 1/24 em as a rasteriser emboldens.
    double emboldening(const QFont& f) const { return f.pointSizeF() * dpiY_ / 72 / 24; }

    // Bold without a bold font. Qt's own synthetic bold in a PDF is a second copy shifted by half
    // a line width, hardly visible in print; instead the glyph outlines are stroked over the text,
    // which stays one copy for search and copy. Paths are built at 1000 px per em and scaled, as
    // QPainterPath resolves point sizes at screen resolution.
    void embolden(const QFont& f, const QString& text, bool fill) {
        constexpr int kPathEm = 1000;
        QFont unit(f);
        unit.setPixelSize(kPathEm);
        QPainterPath path;
        path.addText(0, 0, unit, text);
        const double scale = f.pointSizeF() * dpiY_ / 72 / kPathEm;
        p_.scale(scale, scale);
        if (fill)
            p_.fillPath(path, Qt::black);
        p_.strokePath(path, QPen(Qt::black, kPathEm / 24.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }

    // Painting into an image (the preview), not a PDF or a printer.
    bool onScreen() const { return p_.paintEngine() && p_.paintEngine()->type() == QPaintEngine::Raster; }

    // A name keeps its indentation at full width; only the words after it are condensed.
    void drawIndented(const QFont& f, const QRectF& box, const QString& text) {
        int blanks = 0;
        while (blanks < text.size() && text[blanks] == kIdeographicSpace)
            ++blanks;
        const double indent = blanks * metrics(f).horizontalAdvance(kIdeographicSpace);
        if (blanks == 0 || indent > box.width() / 2) {
            drawFitted(f, box, text, Qt::AlignLeft);
            return;
        }
        drawFitted(f, box.adjusted(indent, 0, 0, 0), text.mid(blanks), Qt::AlignLeft);
    }

    void paintHeading(const Row* group) {
        auto h = r_.heading;
        if (group)
            h.title = group->groupTitle;
        // Approval stamps: a caption cell over an empty square, packed against the right edge.
        p_.setBrush(Qt::NoBrush);
        double left = l_.stampLeft;
        for (int seal : l_.stamps) {
            p_.setPen(pen(kStampRuleMm)); // drawFitted below sets its own
            p_.drawRect(rect(left, 0, kStampWidthMm, kStampCaptionMm));
            p_.drawRect(rect(left, kStampCaptionMm, kStampWidthMm, kStampWidthMm));
            drawFitted(font(gothic_, kStampCaptionPt), rect(left + 0.5, 0, kStampWidthMm - 1, kStampCaptionMm),
                       qs(h.seals[seal]), Qt::AlignHCenter);
            left += kStampWidthMm;
        }

        // Title and period centred on the page; when that would run into the stamps, moved left
        // only as far as needed, and condensed if even the room left of the stamps is too narrow.
        const QFont title = font(gothic_, kTitlePt, true);
        const QFont body = font(mincho_, kHeadingPt);
        const double room = l_.stamps.empty() ? l_.width : l_.stampLeft - 2 * kGapMm;
        const auto widthMm = [&](const QFont& f, const std::string& s) {
            return QFontMetricsF(f, p_.device()).horizontalAdvance(qs(s)) * 25.4 / dpiX_;
        };
        const double widest =
            std::max({widthMm(title, h.title), widthMm(body, h.periodFrom), widthMm(body, h.periodTo)});
        const double centre = std::max(room / 2, std::min(l_.width / 2, room - widest / 2));
        const double half = std::min(centre, room - centre);
        const double blockLeft = centre - half, blockWidth = 2 * half;

        drawFitted(title, rect(blockLeft, l_.titleTop, blockWidth, lineMm(kTitlePt)), qs(h.title), Qt::AlignHCenter);
        double top = l_.periodTop;
        for (const std::string* line : {&h.periodFrom, &h.periodTo}) {
            if (line->empty())
                continue;
            drawFitted(body, rect(blockLeft, top, blockWidth, lineMm(kHeadingPt)), qs(*line), Qt::AlignHCenter);
            top += lineMm(kHeadingPt);
        }

        if (group && !group->groupNote.empty())
            drawFitted(body, rect(0, l_.periodTop, blockLeft + blockWidth / 4, lineMm(kHeadingPt)),
                       qs(group->groupNote), Qt::AlignLeft);

        // Corporation and unit at the left, labels in one column.
        const QFontMetricsF fm(body, p_.device());
        const double labelMm =
            std::max(fm.horizontalAdvance(qs(h.corporationLabel)), fm.horizontalAdvance(qs(h.unitLabel))) * 25.4 /
                dpiX_ +
            3;
        top = l_.partyTop;
        const auto party = [&](const std::string& label, const std::string& value) {
            drawFitted(body, rect(0, top, labelMm, lineMm(kHeadingPt)), qs(label), Qt::AlignLeft);
            drawFitted(body, rect(labelMm, top, l_.width - labelMm, lineMm(kHeadingPt)), qs(value), Qt::AlignLeft);
            top += lineMm(kHeadingPt);
        };
        if (l_.corporationLine)
            party(h.corporationLabel, h.corporation);
        if (l_.unitLine)
            party(h.unitLabel, h.unitName);
        if (!h.amountUnit.empty()) {
            const double line = std::max(l_.partyTop, top - lineMm(kHeadingPt));
            const double w = fm.horizontalAdvance(qs(h.amountUnit)) * 25.4 / dpiX_ + 1;
            drawFitted(body, rect(l_.width - w, line, w, lineMm(kHeadingPt)), qs(h.amountUnit), Qt::AlignRight);
        }
    }

    void paintTable(const std::vector<std::size_t>& rows) {
        const double bottom = l_.bodyTop + static_cast<double>(rows.size()) * l_.rowHeight;

        // Column captions: tinted band, each caption centred, one or two lines.
        p_.fillRect(rect(0, l_.captionTop, l_.width, l_.captionHeight), kCaptionTint);
        const QFont caption = font(gothic_, kCaptionPt);
        for (std::size_t c = 0; c < r_.columns.size(); ++c) {
            const QStringList lines = qs(r_.columns[c].caption).split('\n');
            const double lineH = lineMm(kCaptionPt);
            double top = l_.captionTop + (l_.captionHeight - lines.size() * lineH) / 2;
            for (const QString& line : lines) {
                drawFitted(
                    caption,
                    rect(l_.columnX[c] + kCellPadMm, top, l_.columnX[c + 1] - l_.columnX[c] - 2 * kCellPadMm, lineH),
                    line, Qt::AlignHCenter);
                top += lineH;
            }
        }

        double top = l_.bodyTop;
        for (std::size_t index : rows) {
            paintRow(r_.rows[index], top);
            top += l_.rowHeight;
        }

        // Column rules, the rule under the captions and the frame, over the fills.
        for (std::size_t c = 1; c < r_.columns.size(); ++c)
            vLine(l_.columnX[c], l_.captionTop, bottom, kColumnRuleMm);
        hLine(0, l_.width, l_.bodyTop, kCaptionRuleMm);
        p_.setPen(pen(kFrameMm));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(rect(0, l_.captionTop, l_.width, bottom - l_.captionTop));
    }

    void paintRow(const Row& row, double top) {
        if (row.shaded)
            p_.fillRect(rect(0, top, l_.width, l_.rowHeight), kShade);
        if (!row.blank) {
            for (std::size_t c = 0; c < r_.columns.size() && c < row.cells.size(); ++c) {
                const auto& column = r_.columns[c];
                const QString text = qs(row.cells[c].text);
                if (text.isEmpty())
                    continue;
                const QFont f = font(mincho_, column.font > 0 ? column.font : column.amount ? r_.amountFont : r_.nameFont,
                                     row.bold);
                const double left = l_.columnX[c] + kCellPadMm, width = l_.columnX[c + 1] - l_.columnX[c] - 2 * kCellPadMm;
                const auto draw = [&](const QRectF& box, const QString& line) {
                    if (column.amount || column.align == Align::Right)
                        drawFitted(f, box, line, Qt::AlignRight);
                    else if (column.align == Align::Center)
                        drawFitted(f, box, line, Qt::AlignHCenter);
                    else
                        drawIndented(f, box, line);
                };
                if (!text.contains('\n')) {
                    draw(rect(left, top, width, l_.rowHeight), text);
                    continue;
                }
                // Lines one above the other where the row holds them at the cell's size (a single
                // line is never taller than 0.8 of its box, see drawFitted); else on one line.
                QStringList lines = text.split('\n');
                const double share = l_.rowHeight / static_cast<double>(lines.size());
                if (f.pointSizeF() <= share / kPtMm * 0.8 + 1e-6) {
                    for (qsizetype k = 0; k < lines.size(); ++k)
                        draw(rect(left, top + static_cast<double>(k) * share, width, share), lines[k]);
                } else {
                    lines.removeAll(QString());
                    draw(rect(left, top, width, l_.rowHeight), lines.join(kIdeographicSpace));
                }
            }
        }
        if (row.ruleAbove)
            hLine(0, l_.width, top, kRowRuleMm);
        if (row.ruleBelow)
            hLine(0, l_.width, top + l_.rowHeight, kRowRuleMm);
    }

    QPainter& p_;
    const Report& r_;
    const Layout& l_;
    double dpiX_, dpiY_;
    QString gothic_, mincho_;
    std::deque<std::pair<QFont, QFontMetricsF>> metrics_; // stable references while it grows
};

// A wide report in parts that fit a page: the fixed columns, then the next group of the others;
// empty when the report fits as it is.
std::vector<Report> columnGroups(const Report& report) {
    const auto fixed = static_cast<std::size_t>(std::max(0, report.fixedColumns));
    const auto perPage = static_cast<std::size_t>(std::max(0, report.columnsPerPage));
    if (perPage == 0 || report.columns.size() <= fixed + perPage)
        return {}; // one part: the report itself
    std::vector<Report> parts;
    for (std::size_t start = fixed; start < report.columns.size(); start += perPage) {
        const std::size_t end = std::min(report.columns.size(), start + perPage);
        Report part = report;
        part.columns.assign(report.columns.begin(), report.columns.begin() + static_cast<std::ptrdiff_t>(fixed));
        part.columns.insert(part.columns.end(), report.columns.begin() + static_cast<std::ptrdiff_t>(start),
                            report.columns.begin() + static_cast<std::ptrdiff_t>(end));
        // The name column keeps its share of a full page however few columns the last group has.
        for (std::size_t i = end - start; i < perPage; ++i)
            part.columns.push_back({"", report.columns[start].width, Align::Right, false});
        for (std::size_t r = 0; r < report.rows.size(); ++r) {
            const auto& cells = report.rows[r].cells;
            auto& out = part.rows[r].cells;
            out.clear();
            for (std::size_t c = 0; c < fixed && c < cells.size(); ++c)
                out.push_back(cells[c]);
            for (std::size_t c = start; c < end && c < cells.size(); ++c)
                out.push_back(cells[c]);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

QPageSize pageSize(reports::Paper paper) {
    switch (paper) {
    case reports::Paper::A5: return QPageSize(QPageSize::A5);
    case reports::Paper::B5: return QPageSize(QPageSize::JisB5);
    default: return QPageSize(QPageSize::A4);
    }
}

QPageLayout paperLayout(const Report& report) {
    const auto orientation =
        report.orientation == reports::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QMarginsF margins(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    return QPageLayout(pageSize(report.paper), orientation, margins, QPageLayout::Millimeter);
}

void setPaper(const Report& report, QPagedPaintDevice& device) {
    const auto orientation =
        report.orientation == reports::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QMarginsF margins(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    const QPageSize size = pageSize(report.paper);
    if (device.setPageLayout(QPageLayout(size, orientation, margins, QPageLayout::Millimeter)))
        return;
    // A printer whose hardware margins are wider keeps them; paper and orientation still apply.
    device.setPageSize(size);
    device.setPageOrientation(orientation);
    device.setPageMargins(margins, QPageLayout::Millimeter);
}

// Label sheets are placed from the paper's edge: no margins where the printer allows it (where it
// does not, the pages are shifted back by its margins, see PagedReport::paintPage).
QPageLayout labelLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

void setLabelSheet(QPagedPaintDevice& device) {
    if (device.setPageLayout(labelLayout()))
        return;
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);
    device.setPageMargins(QMarginsF(), QPageLayout::Millimeter);
}

// Font metrics as a 1200 dpi device measures them: every device wraps the closing text alike.
const QPaintDevice& metricsDevice() {
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        i.setDotsPerMeterX(static_cast<int>(std::lround(1200 / 0.0254)));
        i.setDotsPerMeterY(static_cast<int>(std::lround(1200 / 0.0254)));
        return i;
    }();
    return image;
}

} // namespace

struct PagedReport::Impl {
    const Report& report;
    QPageLayout layout;
    std::vector<Report> ownedParts; // column groups of a wide report
    std::vector<const Report*> parts;
    std::vector<Layout> layouts;
    struct Entry {
        std::size_t part = 0;
        Page page;
        bool closingOnly = false; // a page that carries only the closing text and its number
        int closingFrom = 0, closingTo = 0;
        double closingTop = 0;
    };
    std::vector<Entry> entries;
    QStringList closing;

    explicit Impl(const Report& r, const QPageLayout& l) : report(r), layout(l) {}
};

PagedReport::PagedReport(const Report& report) : PagedReport(report, pageLayoutFor(report)) {}

PagedReport::PagedReport(const Report& report, const QPageLayout& layout) : d_(new Impl(report, layout)) {
    registerReportFonts();
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    const double widthMm = paint.width(), heightMm = paint.height();
    if (report.labels) {
        const auto perSheet = static_cast<std::size_t>(std::max(1, report.labels->across * report.labels->down));
        d_->parts.push_back(&report);
        d_->layouts.push_back(Layout{});
        Page page;
        for (std::size_t i = 0; i < report.rows.size(); ++i) {
            page.rows.push_back(i);
            if (page.rows.size() == perSheet) {
                d_->entries.push_back({0, std::move(page)});
                page = Page{};
            }
        }
        if (!page.rows.empty() || d_->entries.empty())
            d_->entries.push_back({0, std::move(page)});
        return;
    }
    d_->ownedParts = columnGroups(report);
    if (d_->ownedParts.empty())
        d_->parts.push_back(&report);
    for (const Report& part : d_->ownedParts)
        d_->parts.push_back(&part);
    for (const Report* part : d_->parts)
        d_->layouts.push_back(layOut(*part, widthMm, heightMm));
    int count = 0;
    double end = 0;
    for (std::size_t g = 0; g < d_->parts.size(); ++g) {
        const Layout& l = d_->layouts[g];
        for (Page page : paginate(*d_->parts[g], l)) {
            ++count;
            // Column groups of a wide report are numbered on through the groups.
            if (d_->parts.size() > 1) {
                page.number = count;
                page.total = 0;
            }
            end = page.blank || d_->parts[g]->columns.empty() || page.rows.empty()
                      ? l.captionTop
                      : l.bodyTop + static_cast<double>(page.rows.size()) * l.rowHeight;
            d_->entries.push_back({g, std::move(page)});
        }
    }
    if (report.closingText.empty())
        return;
    // Under the last row while there is room, then on pages of their own.
    const Report& last = *d_->parts.back();
    const Layout& l = d_->layouts.back();
    const QPaintDevice& device = metricsDevice();
    d_->closing = PagePainter::wrapClosingText(last.closingText, QFontMetricsF(PagePainter::closingFont(), &device),
                                               l.width * device.logicalDpiX() / 25.4);
    const double step = PagePainter::closingLineMm();
    const double bottom = l.height - kFooterMm;
    double top = end + kGapMm * 2;
    int i = 0;
    Impl::Entry* entry = &d_->entries.back();
    while (i < d_->closing.size()) {
        const int fit = static_cast<int>(std::floor((bottom - top) / step + 1e-6));
        if (fit <= 0) {
            Impl::Entry page;
            page.part = d_->parts.size() - 1;
            page.closingOnly = true;
            page.page.number = ++count;
            d_->entries.push_back(std::move(page));
            entry = &d_->entries.back();
            top = 0;
            continue;
        }
        const int to = std::min<int>(d_->closing.size(), i + fit);
        entry->closingFrom = i;
        entry->closingTo = to;
        entry->closingTop = top;
        i = to;
        top = bottom;
    }
}

PagedReport::~PagedReport() = default;

const QPageLayout& PagedReport::pageLayout() const {
    return d_->layout;
}

int PagedReport::pageCount() const {
    return static_cast<int>(d_->entries.size());
}

std::vector<std::size_t> PagedReport::pageRows(int index) const {
    if (index < 0 || index >= pageCount())
        return {};
    const Impl::Entry& e = d_->entries[static_cast<std::size_t>(index)];
    return e.closingOnly || e.page.blank ? std::vector<std::size_t>{} : e.page.rows;
}

void PagedReport::paintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= pageCount())
        return;
    const Impl::Entry& e = d_->entries[static_cast<std::size_t>(index)];
    PagePainter page(painter, *d_->parts[e.part], d_->layouts[e.part]);
    if (d_->report.labels) {
        // Positions are from the paper's edge; a printer that kept margins has its origin inside them.
        const QRectF paint = d_->layout.paintRect(QPageLayout::Millimeter);
        painter.save();
        painter.translate(-paint.left() * painter.device()->logicalDpiX() / 25.4,
                          -paint.top() * painter.device()->logicalDpiY() / 25.4);
        page.paintLabels(e.page);
        painter.restore();
        return;
    }
    if (e.closingOnly)
        page.paintPageNumber(e.page.number);
    else
        page.paint(e.page);
    if (e.closingTo > e.closingFrom)
        page.paintClosing(d_->closing, e.closingFrom, e.closingTo, e.closingTop);
}

QPageLayout pageLayoutFor(const Report& report) {
    return report.labels ? labelLayout() : paperLayout(report);
}

int paintReport(const Report& report, QPagedPaintDevice& device, const Progress& progress) {
    if (device.paintingActive())
        return 0;
    registerReportFonts();
    if (report.labels)
        setLabelSheet(device);
    else
        setPaper(report, device);
    const PagedReport pages(report, device.pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int count = pages.pageCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            device.newPage();
        pages.paintPage(painter, i);
        if (progress && !progress(i + 1, count)) {
            // A stopped print job is dropped, not sent half-printed.
            if (auto* printer = dynamic_cast<QPrinter*>(&device))
                printer->abort();
            painter.end();
            return -1;
        }
    }
    painter.end();
    return count;
}

namespace {

// The parts as they are painted: page numbers running on (a cover takes none), the contents filled in.
std::vector<Report> numberedParts(const reports::Document& document) {
    std::vector<Report> parts = document.parts;
    auto number = [&] {
        int next = 1;
        std::vector<int> first(parts.size(), 0);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            parts[i].firstPageNumber = next;
            first[i] = next;
            next += PagedReport(parts[i]).pageCount();
        }
        return first;
    };
    const int contents = document.contentsPart;
    if (contents >= 0 && static_cast<std::size_t>(contents) < parts.size()) {
        // One row per listed part; the page numbers are known once the rows are there.
        Report& toc = parts[static_cast<std::size_t>(contents)];
        toc.rows.clear();
        for (std::size_t i = 0; i < parts.size() && i < document.contentsEntries.size(); ++i) {
            if (document.contentsEntries[i].empty())
                continue;
            reports::Row row;
            row.cells = {reports::Cell{document.contentsEntries[i], {}, {}, 0}, reports::Cell{"", {}, {}, 0}};
            toc.rows.push_back(std::move(row));
        }
        const auto first = number();
        std::size_t r = 0;
        for (std::size_t i = 0; i < parts.size() && i < document.contentsEntries.size(); ++i)
            if (!document.contentsEntries[i].empty())
                toc.rows[r++].cells[1].text = std::to_string(first[i]);
    } else {
        number();
    }
    return parts;
}

} // namespace

std::vector<int> documentFirstPages(const reports::Document& document) {
    std::vector<int> first;
    for (const auto& p : numberedParts(document))
        first.push_back(p.firstPageNumber);
    return first;
}

reports::Report documentContents(const reports::Document& document) {
    const auto parts = numberedParts(document);
    const int contents = document.contentsPart;
    return contents >= 0 && static_cast<std::size_t>(contents) < parts.size() ? parts[static_cast<std::size_t>(contents)]
                                                                              : reports::Report{};
}

int paintDocument(const reports::Document& document, QPagedPaintDevice& device, const Progress& progress) {
    if (device.paintingActive())
        return 0;
    registerReportFonts();
    const std::vector<Report> parts = numberedParts(document);
    if (parts.empty())
        return 0;
    std::vector<std::unique_ptr<PagedReport>> paged;
    const bool cover = !document.cover.empty();
    int count = cover ? 1 : 0;
    for (const auto& p : parts) {
        paged.push_back(std::make_unique<PagedReport>(p, pageLayoutFor(p)));
        count += paged.back()->pageCount();
    }
    if (cover) {
        reports::Report paper;
        setPaper(paper, device);
    } else {
        setPaper(parts.front(), device);
    }
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int done = 0;
    if (cover) {
        // The cover is A4 portrait whatever the parts are.
        reports::Report paper;
        const QRectF rect = pageLayoutFor(paper).paintRect(QPageLayout::Millimeter);
        setPaper(paper, device);
        PagePainter(painter, paper, layOut(paper, rect.width(), rect.height())).paintCover(document.cover);
        ++done;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        for (int i = 0; i < paged[k]->pageCount(); ++i) {
            if (done > 0) {
                // Each part keeps its own paper and orientation.
                setPaper(parts[k], device);
                device.newPage();
            }
            paged[k]->paintPage(painter, i);
            ++done;
            if (progress && !progress(done, count)) {
                if (auto* printer = dynamic_cast<QPrinter*>(&device))
                    printer->abort();
                painter.end();
                return -1;
            }
        }
    }
    painter.end();
    return done;
}

void writePdf(const reports::Document& document, const QString& path, const Progress& progress) {
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setTitle(qs(document.jobTitle));
        writer.setCreator(QStringLiteral("Koeki"));
        pages = paintDocument(document, writer, progress);
    }
    if (pages < 0) {
        QFile::remove(path);
        throw Cancelled();
    }
    if (pages == 0)
        throw std::runtime_error("cannot write PDF " + path.toStdString());
}

void writePdf(const Report& report, const QString& path, const Progress& progress) {
    int pages = 0;
    {
        QPdfWriter writer(path);
        writer.setResolution(1200);
        writer.setTitle(qs(report.jobTitle));
        writer.setCreator(QStringLiteral("Koeki"));
        pages = paintReport(report, writer, progress);
    }
    if (pages < 0) {
        QFile::remove(path);
        throw Cancelled();
    }
    if (pages == 0)
        throw std::runtime_error("cannot write PDF " + path.toStdString());
}

} // namespace koeki::render
