#pragma once
// "予算差異等のポップアップ": a small tool window beside the entry grid with an account's budget and
// the year's movements for a unit. It never takes the focus, so typing goes on in the grid; Esc
// (in the grid or on the popup) closes it.
#include "core/app_context.h"

#include <QFrame>

#include <string>

class QLabel;

namespace koeki::app {

class AccountPopup : public QFrame {
    Q_OBJECT
public:
    explicit AccountPopup(AppContext& ctx, QWidget* parent);

    // Reads the figures of (unit, code) and shows them below `anchor`. False when they could not
    // be read (the reason was reported).
    bool showFor(int unit, const std::string& code, QWidget* anchor);

    QLabel* accountLabel() const { return account_; }
    // The figure labels in the order 予算, 期首繰越, 借方累計, 貸方累計, 残高, 予算残.
    QLabel* figure(int i) const { return figures_[i]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& ctx_;
    QLabel* account_;
    QLabel* figures_[6];
};

} // namespace koeki::app
