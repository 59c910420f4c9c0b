/*
 * Shows a render::PagedReport as a column of pages in a graphics scene, one PageItem per page,
 * laid out in points with kGap around them. When painted, each item asks pageImage for a raster at
 * exactly its on-screen pixel size, served from a small most-recently-used cache or painted anew.
 * applyZoom sets the view's scale, and scrolling is turned into currentPageChanged signals.
 */
#include "widgets/page_preview.h"

#include "render/report_painter.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWindow>

#include <cmath>
#include <list>

namespace koeki::app {

namespace {

constexpr double kGap = 12;         // between the pages and round them, in points
// Entries are keyed by page index and pixel size, so any zoom change makes the kept images miss;
// past this count the least recently used one is dropped.
constexpr std::size_t kKept = 12;   // page images kept for scrolling back
constexpr double kZoomStep = 1.25;

QSizeF pageSizePt(const QPageLayout& layout) {
    return layout.fullRect(QPageLayout::Point).size();
}

} // namespace

struct PagePreview::Cache {
    struct Entry {
        int index;
        QSize size;
        QImage image;
    };
    std::list<Entry> entries; // most recently used first
};

class PagePreview::PageItem : public QGraphicsItem {
public:
    PageItem(PagePreview& view, int index, QSizeF size) : view_(view), index_(index), size_(size) {}
    // One point left and above for the outline, and four more right and below to cover the shadow
    // offset by 3.
    QRectF boundingRect() const override { return QRectF(QPointF(-1, -1), size_ + QSizeF(4, 4)); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget) override {
        const QRectF page(QPointF(0, 0), size_);
        // A shadow, then the page painted at exactly the pixels it covers and put there pixel for
        // pixel: an image scaled by even a fraction of a pixel blurs small (and bold) type.
        painter->fillRect(page.translated(3, 3), QColor(80, 80, 80));
        const double dpr = widget ? widget->devicePixelRatioF() : 1;
        // The page's rect in device coordinates; the image is drawn there with the transform
        // reset, so no scaling touches it.
        const QRectF shown = painter->worldTransform().mapRect(page);
        const QPoint at(static_cast<int>(std::lround(shown.left())), static_cast<int>(std::lround(shown.top())));
        const QSize pixels(std::max(8, static_cast<int>(std::lround(shown.width() * dpr))),
                           std::max(8, static_cast<int>(std::lround(shown.height() * dpr))));
        QImage image = view_.pageImage(index_, pixels);
        image.setDevicePixelRatio(dpr);
        painter->save();
        painter->resetTransform();
        painter->drawImage(at, image);
        painter->restore();
        painter->setPen(QPen(Qt::black, 0));
        painter->drawRect(page);
    }

private:
    PagePreview& view_;
    int index_;
    QSizeF size_;
};

PagePreview::PagePreview(QWidget* parent) : QGraphicsView(parent), cache_(new Cache) {
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(QColor(128, 128, 128));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Always there, so fitting to the width does not make it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setRenderHint(QPainter::SmoothPixmapTransform);
    // last holds the page last reported, so the signal fires only when the page at the top of the
    // view changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this, last = 0]() mutable {
        const int page = currentPage();
        if (page != last)
            emit currentPageChanged(last = page);
    });
}

PagePreview::~PagePreview() {
    // Items hold a reference to this view and are removed before the cache they use is freed.
    scene()->clear();
    delete cache_;
}

void PagePreview::setPages(const render::PagedReport* pages) {
    scene()->clear();
    cache_->entries.clear();
    painted_ = 0;
    pages_ = pages;
    if (!pages_)
        return;
    const QSizeF size = pageSizePt(pages_->pageLayout());
    for (int i = 0; i < pages_->pageCount(); ++i) {
        auto* item = new PageItem(*this, i, size);
        // Page i starts at kGap + i × (height + kGap): with 842-point pages, page 2 (i = 1) starts
        // at 12 + 854 = 866.
        item->setPos(kGap, kGap + i * (size.height() + kGap));
        scene()->addItem(item);
    }
    setSceneRect(0, 0, size.width() + 2 * kGap, kGap + pages_->pageCount() * (size.height() + kGap));
    applyZoom();
}

int PagePreview::pageCount() const {
    return pages_ ? pages_->pageCount() : 0;
}

int PagePreview::currentPage() const {
    if (!pages_ || pages_->pageCount() == 0)
        return 0;
    const double pitch = pageSizePt(pages_->pageLayout()).height() + kGap;
    const double top = mapToScene(viewport()->rect().topLeft()).y();
    // Counts from 1. With pitch 854, a top at 680 gives floor(674/854 + 0.2) + 1 = 1, and a top at
    // 700 gives floor(694/854 + 0.2) + 1 = 2, so the next page counts once most of the previous
    // one has scrolled past.
    return std::clamp(static_cast<int>(std::floor((top - kGap / 2) / pitch + 0.2)) + 1, 1, pages_->pageCount());
}

void PagePreview::setCurrentPage(int page) {
    if (!pages_ || page < 1 || page > pages_->pageCount())
        return;
    const double pitch = pageSizePt(pages_->pageLayout()).height() + kGap;
    // The scene point just above the page's gap is mapped to viewport pixels, and adding that
    // offset to the scroll value brings it to the viewport top.
    const QPoint at = mapFromScene(QPointF(0, (page - 1) * pitch));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + at.y());
}

void PagePreview::zoomIn() {
    mode_ = CustomZoom;
    zoom_ *= kZoomStep;
    applyZoom();
}

void PagePreview::zoomOut() {
    mode_ = CustomZoom;
    zoom_ /= kZoomStep;
    applyZoom();
}

void PagePreview::fitToWidth() {
    mode_ = FitToWidth;
    applyZoom();
}

void PagePreview::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (mode_ == FitToWidth)
        applyZoom();
}

void PagePreview::applyZoom() {
    if (mode_ == FitToWidth && sceneRect().width() > 0)
        zoom_ = std::max(0.05, (viewport()->width() - 4) / sceneRect().width());
    // Clamped to between 0.05 and 16 in every mode, so repeated zoomIn or zoomOut stops at those
    // limits.
    zoom_ = std::clamp(zoom_, 0.05, 16.0);
    setTransform(QTransform::fromScale(zoom_, zoom_));
}

QImage PagePreview::pageImage(int index, QSize pixels) {
    auto& entries = cache_->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->index == index && it->size == pixels) {
            entries.splice(entries.begin(), entries, it);
            return it->image;
        }
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPageLayout& layout = pages_->pageLayout();
    // Pixels per inch of the full page width, so painting in inches through the image's logical
    // DPI fills the image exactly.
    const double dpi = pixels.width() / layout.fullRect(QPageLayout::Inch).width();
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF paint = layout.paintRect(QPageLayout::Inch);
        // The origin moves to the printable area's corner, in pixels at this image's resolution,
        // before paintPage draws the page.
        painter.translate(paint.left() * image.logicalDpiX(), paint.top() * image.logicalDpiY());
        pages_->paintPage(painter, index);
    }
    ++painted_;
    entries.push_front({index, pixels, image});
    if (entries.size() > kKept)
        entries.pop_back();
    return image;
}

} // namespace koeki::app
