/*
 * Shows an account's budget and running figures for a unit in a small tool window that never takes
 * the focus. The constructor lays out one bold heading and six caption/value rows. showFor reads
 * the figures, fills the labels, sizes the window to fit and places it under the anchor, keeping
 * it on the anchor's screen. Esc hides it.
 */
#include "vouchers/account_popup.h"

#include "vouchers/entry_fields.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "vouchers/voucher_templates.h"
#endif

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace koeki::app {

AccountPopup::AccountPopup(AppContext& ctx, QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::WindowDoesNotAcceptFocus), ctx_(ctx) {
    setObjectName(QStringLiteral("accountPopup"));
    setWindowTitle(QStringLiteral("予算差異等"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::StyledPanel);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    account_ = new QLabel(this);
    account_->setObjectName(QStringLiteral("account"));
    QFont bold = font();
    bold.setBold(true);
    account_->setFont(bold);
    grid->addWidget(account_, 0, 0, 1, 2);

    const char* captions[] = {"予算", "期首繰越", "借方累計", "貸方累計", "残高", "予算残"};
    // Fixed from the widest amount expected, so the value column keeps its width from one account
    // to the next.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("-999,999,999,999")) + 8;
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), i + 1, 0);
        figures_[i] = new QLabel(this);
        figures_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figures_[i]->setMinimumWidth(width);
        grid->addWidget(figures_[i], i + 1, 1);
    }
    // The balance and what is left of the budget are what one looks for.
    figures_[4]->setFont(bold);
    figures_[5]->setFont(bold);
}

bool AccountPopup::showFor(int unit, const std::string& code, QWidget* anchor) {
    vouchers::AccountFigures f;
    // If the read fails, every label is left untouched and the popup is neither moved nor shown.
    if (!guarded(ctx_.messages, parentWidget(), [&] { f = vouchers::accountFigures(ctx_.store, unit, code); }))
        return false;
    account_->setText(QString::fromStdString(f.code) + QStringLiteral("　") + QString::fromStdString(f.name));
    const util::Money values[] = {f.budget, f.broughtForward, f.debit, f.credit, f.balance, f.budgetLeft};
    for (int i = 0; i < 6; ++i)
        figures_[i]->setText(amountText(values[i]));
    // Must come before the placement below, which clamps with width() and height() and needs the
    // size of the new text.
    adjustSize();

    if (anchor) {
        // Four pixels below the anchor's bottom-left corner, in global coordinates.
        QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
        if (const QScreen* screen = anchor->screen()) {
            const QRect room = screen->availableGeometry();
            // For example, with room.right() 1919, width 300 and x 1700, the popup moves left to x
            // 1619.
            if (at.x() + width() > room.right())
                at.setX(room.right() - width());
            if (at.y() + height() > room.bottom()) // no room below: above the field
                at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        }
        move(at);
    }
    show();
    raise();
    return true;
}

void AccountPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace koeki::app
