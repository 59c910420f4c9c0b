#pragma once
// "財務諸表に対する注記": every note of the data path's standard in its order with its state (計算,
// 記入済, 該当なし, 未記入), and the text of the written ones edited beside the list: a missing note
// starts from the standard wording; "保　存" keeps the text, "該当なし" marks the note, "未記入に戻す"
// forgets it.
#ifndef Q_MOC_RUN
#include "statements/notes.h"
#endif
#include "core/app_context.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace koeki::app {

class NotesWindow : public QDialog {
    Q_OBJECT
public:
    NotesWindow(AppContext& ctx, QWidget* parent = nullptr);

    QTableWidget* list() const { return list_; }
    QPlainTextEdit* editor() const { return editor_; }
    // Selects the note by its number ("2", "4.(4)").
    void selectNote(const QString& number);

private:
    void reload();
    void showCurrent();
    void save();
    void markNotApplicable();
    void forget();
    void offerWording();
    const statements::NoteStatus* current() const;

    AppContext& ctx_;
    std::vector<statements::NoteStatus> notes_;
    QTableWidget* list_;
    QLabel* title_;
    QPlainTextEdit* editor_;
    QPushButton *save_, *notApplicable_, *forget_, *wording_;
};

} // namespace koeki::app
