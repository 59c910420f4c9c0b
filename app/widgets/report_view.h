#pragma once
// The preview every printed report opens in: the pages as they will print, and buttons to print,
// save as PDF, as an Excel workbook and as CSV.
#include "reports/report.h"
#include "widgets/grid_export.h" // FileChooser
#include "widgets/message_sink.h"

#include <QDialog>
#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

namespace koeki::app {

class ReportView : public QDialog {
    Q_OBJECT
public:
    // Opens maximised, titled with the report's job title. Messages go to `messages`.
    ReportView(reports::Report report, MessageSink& messages, QWidget* parent = nullptr);

    // Replaces the save-file dialogs (tests): gets the suggested path with its extension.
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    int pageCount() const;
    QPrintPreviewWidget* preview() const { return preview_; }

    // The toolbar's work; each returns the file written, or empty when cancelled or failed.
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

    reports::Report report_;
    MessageSink& messages_;
    FileChooser chooseFile_;
    QPrinter printer_{QPrinter::HighResolution}; // the preview's pages
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* pages_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    bool keepTop_ = true; // until the user scrolls
};

} // namespace koeki::app
