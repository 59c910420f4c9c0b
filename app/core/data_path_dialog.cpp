/*
 * Asks for the folder the data is kept in, and cannot be closed until one is accepted: reject()
 * does nothing and the title bar has no close button. On the first showing, fill() builds the
 * examples from the fiscal year of today and loads the proposed folder through
 * core::prepareDataPathDialog. Browse turns a picked folder into field text through
 * core::browsedFolderText. OK passes the text to core::acceptDataPath; on refusal it shows the
 * returned message and runs fill() again.
 */
#include "core/data_path_dialog.h"

#include "core/data_paths.h"
#include "core/directories.h"
#include "core/startup.h"
#include "widgets/guarded.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace koeki::app {

namespace {

QLabel* exampleLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Wrapping is off, so the notes keep their own line breaks and widen the window instead.
    label->setWordWrap(false);
    return label;
}

} // namespace

DataPathDialog::DataPathDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), ctx_(ctx) {
    setWindowTitle(QStringLiteral("データパス名の設定"));
    setObjectName(QStringLiteral("TDataPath"));
    setModal(true);
    pickFolder_ = [](QWidget* p, const QString& start) {
        return QFileDialog::getExistingDirectory(p, QStringLiteral("データパス名の設定"), start);
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(10);

    auto* heading = new QLabel(QStringLiteral("データパス名の設定"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    layout->addWidget(noteLabel(QStringLiteral("新しいデータパス名を指定すると、データフォルダは自動作成されます。\n"
                                               "通常はこの例のようにしてください。"),
                                this));

    // The three examples, each with what it means beside it.
    auto* examples = new QFrame(this);
    examples->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(examples);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    relativeExample_ = exampleLabel(examples);
    relativeExample_->setObjectName(QStringLiteral("relativeExample"));
    absoluteExample_ = exampleLabel(examples);
    absoluteExample_->setObjectName(QStringLiteral("absoluteExample"));
    networkExample_ = exampleLabel(examples);
    networkExample_->setObjectName(QStringLiteral("networkExample"));
    grid->addWidget(relativeExample_, 0, 0, Qt::AlignTop);
    grid->addWidget(
        noteLabel(
            QStringLiteral("相対パス名になります。\n"
                           "ドライブ名を指定しない場合は、会計ソフトのフォルダの中にデータフォルダが作成されます。\n"
                           "USBメモリー等で運用する場合はこの方法が便利です。"),
            examples),
        0, 1);
    grid->addWidget(absoluteExample_, 1, 0, Qt::AlignTop);
    grid->addWidget(networkExample_, 2, 0, Qt::AlignTop);
    grid->addWidget(noteLabel(QStringLiteral("ネットワークで運用する場合の例です。\n"
                                             "設定する場合は、ネットワークの管理者に相談してください。"),
                              examples),
                    2, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(examples);

    layout->addWidget(new QLabel(QStringLiteral("この中にデータフォルダができます。"), this));
    programDirectory_ = new QLabel(this);
    programDirectory_->setObjectName(QStringLiteral("programDirectory"));
    programDirectory_->setFrameShape(QFrame::StyledPanel);
    programDirectory_->setFrameShadow(QFrame::Sunken);
    programDirectory_->setMargin(4);
    programDirectory_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(programDirectory_);

    auto* folderRow = new QHBoxLayout;
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    folder_->setAttribute(Qt::WA_InputMethodEnabled, false);
    browse_ = new QToolButton(this);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse_->setText(QStringLiteral("..."));
    browse_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);
    layout->addSpacing(4);
    layout->addLayout(folderRow);

    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    ok_->setMinimumWidth(120);
    okRow->addWidget(ok_);
    layout->addLayout(okRow);

    connect(browse_, &QToolButton::clicked, this, &DataPathDialog::onBrowse);
    connect(ok_, &QPushButton::clicked, this, &DataPathDialog::onOk);
    folder_->setMinimumWidth(480);
}

void DataPathDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!filled_) {
        filled_ = true;
        fill();
    }
}

void DataPathDialog::reject() {
    // No close box and no Esc: the window stays until a folder is accepted.
}

// What the window shows when it becomes active, and again after a refused folder.
void DataPathDialog::fill() {
    // Today comes from the context's function, not straight from the system clock.
    const util::Date today = ctx_.today();
    const int year = core::defaultFiscalYear(today);
    relativeExample_->setText(QString::fromStdString(core::relativeExample(year)));
    absoluteExample_->setText(QString::fromStdString(core::absoluteExample(year, ctx_.session.programDirectory)));
    // The year is zero-padded to four digits, so 987 gives "0987".
    networkExample_->setText(QStringLiteral("(例３) /mnt/kyouyu/%1/").arg(year, 4, 10, QLatin1Char('0')));
    programDirectory_->setText(QString::fromStdString(ctx_.session.programDirectory));

    // On failure, guarded is given core::kMsgBadDataPath as the message, and the field keeps
    // whatever text it had.
    guarded(ctx_.messages, this, QString::fromUtf8(core::kMsgBadDataPath), [&] {
        folder_->setText(QString::fromStdString(core::prepareDataPathDialog(ctx_.store, ctx_.session, today)));
    });
    folder_->setFocus();
    folder_->selectAll();
}

void DataPathDialog::onBrowse() {
    // The picker opens at the field's folder, made absolute against the program directory.
    const QString start =
        QString::fromStdString(core::absoluteDataPath(ctx_.session.programDirectory, folder_->text().toStdString()));
    const QString picked = pickFolder_(this, start);
    if (picked.isEmpty())
        return;
    folder_->setText(
        QString::fromStdString(core::browsedFolderText(ctx_.session.programDirectory, picked.toStdString())));
    folder_->setFocus();
}

void DataPathDialog::onOk() {
    core::AcceptResult result;
    const bool ran = guarded(ctx_.messages, this, QString::fromUtf8(core::kMsgBadDataPath), [&] {
        result = core::acceptDataPath(ctx_.store, ctx_.session, folder_->text().toStdString());
    });
    // Only a call that completed can accept; otherwise result keeps its default values.
    if (ran && result.accepted) {
        accept();
        return;
    }
    // A refusal with a message warns and refills, which replaces the typed text with the prepared
    // folder. A failed call refills after guarded has reported it. A silent refusal keeps the text
    // and only returns focus to the field.
    if (!result.message.empty())
        ctx_.messages.warning(this, QString::fromStdString(result.message));
    if (!ran || !result.message.empty())
        fill();
    else
        folder_->setFocus(); // empty text: refused without a word
}

} // namespace koeki::app
