/*
 * Asks for the corporation name, prefilled from the session, and passes it on OK to
 * core::registerCorporationName. The window closes only when that call returns true; otherwise
 * focus goes back to the field. Cancel rejects without storing anything. Two sample names appear
 * under the field in the placeholder colour.
 */
#include "core/corporation_name_dialog.h"

#include "core/startup.h"
#include "widgets/guarded.h"

#include "widgets/byte_width.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace koeki::app {

CorporationNameDialog::CorporationNameDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setWindowTitle(QStringLiteral("法人名登録"));
    setObjectName(QStringLiteral("CorporationNameDialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("法人名登録"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    name_ = new QLineEdit(QString::fromStdString(ctx_.session.corporationName), this);
    name_->setObjectName(QStringLiteral("corporationName"));
    limitToBytes(name_, 100); // 法人名 holds 100 bytes
    // The field is at least one and a half times the width of the sample text. For example, a
    // 200-pixel text gives a 300-pixel minimum.
    name_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("公益社団（財団）法人○○会")) * 3 / 2);
    layout->addWidget(name_);

    for (const char* example : {"公益社団（財団）法人○○会", "一般社団（財団）法人○○会"}) {
        auto* label = new QLabel(QString::fromUtf8(example), this);
        label->setIndent(8);
        label->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(label);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("中　　断"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Even when cancel has focus, Enter still goes to OK, the default button.
    cancel_->setAutoDefault(false);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The window is fixed at the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok_, &QPushButton::clicked, this, &CorporationNameDialog::onOk);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    name_->setFocus();
}

void CorporationNameDialog::onOk() {
    bool stored = false;
    guarded(ctx_.messages, this,
            [&] { stored = core::registerCorporationName(ctx_.store, ctx_.session, name_->text().toStdString()); });
    if (stored)
        accept();
    else
        name_->setFocus();
}

} // namespace koeki::app
