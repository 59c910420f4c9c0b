#include "widgets/report_view.h"

#include "widgets/page_preview.h"

#include "render/report_painter.h"
#include "render/report_tables.h"
#include "store/output_file.h"
#include "util/errors.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <fstream>
#include <functional>

namespace koeki::app {

namespace {

// A file name from the job title: no path separators or characters other systems refuse.
QString fileStem(const std::string& jobTitle) {
    QString stem = QString::fromStdString(jobTitle).trimmed();
    for (QChar& ch : stem)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch) || ch.unicode() < 0x20)
            ch = QLatin1Char('_');
    return stem.isEmpty() ? QStringLiteral("report") : stem;
}

// Writes through the output-file guard; false after telling the user why not.
bool saveGuarded(MessageSink& messages, QWidget* parent, const QString& file, const QString& failed,
                 const std::function<void(const std::string& temp)>& write) {
    try {
        store::writeOutputFile(file.toStdString(), write);
        return true;
    } catch (const Refusal& r) {
        messages.warning(parent, QString::fromStdString(r.what()));
    } catch (const std::exception&) {
        messages.warning(parent, failed + file);
    }
    return false;
}

// Runs `f` when the scope ends, however it ends.
template <class F>
struct AtScopeEnd {
    F f;
    ~AtScopeEnd() { f(); }
};

} // namespace

ReportView::ReportView(reports::Report report, MessageSink& messages, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), messages_(messages) {
    setWindowTitle(QString::fromStdString(report_.jobTitle));
    setWindowState(Qt::WindowMaximized);

    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* print = addButton(QStringLiteral("印刷"), QStringLiteral("printAction"));
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &ReportView::print);
    connect(addButton(QStringLiteral("PDF保存"), QStringLiteral("pdfAction")), &QAction::triggered, this,
            &ReportView::savePdf);
    connect(addButton(QStringLiteral("Excel保存"), QStringLiteral("xlsxAction")), &QAction::triggered, this,
            &ReportView::saveXlsx);
    connect(addButton(QStringLiteral("CSV保存"), QStringLiteral("csvAction")), &QAction::triggered, this,
            &ReportView::saveCsv);
    toolBar_->addSeparator();
    QAction* zoomIn = addButton(QStringLiteral("拡大"), QStringLiteral("zoomInAction"));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    QAction* zoomOut = addButton(QStringLiteral("縮小"), QStringLiteral("zoomOutAction"));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    QAction* fitWidth = addButton(QStringLiteral("幅に合わせる"), QStringLiteral("fitWidthAction"));
    toolBar_->addSeparator();
    pageCount_ = new QLabel(toolBar_);
    pageCount_->setObjectName(QStringLiteral("pageCountLabel"));
    pageCount_->setContentsMargins(12, 0, 12, 0);
    toolBar_->addWidget(pageCount_);
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    connect(addButton(QStringLiteral("閉じる"), QStringLiteral("closeAction")), &QAction::triggered, this,
            &QDialog::reject);

    // Laid out now, so the page count is known before the window shows; pages are painted as they
    // come into sight.
    pages_ = new render::PagedReport(report_);
    preview_ = new PagePreview(this);
    preview_->setPages(pages_);
    connect(zoomIn, &QAction::triggered, preview_, &PagePreview::zoomIn);
    connect(zoomOut, &QAction::triggered, preview_, &PagePreview::zoomOut);
    connect(fitWidth, &QAction::triggered, preview_, &PagePreview::fitToWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(preview_, 1);

    updatePageCount();

    // Until the user scrolls, every layout change (showing, maximising) keeps the top of page 1 in sight.
    preview_->viewport()->installEventFilter(this);
    for (QScrollBar* bar : {preview_->verticalScrollBar(), preview_->horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { keepTop_ = false; });
}

ReportView::~ReportView() {
    preview_->setPages(nullptr);
    delete pages_;
}

void ReportView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    preview_->fitToWidth();
    showFirstPageTop();
    QTimer::singleShot(0, this, [this] { showFirstPageTop(); });
}

bool ReportView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && keepTop_)
        QTimer::singleShot(0, this, [this] { showFirstPageTop(); });
    return QDialog::eventFilter(watched, event);
}

void ReportView::showFirstPageTop() {
    if (!keepTop_)
        return;
    preview_->setCurrentPage(1);
    preview_->verticalScrollBar()->setValue(preview_->verticalScrollBar()->minimum());
    preview_->horizontalScrollBar()->setValue(preview_->horizontalScrollBar()->minimum());
}

QAction* ReportView::addButton(const QString& text, const QString& name) {
    QAction* action = toolBar_->addAction(text);
    action->setObjectName(name);
    return action;
}

int ReportView::pageCount() const {
    return preview_->pageCount();
}

void ReportView::updatePageCount() {
    pageCount_->setText(QStringLiteral("%1 ページ").arg(preview_->pageCount()));
}

void ReportView::takeBackFocus() {
    // The file and print dialogs, the progress and the message boxes leave the keyboard with
    // whichever window the desktop picks; Esc must close the preview at the first press.
    if (!isVisible())
        return;
    activateWindow();
    preview_->setFocus(Qt::OtherFocusReason);
}

