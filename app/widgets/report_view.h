#pragma once
// The preview every printed report opens in: the pages as they will print, and buttons to print,
// save as PDF, as an Excel workbook and as CSV.
#include "reports/report.h"
#include "widgets/grid_export.h" // FileChooser
#include "widgets/message_sink.h"

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QToolBar;

namespace koeki::render {
class PagedReport;
}

namespace koeki::app {

class PagePreview;

class ReportView : public QDialog {
    Q_OBJECT
public:
    // Opens maximised, titled with the report's job title. Messages go to `messages`.
    ReportView(reports::Report report, MessageSink& messages, QWidget* parent = nullptr);
    ~ReportView() override;

    // Replaces the save-file dialogs (tests): gets the suggested path with its extension.
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    int pageCount() const;
    PagePreview* preview() const { return preview_; }

    // The toolbar's work; each returns the file written, or empty when cancelled or failed.
    // Printing and the PDF show their progress and may be stopped.
    void print();
    QString savePdf();
    QString saveXlsx();
    QString saveCsv();

    // Scrolls the preview to the top of page 1 (as it opens, fitted to the window's width).
    void showFirstPageTop();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString chooseFile(const QString& caption, const QString& extension, const QString& filter);
    QAction* addButton(const QString& text, const QString& name);
    void updatePageCount();
    // After a toolbar action: this window active again and the keys going to the pages.
    void takeBackFocus();
    // Paints the report on a printer or PDF writer with a progress dialog; false when stopped.
    bool paintWithProgress(const QString& text, const std::function<void(const std::function<bool(int, int)>&)>& paint);

    reports::Report report_;
    MessageSink& messages_;
    FileChooser chooseFile_;
    render::PagedReport* pages_ = nullptr; // owned: the preview's pages, painted as they come into sight
    PagePreview* preview_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    bool keepTop_ = true; // until the user scrolls
};

} // namespace koeki::app
