// The keys and fields of "仕訳入力": what Enter and the arrows do in each field, the lookups of
// accounts and sub-accounts, and what leaving a field stores in the entry buffer.
#include "vouchers/voucher_entry_window.h"

#include "masters/picker_account.h"
#include "masters/picker_sub_account.h"
#include "vouchers/account_popup.h"
#include "vouchers/dictionary_dialog.h"
#include "vouchers/entry_fields.h"
#include "vouchers/learning_box.h"
#include "widgets/guarded.h"

#ifndef Q_MOC_RUN
#include "vouchers/learning.h"
#endif

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace koeki::app {

namespace {

using F = EntryField;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

F sideField(bool debit, F debitField) {
    return debit ? debitField : static_cast<F>(static_cast<int>(debitField) + static_cast<int>(F::CreditCode));
}

bool isCode(F f) {
    return f == F::DebitCode || f == F::CreditCode;
}
bool isSub(F f) {
    return f == F::DebitSub || f == F::CreditSub;
}
bool isAmount(F f) {
    return f == F::DebitAmount || f == F::CreditAmount;
}
bool isClass(F f) {
    return f == F::DebitClass || f == F::CreditClass;
}

bool windowSwitch(const QFocusEvent* e) {
    // A picker, a message box or another program took the focus for a while: the field's visit goes on.
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

} // namespace

// Sees every event of the grid fields and of the year, month, day and search fields, since
// buildEntryPage installs it on them. Events of anything that is not a QLineEdit, and every event
// while no entry buffer exists, go on to QDialog.
bool VoucherEntryWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || !buffer_)
        return QDialog::eventFilter(watched, event);
    // locate gives the line and field of a grid field; for the header fields it gives nothing, and
    // their keys go to dateKey.
    const auto at = grid_->locate(edit);

    switch (event->type()) {
    case QEvent::FocusIn:
        // Getting the focus back after a window switch, in the field already being visited, does
        // not start a new visit. A new visit would reset acceptedInVisit_ and codeOnEntry_. Any
        // other focus-in starts a visit and leaves the previous field first.
        if (!(windowSwitch(static_cast<QFocusEvent*>(event)) && edit == visiting_))
            enterField(edit);
        break;
    case QEvent::FocusOut:
        // Only a real move away from the visited field commits it, so the field is stored once,
        // when the user actually leaves it. A FocusOut from a field that is no longer visiting_
        // does nothing, because moveFocus has already left it.
        if (!windowSwitch(static_cast<QFocusEvent*>(event)) && edit == visiting_)
            leaveField(edit);
        break;
    case QEvent::MouseButtonPress:
        // A name cannot be typed into: a click on it goes to the amount of its side.
        if (at && isNameField(at->field)) {
            // sideField picks the debit or credit amount by the side of the name. Returning true
            // swallows the click, so a name field never gets the cursor.
            focusField(at->row, sideField(isDebitField(at->field), F::DebitAmount));
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Only an account name field opens the budget popup by double click, and only with the
        // popup box ticked. popupField_ becomes the visited field, so leaving that field hides the
        // popup again (leaveField). The double click itself is consumed.
        if (at && (at->field == F::DebitName || at->field == F::CreditName) && popupBox_->isChecked()) {
            showAccountPopup(at->row, at->field == F::DebitName, edit);
            popupField_ = visiting_;
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Page Up and Page Down would scroll the grid instead.
        if (windowKey(key))
            return true;
        // Escape is taken only while the popup is shown. Otherwise it goes on to the field
        // handlers and, if they do not handle it, to the dialog.
        if (key->key() == Qt::Key_Escape && popup_->isVisible()) {
            popup_->hide();
            return true;
        }
        // The value returned decides whether the key reaches the QLineEdit: true swallows it,
        // false lets the field or the dialog handle it.
        if (at)
            return fieldKey(edit, *at, key);
        return dateKey(edit, key);
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- keys ----

bool VoucherEntryWindow::fieldKey(QLineEdit* edit, FieldAt at, QKeyEvent* key) {
    const int row = at.row;
    const F f = at.field;
    // The keypad flag is masked off, so Enter, the arrows, '.' and '/' from the numeric keypad
    // count as plain keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const QString text = key->text();

    // '*' in a debit code copies the line above into this one, together with its codeChanged_
    // flags, so a later amountEnter treats the copied accounts as the line above did. The key is
    // swallowed even on the first line, where nothing is copied, so '*' is never typed into a
    // code.
    if (f == F::DebitCode && text == QLatin1String("*")) {
        if (row >= 1) {
            guarded(ctx_.messages, this, [&] { buffer_->copyPreviousRow(row); });
            codeChanged_[static_cast<std::size_t>(row)] = codeChanged_[static_cast<std::size_t>(row - 1)];
            showRow(row);
            focusField(row, F::Description1);
        }
        return true;
    }
    // '.' and '/' in an amount are not typed as characters. amountKey rewrites the whole text
    // through vouchers::amountKeystroke instead.
    if (isAmount(f) && (text == QLatin1String(".") || text == QLatin1String("/"))) {
        amountKey(edit, text.at(0).toLatin1());
        return true;
    }
    const bool description = f == F::Description1 || f == F::Description2;
    if (description && mods == Qt::ControlModifier && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
        // Ctrl with ← → moves the cursor in the text; the plain arrows move between fields.
        if (key->key() == Qt::Key_Left)
            edit->cursorBackward(false);
        else
            edit->cursorForward(false);
        return true;
    }
    // Any other key with a modifier is left to the field itself, so Shift with the arrows still
    // selects text.
    if (mods != Qt::NoModifier)
        return false;

    const bool debit = isDebitField(f);
    const int last = vouchers::kEntryRows - 1;
    // go always returns true, so each navigation branch both moves the focus and swallows the key.
    // previousRow and nextRow also swallow the key on the first or last line without moving, so an
    // arrow at the edge of the grid neither leaves the grid nor moves the cursor in the text.
    auto go = [this](int r, F target) {
        focusField(r, target);
        return true;
    };
    auto previousRow = [&] { return row > 0 ? go(row - 1, f) : true; };
    auto nextRow = [&](F target) { return row < last ? go(row + 1, target) : true; };
    // holdsText tells whether a field of the same line shows any text. Down uses it to step into
    // the sub-account or class field only when that field is in use.
    auto holdsText = [&](F target) { return !grid_->field(row, target)->text().isEmpty(); };

    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Each Enter handler decides itself where the focus goes next. Enter in Description2 moves
        // to the next line's debit code, and on the last line it does nothing. In a name field
        // Enter is swallowed without effect.
        if (isCode(f))
            accountEnter(row, debit);
        else if (isSub(f))
            subAccountEnter(row, debit);
        else if (isAmount(f))
            amountEnter(row, debit);
        else if (isClass(f))
            classEnter(row, debit);
        else if (f == F::Description1)
            description1Enter(row);
        else if (f == F::Description2)
            nextRow(F::DebitCode);
        return true;
    case Qt::Key_Up:
        // Up from the first line's debit code goes back to the day field. This closes the loop
        // with dateKey, where Enter or Down in the day comes to the current line's debit code.
        if (f == F::DebitCode && row == 0) {
            moveFocus(day_);
            return true;
        }
        if (isCode(f) || isAmount(f) || f == F::Description1)
            return previousRow();
        if (isSub(f))
            return go(row, sideField(debit, F::DebitCode));
        if (isClass(f))
            return go(row, sideField(debit, F::DebitAmount));
        if (f == F::Description2)
            return go(row, F::Description1);
        return true;
    case Qt::Key_Down:
        if (isCode(f)) {
            const F sub = sideField(debit, F::DebitSub);
            return holdsText(sub) ? go(row, sub) : nextRow(f);
        }
        if (isSub(f))
            return nextRow(sideField(debit, F::DebitCode));
        if (isAmount(f)) {
            const F cls = sideField(debit, F::DebitClass);
            return holdsText(cls) ? go(row, cls) : nextRow(f);
        }
        if (isClass(f))
            return nextRow(sideField(debit, F::DebitAmount));
        if (f == F::Description1)
            return go(row, F::Description2);
        if (f == F::Description2)
            return nextRow(F::Description1);
        return true;
    case Qt::Key_Left:
        // Left walks back along the line. A sub-account or amount goes to its side's code, a class
        // goes to its amount, the credit code goes to the debit amount, and both descriptions go
        // to the credit amount. Names fall to the default.
        switch (f) {
        case F::DebitSub:
            return go(row, F::DebitCode);
        case F::DebitAmount:
            return go(row, F::DebitCode);
        case F::DebitClass:
            return go(row, F::DebitAmount);
        case F::CreditCode:
            return go(row, F::DebitAmount);
        case F::CreditSub:
            return go(row, F::CreditCode);
        case F::CreditAmount:
            return go(row, F::CreditCode);
        case F::CreditClass:
            return go(row, F::CreditAmount);
        case F::Description1:
        case F::Description2:
            return go(row, F::CreditAmount);
        default:
            return false; // the debit code: the cursor moves in the code
        }
    case Qt::Key_Right:
        // Right skips the optional sub-account and class fields. From a code or sub-account it
        // goes to that side's amount, from the debit amount or class to the credit code, and from
        // the credit amount or class to the first description.
        switch (f) {
        case F::DebitCode:
        case F::DebitSub:
            return go(row, F::DebitAmount);
        case F::DebitAmount:
        case F::DebitClass:
            return go(row, F::CreditCode);
        case F::CreditCode:
        case F::CreditSub:
            return go(row, F::CreditAmount);
        case F::CreditAmount:
        case F::CreditClass:
            return go(row, F::Description1);
        default:
            return false; // in the descriptions the cursor moves in the text
        }
    default:
        return false;
    }
}

bool VoucherEntryWindow::dateKey(QLineEdit* edit, QKeyEvent* key) {
    // Handles the keys of the header fields outside the grid. Keys with a modifier are left to the
    // field.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The current grid row, so that Enter in the day returns to the line last worked on rather
    // than to the first line.
    const int row = grid_->currentRow();
    if (edit == year_) {
        // Enter in an empty year stays there but is still swallowed, while Down moves on even when
        // the year is empty. Up is not handled in the year and goes to the field.
        if ((enter && !year_->text().isEmpty()) || key->key() == Qt::Key_Down)
            moveFocus(month_);
        return enter || key->key() == Qt::Key_Down;
    }
    if (edit == month_) {
        if ((enter && !month_->text().isEmpty()) || key->key() == Qt::Key_Down)
            moveFocus(day_);
        else if (key->key() == Qt::Key_Up)
            moveFocus(year_);
        return enter || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    }
    if (edit == day_) {
        // Enter or Down in the day always goes to the grid, whether the day is empty or not.
        // Leaving the day stores nothing; it only hides the saved notice (commitDateField).
        if (enter || key->key() == Qt::Key_Down)
            focusField(row, F::DebitCode);
        else if (key->key() == Qt::Key_Up)
            moveFocus(month_);
        return enter || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    }
    // Enter in the search field is always swallowed, but a search runs only when there is some
    // text.
    if (edit == search_ && enter) {
        if (!search_->text().isEmpty())
            searchNumber();
        return true;
    }
    return false;
}

void VoucherEntryWindow::amountKey(QLineEdit* edit, char key) {
    // The selected part is removed first, so the keystroke acts on what typing over the selection
    // would leave. The rewritten text replaces the whole field, and the cursor goes to its end
    // without selecting.
    QString current = edit->text();
    if (edit->hasSelectedText())
        current.remove(edit->selectionStart(), edit->selectedText().size());
    edit->setText(qs(vouchers::amountKeystroke(current.toStdString(), key)));
    edit->end(false);
}

// ---- visiting fields ----

void VoucherEntryWindow::moveFocus(QLineEdit* edit) {
    // The visited field is left before the focus moves, so its text reaches the buffer before the
    // new field's FocusIn. leaveField clears visiting_, so the FocusOut that setFocus then sends
    // for the old field finds no visit and does nothing.
    if (visiting_ && visiting_ != edit)
        leaveField(visiting_);
    edit->setFocus(Qt::OtherFocusReason);
    // enterField is also called directly, because Qt's setFocus sends no FocusIn while the window
    // is inactive. When FocusIn did arrive, visiting_ already equals edit and this step is
    // skipped.
    if (visiting_ != edit)
        enterField(edit);
    // The whole text is selected, so typing into a field just reached replaces its content.
    edit->selectAll();
}

void VoucherEntryWindow::focusField(int row, EntryField f) {
    // If the grid gives no field, the focus stays where it is.
    if (QLineEdit* edit = grid_->field(row, f))
        moveFocus(edit);
}

void VoucherEntryWindow::enterField(QLineEdit* edit) {
    // Entering the field already visited does nothing, which makes the FocusIn that follows
    // moveFocus harmless.
    if (visiting_ == edit)
        return;
    if (visiting_)
        leaveField(visiting_);
    visiting_ = edit;
    // acceptedInVisit_ records whether an account was accepted during this visit; commitGridField
    // learns the code only then.
    acceptedInVisit_ = false;
    // A refusal in the status line belongs to statusField_: it survives a return into that field
    // and is cleared on entering any other field.
    if (edit != statusField_)
        showStatus(QString());
    const auto at = grid_->locate(edit);
    if (!at)
        return;
    grid_->setCurrentRow(at->row);
    grid_->ensureVisible(edit);
    const auto& r = buffer_->rows()[static_cast<std::size_t>(at->row)];
    // codeOnEntry_ keeps the side's stored code from the start of the visit. Accepting a different
    // code then sets codeChanged_ for the line, and amountEnter passes that flag to
    // applyDefaultTax.
    if (isCode(at->field))
        codeOnEntry_ = qs(isDebitField(at->field) ? r.debit.code : r.credit.code);
    else if (isAmount(at->field))
        edit->setText(plainAmountText(edit->text()));
}

void VoucherEntryWindow::leaveField(QLineEdit* edit) {
    if (edit != visiting_)
        return;
    // visiting_ is cleared before committing, so a warning box opened by the commit, and the focus
    // events around it, cannot leave the same field a second time.
    visiting_ = nullptr;
    // The search field also goes through commitDateField, where it matches no branch, so leaving
    // it only refreshes the era label.
    if (const auto at = grid_->locate(edit))
        commitGridField(*at);
    else
        commitDateField(edit);
    acceptedInVisit_ = false;
    // The popup belongs to one field, and leaving that field hides it.
    if (edit == popupField_) {
        popup_->hide();
        popupField_ = nullptr;
    }
}

bool VoucherEntryWindow::commitDateField(QLineEdit* edit) {
    std::optional<std::string> refusal;
    // An empty year is not checked. The month is checked even when empty, and its text then gives
    // 0.
    if (edit == year_ && !year_->text().isEmpty())
        refusal = vouchers::yearRefusal(year_->text().toInt());
    else if (edit == month_)
        refusal = vouchers::monthRefusal(month_->text().toInt());
    else if (edit == day_)
        savedLabel_->hide();
    showEra();
    if (!refusal)
        return true;
    ctx_.messages.warning(this, qs(*refusal));
    edit->clear();
    // Back into the field once the focus change that left it has ended.
    QTimer::singleShot(0, this, [this, edit] { moveFocus(edit); });
    return false;
}

void VoucherEntryWindow::commitGridField(FieldAt at) {
    const int row = at.row;
    const F f = at.field;
    const bool debit = isDebitField(f);
    auto& r = buffer_->rows()[static_cast<std::size_t>(row)];
    auto& side = debit ? r.debit : r.credit;
    QLineEdit* edit = grid_->field(row, f);
    const QString text = edit->text().trimmed();

    // All the stores below run inside guarded. r and side refer into the buffer's row, so the
    // assignments change the buffer directly. showRow afterwards redraws the line from the buffer,
    // whatever happened.
    guarded(ctx_.messages, this, [&] {
        if (isCode(f)) {
            // An emptied code clears the whole side, but only when the side holds something.
            // Leaving the empty code of an empty line therefore changes nothing.
            if (text.isEmpty()) {
                if (!side.code.empty() || !side.name.empty() || side.amount || !side.subCode.empty() || side.taxClass)
                    buffer_->clearSide(row, debit);
            } else if (text.toStdString() != side.code) {
                // A code typed and left without Enter: a whole code is looked up, a part is dropped.
                if (text.size() >= 5) {
                    // Example: a five-character code that entryAccount finds is stored as if it
                    // had been accepted with Enter. A code it does not find empties the side's
                    // code and name. Four characters or fewer leave the side as it was, and
                    // showRow puts the stored code back on screen.
                    if (auto account = vouchers::entryAccount(ctx_.store, text.toStdString())) {
                        buffer_->setAccount(row, debit, *account);
                        // Index 0 of a line's codeChanged_ pair is the debit side and index 1 the
                        // credit side.
                        codeChanged_[static_cast<std::size_t>(row)][debit ? 0 : 1] =
                            codeOnEntry_.toStdString() != account->code;
                        (debit ? lastDebit_ : lastCredit_) = account->code;
                        // A new debit account starts a new pair, so the credit accepted last no
                        // longer goes with it.
                        if (debit)
                            lastCredit_.clear();
                        acceptedInVisit_ = true;
                    } else {
                        side.code.clear();
                        side.name.clear();
                        buffer_->sync();
                    }
                }
            }
            // What was accepted in this field is learnt.
            if (acceptedInVisit_) {
                // The usual path is this: accountEnter accepts the code and moves the focus on,
                // which leaves this field with acceptedInVisit_ set and the text equal to the
                // stored code. A debit is learnt on its own. A credit is learnt with
                // debitCodeFor(row), and only when both codes have five characters or more.
                if (debit && lastDebit_.size() >= 5)
                    vouchers::learnDebit(ctx_.store, lastDebit_);
                const std::string pairDebit = debitCodeFor(row);
                if (!debit && pairDebit.size() >= 5 && lastCredit_.size() >= 5)
                    vouchers::learnCredit(ctx_.store, pairDebit, lastCredit_);
            }
        } else if (isSub(f)) {
            if (side.code.empty()) {
                // No account, no sub-account.
                if (!side.subCode.empty()) {
                    side.subCode.clear();
                    side.subName.clear();
                    buffer_->sync();
                }
            } else if (text.toStdString() != side.subCode) {
                std::optional<std::string> name;
                if (!text.isEmpty())
                    name = vouchers::entrySubAccountName(ctx_.store, side.code, text.toStdString());
                if (!text.isEmpty() && !name) {
                    // Not stored: the field is visited again with the code selected.
                    fieldRefused_ = true;
                    ctx_.messages.warning(this, qs(vouchers::kMsgBadSubAccountCode));
                    QTimer::singleShot(0, this, [this, edit, text] {
                        moveFocus(edit);
                        edit->setText(text);
                        edit->selectAll();
                    });
                    // This return leaves only the lambda, so showRow still runs.
                    return;
                }
                side.subCode = text.toStdString();
                side.subName = name.value_or("");
                buffer_->sync();
            }
        } else if (isAmount(f)) {
            std::optional<util::Money> amount;
            bool valid = true;
            // An empty amount clears the side's amount. A text that parseAmount rejects leaves the
            // stored amount unchanged, and showRow then shows the stored one.
            if (!text.isEmpty()) {
                amount = util::parseAmount(text.toStdString());
                valid = amount.has_value();
            }
            // Comparing the optionals stores only a real change, including a change from a value
            // to none.
            if (valid && amount != side.amount) {
                side.amount = amount;
                buffer_->sync();
            }
        } else if (isClass(f)) {
            std::optional<int> cls;
            // QString::toInt gives 0 for text that is not a number, so such a text stores class 0.
            if (!text.isEmpty())
                cls = text.toInt();
            if (cls != side.taxClass) {
                side.taxClass = cls;
                // A changed class refreshes the class names rather than calling sync.
                buffer_->refreshTaxClassNames();
            }
        } else if (f == F::Description1 || f == F::Description2) {
            // Descriptions are compared and stored untrimmed, unlike the other fields.
            std::string& d = f == F::Description1 ? r.description1 : r.description2;
            if (edit->text().toStdString() != d) {
                d = edit->text().toStdString();
                buffer_->sync();
            }
        }
    });
    showRow(row);
}

void VoucherEntryWindow::showRow(int row) {
    // The line is redrawn from the buffer, with the visited field passed along, and the totals are
    // redrawn with it.
    grid_->showRow(row, buffer_->rows()[static_cast<std::size_t>(row)], visiting_);
    grid_->showTotals(buffer_->debitTotal(), buffer_->creditTotal());
}

std::string VoucherEntryWindow::debitCodeFor(int row) const {
    // The credit accounts learnt with the line's own debit account; on a line without one (a
    // compound voucher), with the debit account accepted last.
    const auto& code = buffer_->rows()[static_cast<std::size_t>(row)].debit.code;
    return code.empty() ? lastDebit_ : code;
}

// ---- Enter in a field ----

void VoucherEntryWindow::accountEnter(int row, bool debit) {
    // Enter in a code field, debit or credit, finds a code, has it checked, stores the account on
    // the line and moves on.
    const F codeField = sideField(debit, F::DebitCode);
    QLineEdit* edit = grid_->field(row, codeField);
    auto& r = buffer_->rows()[static_cast<std::size_t>(row)];
    auto& side = debit ? r.debit : r.credit;
    const QString text = edit->text().trimmed();

    // 1. The code: typed whole, picked near a typed part, or taken from the learning box.
    std::optional<std::string> code;
    // Five characters or more count as a whole code and open no picker. A shorter text opens the
    // account picker, started from that text.
    if (text.size() >= 5) {
        code = text.toStdString();
    } else if (!text.isEmpty()) {
        if (const auto picked = accountPicker_->choose(text))
            code = picked->code;
    } else {
        // The learnt list is fetched only to see whether the side has any learnt accounts. The box
        // then makes its own choice, and for the credit side it is given the pair's debit code.
        // With nothing learnt, the plain picker opens instead.
        std::vector<vouchers::LearntAccount> learnt;
        guarded(ctx_.messages, this, [&] {
            learnt = debit ? vouchers::debitBox(ctx_.store) : vouchers::creditBox(ctx_.store, debitCodeFor(row));
        });
        if (!learnt.empty()) {
            if (const auto chosen = (debit ? debitBox_ : creditBox_)->choose(debitCodeFor(row)))
                code = chosen->code;
        } else if (const auto picked = accountPicker_->choose()) {
            code = picked->code;
        }
    }
    if (!code) {
        // Closed without a choice: the field keeps what it held.
        edit->setText(qs(side.code));
        focusField(row, codeField);
        return;
    }

    // 2. What entry accepts of it. A code that is not taken stays typed and selected, with the
    // reason in the status line, so it can be corrected at once.
    vouchers::EntryAccountLookup lookup;
    // lookupEntryAccount answers with an account or a refusal text. An empty refusal falls back to
    // the unknown-code message.
    guarded(ctx_.messages, this, [&] { lookup = vouchers::lookupEntryAccount(ctx_.store, *code); });
    const auto& account = lookup.account;
    if (!account) {
        // A refused code is not kept: the side loses its code and name and the line is redrawn.
        // After the redraw the refused code is put back into the field and selected, so showRow
        // does not overwrite it.
        guarded(ctx_.messages, this, [&] {
            side.code.clear();
            side.name.clear();
            buffer_->sync();
        });
        showRow(row);
        focusField(row, codeField);
        edit->setText(qs(*code));
        edit->selectAll();
        // refuseInStatus beeps and ties the message to this field, so the message stays while the
        // field is visited again.
        refuseInStatus(edit, lookup.refusal.empty() ? qs(vouchers::kMsgUnknownAccountCode) : qs(lookup.refusal));
        return;
    }
    showStatus(QString());

    // 3. The side takes it; the sub-account comes next when the account has sub-accounts.
    guarded(ctx_.messages, this, [&] { buffer_->setAccount(row, debit, *account); });
    // The code is compared with the one the field held on entry, so accepting the same account
    // again does not count as a change.
    codeChanged_[static_cast<std::size_t>(row)][debit ? 0 : 1] = codeOnEntry_.toStdString() != account->code;
    if (debit) {
        lastDebit_ = account->code;
        lastCredit_.clear();
    } else {
        lastCredit_ = account->code;
    }
    // This is set before the focus moves on, so leaving this field in focusField learns the code
    // (commitGridField).
    acceptedInVisit_ = true;
    showRow(row);
    // Example: a debit account with sub-accounts goes to DebitSub, and a credit account without
    // them goes to CreditAmount.
    const F next = sideField(debit, account->hasSubAccounts ? F::DebitSub : F::DebitAmount);
    focusField(row, next);

    // 4. The budget popup, until the next field is left.
    if (popupBox_->isChecked()) {
        // The popup is shown only after focusField, because leaving the field named by popupField_
        // hides the popup.
        showAccountPopup(row, debit, grid_->field(row, next));
        popupField_ = grid_->field(row, next);
    }
}

void VoucherEntryWindow::subAccountEnter(int row, bool debit) {
    const F subField = sideField(debit, F::DebitSub);
    QLineEdit* edit = grid_->field(row, subField);
    auto& side = debit ? buffer_->rows()[static_cast<std::size_t>(row)].debit
                       : buffer_->rows()[static_cast<std::size_t>(row)].credit;
    const QString text = edit->text().trimmed();
    const F amount = sideField(debit, F::DebitAmount);
    // Without an account there is nothing for a sub-account to belong to, so Enter just goes on to
    // the amount.
    if (side.code.empty()) {
        focusField(row, amount);
        return;
    }
    std::string sub = text.toStdString();
    // Fewer than three characters open the sub-account picker for this account, started from the
    // typed part. Three or more characters are taken as the code itself. Closing the picker
    // without a choice puts the stored sub-account back.
    if (text.size() < 3) {
        const auto picked = subPicker_->choose(qs(side.code), text);
        if (!picked) {
            edit->setText(qs(side.subCode));
            focusField(row, subField);
            return;
        }
        sub = picked->code;
    }
    std::optional<std::string> name;
    guarded(ctx_.messages, this, [&] { name = vouchers::entrySubAccountName(ctx_.store, side.code, sub); });
    if (!name) {
        // A code the account does not have would be saved without a name and stop the computation.
        ctx_.messages.warning(this, qs(vouchers::kMsgBadSubAccountCode));
        // The focus moves first and the text is set after it, so the refused code is shown
        // selected and can be typed over.
        focusField(row, subField);
        edit->setText(qs(sub));
        edit->selectAll();
        return;
    }
    guarded(ctx_.messages, this, [&] {
        side.subCode = sub;
        side.subName = *name;
        buffer_->sync();
    });
    showRow(row);
    focusField(row, amount);
}

void VoucherEntryWindow::amountEnter(int row, bool debit) {
    // The typed amount goes into the buffer first; the field stays the one being visited.
    commitGridField({row, sideField(debit, F::DebitAmount)});

    // Only a credit amount is checked by the buffer against its line, with a flag telling whether
    // the entry unit is 0. A refusal keeps the focus on the credit amount.
    if (!debit) {
        std::optional<std::string> refusal;
        guarded(ctx_.messages, this, [&] { refusal = buffer_->creditAmountEntered(row, entryUnit_ == 0); });
        showRow(row);
        if (refusal) {
            ctx_.messages.warning(this, qs(*refusal));
            focusField(row, F::CreditAmount);
            return;
        }
    }
    bool toClass = false;
    guarded(ctx_.messages, this, [&] {
        // applyDefaultTax is told whether this side's code changed during entry. When it answers
        // true the focus goes to the class field. Otherwise it goes on to the credit code after a
        // debit, or to the first description after a credit.
        toClass = buffer_->applyDefaultTax(row, debit, codeChanged_[static_cast<std::size_t>(row)][debit ? 0 : 1]);
    });
    showRow(row);
    if (toClass)
        focusField(row, sideField(debit, F::DebitClass));
    else
        focusField(row, debit ? F::CreditCode : F::Description1);
}

void VoucherEntryWindow::classEnter(int row, bool debit) {
    // Leaving the class stores it and refreshes the class names.
    focusField(row, debit ? F::CreditCode : F::Description1);
}

void VoucherEntryWindow::description1Enter(int row) {
    commitGridField({row, F::Description1});
    auto& r = buffer_->rows()[static_cast<std::size_t>(row)];
    // The dictionary opens only for an empty first description on a line that has a code. It is
    // given both codes and the entry unit as text. A choice fills the description; no choice
    // leaves it empty.
    if (r.description1.empty() && r.hasCode()) {
        if (const auto chosen = dictionary_->choose(r.debit.code, r.credit.code, std::to_string(entryUnit_))) {
            guarded(ctx_.messages, this, [&] {
                r.description1 = *chosen;
                buffer_->sync();
            });
            showRow(row);
        }
    }
    // Either way, Enter ends in the second description.
    focusField(row, F::Description2);
}

void VoucherEntryWindow::showStatus(const QString& text) {
    statusLine_->setText(text);
    // The message is no longer tied to a field, so it is cleared on entering any field.
    statusField_ = nullptr;
}

void VoucherEntryWindow::refuseInStatus(QLineEdit* field, const QString& why) {
    QApplication::beep();
    statusLine_->setText(why);
    // The message is tied to this field: entering it again keeps the message, and entering another
    // field clears it.
    statusField_ = field;
}

void VoucherEntryWindow::showLiveTotals(int row, bool debit, const QString& typed) {
    // The totals as the amount being typed would make them, before the field is left.
    const auto& side = debit ? buffer_->rows()[static_cast<std::size_t>(row)].debit
                             : buffer_->rows()[static_cast<std::size_t>(row)].credit;
    // The buffer itself is not changed. Example: with a stored debit of 1,000, typing 1500 adds
    // 500 to the debit total, an emptied field subtracts 1,000, and a text that parseAmount
    // rejects adds nothing.
    const util::Money stored = side.amount.value_or(util::Money());
    const util::Money now = typed.trimmed().isEmpty()
                                ? util::Money()
                                : util::parseAmount(plainAmountText(typed).toStdString()).value_or(stored);
    util::Money debitTotal = buffer_->debitTotal(), creditTotal = buffer_->creditTotal();
    (debit ? debitTotal : creditTotal) += now - stored;
    grid_->showTotals(debitTotal, creditTotal);
}

void VoucherEntryWindow::showAccountPopup(int row, bool debit, QWidget* anchor) {
    const auto& r = buffer_->rows()[static_cast<std::size_t>(row)];
    const std::string& code = debit ? r.debit.code : r.credit.code;
    // A side without an account shows no popup.
    if (code.empty())
        return;
    // New vouchers are entered for the session's unit; a stored one shows its line's unit.
    const int unit = mode_ == Mode::New ? ctx_.session.currentUnit : r.unit.value_or(entryUnit_);
    popup_->showFor(unit, code, anchor);
}

} // namespace koeki::app