void ReportView::print() {
    const AtScopeEnd back{[this] { takeBackFocus(); }};
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(report_.jobTitle));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int pages = 0;
    if (!paintWithProgress(QStringLiteral("印刷しています…"), [&](const render::Progress& progress) {
            pages = render::paintReport(report_, printer, progress);
        })) {
        messages_.information(this, QStringLiteral("印刷を中断しました。"));
        return;
    }
    if (pages == 0)
        messages_.warning(this, QStringLiteral("印刷できませんでした。"));
}

bool ReportView::paintWithProgress(const QString& text,
                                   const std::function<void(const std::function<bool(int, int)>&)>& paint) {
    // A long report (a complete ledger runs to thousands of pages) shows its progress and may be stopped.
    QProgressDialog progress(text, QStringLiteral("中　　断"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    bool stopped = false;
    paint([&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        progress.setLabelText(text + QStringLiteral(" %1 / %2 ページ").arg(done).arg(total));
        stopped = progress.wasCanceled();
        return !stopped;
    });
    progress.reset();
    return !stopped;
}

QString ReportView::chooseFile(const QString& caption, const QString& extension, const QString& filter) {
    const QString suggested = QDir::home().filePath(fileStem(report_.jobTitle) + extension);
    QString file =
        chooseFile_ ? chooseFile_(this, suggested) : QFileDialog::getSaveFileName(this, caption, suggested, filter);
    if (!file.isEmpty() && !file.endsWith(extension, Qt::CaseInsensitive))
        file += extension;
    return file;
}

QString ReportView::savePdf() {
    const AtScopeEnd back{[this] { takeBackFocus(); }};
    const QString file =
        chooseFile(QStringLiteral("PDF保存"), QStringLiteral(".pdf"), QStringLiteral("PDF ファイル (*.pdf)"));
    if (file.isEmpty())
        return {};
    bool cancelled = false;
    try {
        store::writeOutputFile(file.toStdString(), [&](const std::string& temp) {
            paintWithProgress(QStringLiteral("PDFファイルを作成しています…"), [&](const render::Progress& progress) {
                try {
                    render::writePdf(report_, QString::fromStdString(temp), progress);
                } catch (const render::Cancelled&) {
                    cancelled = true;
                    throw;
                }
            });
        });
    } catch (const Refusal& r) {
        if (cancelled)
            messages_.information(this, QStringLiteral("PDFファイルの作成を中断しました。"));
        else
            messages_.warning(this, QString::fromStdString(r.what()));
        return {};
    } catch (const std::exception&) {
        messages_.warning(this, QStringLiteral("PDFファイルを保存できませんでした。\n") + file);
        return {};
    }
    messages_.information(this, QStringLiteral("PDFファイルに保存しました。\n") + file);
    return file;
}

QString ReportView::saveXlsx() {
    const AtScopeEnd back{[this] { takeBackFocus(); }};
    const QString file =
        chooseFile(QStringLiteral("Excel保存"), QStringLiteral(".xlsx"), QStringLiteral("Excel ブック (*.xlsx)"));
    if (file.isEmpty())
        return {};
    if (!saveGuarded(messages_, this, file, QStringLiteral("エクセルファイルを保存できませんでした。\n"),
                     [&](const std::string& temp) { render::writeReportXlsx(report_, temp); }))
        return {};
    messages_.information(this, QStringLiteral("エクセルファイルに出力しました。\n") + file);
    return file;
}

// CSV in Shift_JIS, what Japanese spreadsheets open by default; a report holding a character that
// Shift_JIS lacks is written in UTF-8 (with a byte-order mark) if the user agrees.
QString ReportView::saveCsv() {
    const AtScopeEnd back{[this] { takeBackFocus(); }};
    const QString file =
        chooseFile(QStringLiteral("CSV保存"), QStringLiteral(".csv"), QStringLiteral("CSV ファイル (*.csv)"));
    if (file.isEmpty())
        return {};
    // Refused before any question about the encoding is asked.
    if (auto why = store::outputFileRefusal(file.toStdString())) {
        messages_.warning(this, QString::fromStdString(*why));
        return {};
    }
    std::string bytes;
    try {
        bytes = render::reportCsvCp932(report_);
    } catch (const Refusal& e) {
        const auto answer =
            messages_.question(this, QString::fromStdString(e.what()) + QStringLiteral("\nUTF-8 で保存しますか？"),
                               QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return {};
        bytes = "\xEF\xBB\xBF" + render::reportCsv(report_);
    }
    if (!saveGuarded(messages_, this, file, QStringLiteral("CSVファイルを保存できませんでした。\n"),
                     [&](const std::string& temp) {
                         std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                         out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                         out.flush();
                         if (!out)
                             throw std::runtime_error("cannot write " + temp);
                     }))
        return {};
    messages_.information(this, QStringLiteral("CSVファイルに保存しました。\n") + file);
    return file;
}

} // namespace koeki::app
