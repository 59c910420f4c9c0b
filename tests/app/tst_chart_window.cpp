// "勘定科目の設定": edits through the grids and the sub-account window reach every named unit's rows
// when the window closes (and nothing does on a template), refused posts keep the row in edit, the
// code jump and its restored position, the hidden renumbering, and the per-unit names window.
#include "app_fixture.h"

#include "core/startup.h"
#include "core/unit_choice.h"
#include "masters/chart.h"
#include "masters/chart_models.h"
#include "masters/chart_propagation.h"
#include "masters/chart_window.h"
#include "masters/sub_account_window.h"
#include "masters/unit_names_window.h"
#include "masters/chart_reports.h"
#include "render/report_painter.h"
#include "reports/report.h"
#include "widgets/entry_grid.h"
#include "widgets/hot_spot.h"
#include "widgets/program_font.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace koeki;
using app::ChartTarget;
using app::ChartWindow;
using app::EntryGrid;

namespace {

masters::Account account(const char* code, const char* name, int a, int b, int c, std::optional<int> d = {},
                         std::optional<int> g = {}) {
    masters::Account acc{code, name, {}};
    acc.flags.a = a;
    acc.flags.b = b;
    acc.flags.c = c;
    acc.flags.d = d;
    acc.flags.g = g;
    return acc;
}

masters::FundLine fundLine(int sno, const char* code, const char* name, int c) {
    masters::FundLine f{sno, code, name, {}};
    f.flags.a = 0;
    f.flags.b = 2;
    f.flags.c = c;
    return f;
}

// Types text the way a user does, Japanese included (keyClicks asserts on non-ASCII).
void type(QWidget* w, const QString& text) {
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Opens the cell's editor, replaces its text and presses Enter (which commits and moves on).
void editCell(EntryGrid* grid, int row, int column, const QString& text) {
    const QModelIndex at = grid->model()->index(row, column);
    grid->setCurrentIndex(at);
    grid->setFocus();
    grid->QAbstractItemView::edit(at);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(at));
    QVERIFY2(editor, "no line editor");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    type(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

int rowWith(QAbstractItemModel* model, int column, const QString& text) {
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, column).data().toString() == text)
            return r;
    return -1;
}

QPushButton* button(QWidget* w, const char* name) {
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestChartWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::Installation> install_;
    std::unique_ptr<testing::Run> run_;

    store::Store& db() { return run_->store; }

    std::string text(const char* sql, std::vector<store::Value> params = {}) {
        auto r = db().queryOne(sql, params);
        return r ? store::asText(r->at(0)) : std::string("<none>");
    }

    std::unique_ptr<ChartWindow> open(ChartTarget target = ChartTarget::dataPath()) {
        auto w = std::make_unique<ChartWindow>(run_->ctx, std::move(target));
        w->show();
        QApplication::setActiveWindow(w.get());
        return w;
    }

private slots:
    void initTestCase() { app::applyProgramFont(); }

    void init() {
        install_ = std::make_unique<testing::Installation>();
        install_->prepareDataPath();
        run_ = std::make_unique<testing::Run>();
        QVERIFY(core::openProgramDirectory(db(), run_->session, install_->programDirectory()));
        core::readProgramHeader(db(), run_->session);
        QVERIFY(core::initialiseDataPath(db(), run_->session, testing::fixtureToday()));

        for (const auto& a : {account("11110", "現金", 0, 1, 0, {}, 1), account("40000", "経常収益計", 3, 2, 1, 1),
                              account("41100", "受取会費", 0, 2, 1, 1), account("41200", "他会計からの繰入", 0, 2, 1)})
            QVERIFY(!masters::saveAccount(db(), a, ""));
        for (const auto& f : {fundLine(100, "41100", "受取会費収入", 1), fundLine(200, "11110", "現金", 1),
                              fundLine(300, "41100", "会費返還支出", 0)})
            QVERIFY(!masters::saveFundLine(db(), f, std::nullopt));
        QVERIFY(!masters::saveSubAccount(db(), {"41100", "001", "正会員"}, ""));
        QVERIFY(!masters::saveSubAccount(db(), {"41100", "002", "賛助会員"}, ""));
        masters::propagateChart(db(), run_->session, true);
        masters::setUnitSubAccountName(db(), 1, "41100", "001", "正会員（一般）");
        run_->messages.clear();
    }

    void cleanup() {
        run_.reset();
        install_.reset();
    }

    // An account renamed in the grid and a sub-account renamed and added in the sub-account
    // window reach every named unit when the window closes; the units' own sub-account names
    // (every unit has one once the chart was pushed) stay only while "部門別の科目名称" is "する".
    // The opening marks the internal-transaction account.
    // The three lists print through the report model: the page shown, every sub-account, and the
    // link check table with the note under it.
    void printedLists() {
        auto w = open();
        std::vector<reports::Report> shown;
        w->showReport = [&](const reports::Report& r) { shown.push_back(r); };
        button(w.get(), "printAccounts")->click();
        w->pages()->setCurrentIndex(1);
        button(w.get(), "printAccounts")->click();
        button(w.get(), "printSubAccounts")->click();
        button(w.get(), "printCheckTable")->click();
        QCOMPARE(shown.size(), std::size_t(4));
        QCOMPARE(QString::fromStdString(shown[0].heading.title), QStringLiteral("勘定科目一覧表"));
        QCOMPARE(shown[0].rows.size(), masters::accounts(db()).size());
        QCOMPARE(QString::fromStdString(shown[1].heading.title), QStringLiteral("資金収支科目一覧表"));
        QCOMPARE(shown[2].rows.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(shown[2].rows[1].cells[3].text), QStringLiteral("賛助会員"));
        QCOMPARE(QString::fromStdString(shown[3].heading.title),
                 QStringLiteral("勘定科目と資金収支科目との連携チェック表"));
        QCOMPARE(QString::fromStdString(shown[3].rows.back().cells[1].text), QStringLiteral("FlgEは小科目フラグ"));
        w->reject();
    }

    // KOEKI_SCREENSHOT_DIR=<dir>: the check table of the 公益 template as a PDF, to look at.
    void checkTablePdf() {
        const QString dir = qEnvironmentVariable("KOEKI_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("only on request");
        store::Store tmpl;
        tmpl.attach(store::Db::AAA, install_->programDirectory() + "Data1/", true);
        tmpl.attach(store::Db::WWW, install_->programDirectory() + "WKData/");
        render::writePdf(masters::checkTableReport(tmpl, run_->session), dir + "/check-table.pdf");
        render::writePdf(masters::accountListReport(tmpl, run_->session), dir + "/account-list.pdf");
    }

    void editsFollowTheUnitsOnClose_data() {
        QTest::addColumn<bool>("perUnitNames");
        QTest::addColumn<QString>("unitOneName");
        QTest::addColumn<QString>("renamedInUnits");
        QTest::newRow("する") << true << "正会員（一般）"
                              << "賛助会員";
        QTest::newRow("しない") << false << "正会員"
                                << "賛助会員Ａ";
    }

    void editsFollowTheUnitsOnClose() {
        QFETCH(bool, perUnitNames);
        QFETCH(QString, unitOneName);
        QFETCH(QString, renamedInUnits);
        auto w = open();
        EntryGrid* grid = w->accountGrid();
        const int row = rowWith(grid->model(), 0, "41100");
        QVERIFY(row >= 0);
        editCell(grid, row, 1, "受取会費等");
        QCOMPARE(grid->currentIndex().column(), 2); // Enter moved on to FlgA
        button(w.get(), "navPost")->click();
        QCOMPARE(masters::account(db(), "41100")->name, std::string("受取会費等"));

        QVERIFY(w->subAccountPanel()->isVisible());
        bool subWindowSeen = false;
        testing::whenModalOpens([&](QDialog* dialog) {
            auto* sub = qobject_cast<app::SubAccountWindow*>(dialog);
            QVERIFY(sub);
            subWindowSeen = true;
            EntryGrid* subGrid = sub->grid();
            editCell(subGrid, 1, 1, "賛助会員Ａ");
            subGrid->setCurrentIndex(subGrid->model()->index(1, 1));
            QTest::keyClick(subGrid, Qt::Key_Down); // on the last row: a new row
            settle();
            QCOMPARE(subGrid->model()->rowCount(), 3);
            QCOMPARE(subGrid->currentIndex().row(), 2);
            editCell(subGrid, 2, 0, "003");
            editCell(subGrid, 2, 1, "特別会員");
            sub->closeButton()->click();
        });
        button(w.get(), "subAccounts")->click();
        QVERIFY(subWindowSeen);

        if (!perUnitNames)
            w->perUnitNamesOff()->click();
        button(w.get(), "close")->click();
        QVERIFY(!w->isVisible());
        QVERIFY2(run_->messages.texts().isEmpty(), qPrintable(run_->messages.texts().join("|")));

        const auto units = masters::namedUnits(db());
        QVERIFY(units.size() >= 3);
        for (int u : units) {
            const store::Value unit{std::int64_t(u)};
            QCOMPARE(text(R"(SELECT "科目名" FROM "AAA"."Mkamoku" WHERE B_ID=? AND code='41100')", {unit}),
                     std::string("受取会費等"));
            QCOMPARE(text(R"(SELECT FlgG FROM "AAA"."Mkamoku" WHERE B_ID=? AND code='41200')", {unit}),
                     std::string("30"));
            QCOMPARE(
                QString::fromStdString(text(
                    R"(SELECT "補助科目名" FROM "AAA"."Mhojokamoku" WHERE B_ID=? AND kamoku_CD='41100' AND hojo_CD='002')",
                    {unit})),
                renamedInUnits);
            QCOMPARE(
                text(
                    R"(SELECT "補助科目名" FROM "AAA"."Mhojokamoku" WHERE B_ID=? AND kamoku_CD='41100' AND hojo_CD='003')",
                    {unit}),
                std::string("特別会員"));
        }
        QCOMPARE(
            QString::fromStdString(text(
                R"(SELECT "補助科目名" FROM "AAA"."Mhojokamoku" WHERE B_ID=1 AND kamoku_CD='41100' AND hojo_CD='001')")),
            unitOneName);
    }

    // A post the chart refuses shows its message, stores nothing and keeps the cursor on the row,
    // still in edit, whether the row is left or "確定" is pressed.
    // A code changed in the grid used to lose the units' opening balances and budgets when the window
    // closed, and left the vouchers on the old code.
    void codeChangedInTheGridKeepsFiguresAndVouchers() {
        db().exec(R"(UPDATE "AAA"."Mkamoku" SET "期首繰越"=50000, "当初予算"=70000 WHERE B_ID=1 AND code='41100')");
        db().exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, Lcode, Rcode, RHcode, Lkingaku, Rkingaku, FlgT)
                     VALUES (10001, 1, 20160401, '11110', '41100', '001', 100, 100, 1))");
        auto w = open();
        EntryGrid* grid = w->accountGrid();
        editCell(grid, rowWith(grid->model(), 0, "41100"), 0, "11110"); // taken
        button(w.get(), "navPost")->click();
        QCOMPARE(run_->messages.texts(), QStringList{QString::fromUtf8(masters::kMsgDuplicateAccountCode)});
        run_->messages.clear();
        editCell(grid, grid->currentIndex().row(), 0, "41150");
        button(w.get(), "navPost")->click();
        QVERIFY(run_->messages.messages().isEmpty());
        settle();
        QCOMPARE(rowWith(w->fundGrid()->model(), 1, "41150"), 0); // the fund page follows
        button(w.get(), "close")->click();
        settle();
        QCOMPARE(text(R"(SELECT "期首繰越" || '/' || "当初予算" FROM "AAA"."Mkamoku" WHERE B_ID=1 AND code='41150')"),
                 std::string("50000/70000"));
        QCOMPARE(text(R"(SELECT count(*) FROM "AAA"."Mkamoku" WHERE code='41100')"), std::string("0"));
        QCOMPARE(text(R"(SELECT Rcode || '-' || RHcode FROM "AAA"."denpyou1" WHERE SNo=10001)"), std::string("41150-001"));
        QCOMPARE(text(R"(SELECT count(*) FROM "AAA"."kamoku2" WHERE code='41150')"), std::string("2"));
        QCOMPARE(text(R"(SELECT "補助科目名" FROM "AAA"."Mhojokamoku" WHERE B_ID=1 AND kamoku_CD='41150' AND hojo_CD='001')"),
                 std::string("正会員（一般）"));
    }

    // Names were cut silently on save; typing stops at the stored width, counted in CP932 bytes.
    void namesStopAtTheirStoredWidth_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("full-width: 20 of 25") << QString(25, QChar(0x3042)) << QString(20, QChar(0x3042));
        QTest::newRow("ASCII: 40 of 45") << QString(45, QLatin1Char('A')) << QString(40, QLatin1Char('A'));
        QTest::newRow("mixed: the wide character that does not fit")
            << QString(39, QLatin1Char('A')) + QChar(0x3042) + QLatin1Char('B')
            << QString(39, QLatin1Char('A')) + QLatin1Char('B');
    }

    void namesStopAtTheirStoredWidth() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto w = open();
        EntryGrid* grid = w->accountGrid();
        const int row = rowWith(grid->model(), 0, "41100");
        editCell(grid, row, 1, typed);
        button(w.get(), "navPost")->click();
        QCOMPARE(QString::fromStdString(masters::account(db(), "41100")->name), kept);
    }

    void refusedPostStaysInEdit_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("leaveRow");
        QTest::newRow("four-character code, row left") << 0 << 0 << "1000" << masters::kMsgBadAccountCode << true;
        QTest::newRow("four-character code, 確定") << 0 << 0 << "1000" << masters::kMsgBadAccountCode << false;
        QTest::newRow("taken code") << 0 << 0 << "11110" << masters::kMsgDuplicateAccountCode << true;
        QTest::newRow("fund line without 連番") << 1 << 1 << "41100" << masters::kMsgNoSequence << true;
    }

    void refusedPostStaysInEdit() {
        QFETCH(int, page);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(bool, leaveRow);
        auto w = open();
        w->pages()->setCurrentIndex(page);
        EntryGrid* grid = page == 0 ? w->accountGrid() : w->fundGrid();
        const int rowsBefore = grid->model()->rowCount();
        grid->setCurrentIndex(grid->model()->index(1, 0));
        button(w.get(), "navInsert")->click();
        QCOMPARE(grid->model()->rowCount(), rowsBefore + 1);
        editCell(grid, 1, column, typed);
        editCell(grid, 1, column + 1, "新しい科目");
        button(w.get(), leaveRow ? "navNext" : "navPost")->click();
        settle();

        QCOMPARE(run_->messages.texts(), QStringList{message});
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(grid->model()->index(1, column).data().toString(), typed);
        QCOMPARE(grid->model()->rowCount(), rowsBefore + 1);
        QCOMPARE(page == 0 ? masters::accounts(db()).size() : masters::fundLines(db()).size(), std::size_t(4 - page));

        // "取消" gives the row up.
        button(w.get(), "navCancel")->click();
        QCOMPARE(grid->model()->rowCount(), rowsBefore);
    }

    // A new row is inserted at the cursor; once stored it takes its place in the table's order
    // (accounts by code, fund lines by 連番) and the cursor goes with it.
    void storedRowTakesItsPlace_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("insertAt");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("finalRow");
        QTest::newRow("account after the last") << 0 << 0 << "50000" << 4;
        QTest::newRow("account between") << 0 << 3 << "20000" << 1;
        QTest::newRow("fund line between") << 1 << 0 << "250" << 2;
    }

    void storedRowTakesItsPlace() {
        QFETCH(int, page);
        QFETCH(int, insertAt);
        QFETCH(QString, key);
        QFETCH(int, finalRow);
        auto w = open();
        w->pages()->setCurrentIndex(page);
        EntryGrid* grid = page == 0 ? w->accountGrid() : w->fundGrid();
        grid->setCurrentIndex(grid->model()->index(insertAt, 0));
        button(w.get(), "navInsert")->click();
        editCell(grid, insertAt, 0, key);
        editCell(grid, insertAt, page == 0 ? 1 : 2, "追加した科目");
        button(w.get(), "navPost")->click();
        QVERIFY(run_->messages.texts().isEmpty());
        QCOMPARE(grid->currentIndex().row(), finalRow);
        QCOMPARE(grid->model()->index(finalRow, 0).data().toString(), key);
        QCOMPARE(grid->model()->rowCount(), page == 0 ? 5 : 4);
        if (page == 0)
            QCOMPARE(masters::account(db(), key.toStdString())->name, std::string("追加した科目"));
        else
            QCOMPARE(masters::fundLines(db())[std::size_t(finalRow)].sno, std::optional<int>(key.toInt()));
    }

    // "後方検索" walks forwards through the fund lines with the account's code, "前方検索"
    // backwards; when nothing further matches the fund page keeps its position.
    void codeJumpKeepsItsPositionWhenNothingMatches() {
        auto w = open();
        w->accountGrid()->setCurrentIndex(
            w->accountGrid()->model()->index(rowWith(w->accountGrid()->model(), 0, "41100"), 0));
        auto sno = [&] { return w->fundGrid()->currentIndex().siblingAtColumn(0).data().toString(); };

        button(w.get(), "searchForward")->click();
        QCOMPARE(w->pages()->currentIndex(), 1);
        QCOMPARE(sno(), QString("100"));
        button(w.get(), "searchForward")->click();
        QCOMPARE(sno(), QString("300"));
        button(w.get(), "searchForward")->click();
        QCOMPARE(sno(), QString("300"));
        button(w.get(), "searchBackward")->click();
        QCOMPARE(sno(), QString("100"));

        // From the account page the backward search starts at the last line.
        w->pages()->setCurrentIndex(0);
        button(w.get(), "searchBackward")->click();
        QCOMPARE(sno(), QString("300"));
        QVERIFY(run_->messages.texts().isEmpty());
    }

    // A double click opens the sub-accounts of a posting account only; a total row is refused
    // and an account without sub-accounts does nothing.
    void doubleClickOnAnAccount_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("total row") << "40000" << QStringList{masters::kMsgNotPostingAccount};
        QTest::newRow("no sub-accounts") << "11110" << QStringList{};
    }

    void doubleClickOnAnAccount() {
        QFETCH(QString, code);
        QFETCH(QStringList, messages);
        auto w = open();
        EntryGrid* grid = w->accountGrid();
        const QRect cell = grid->visualRect(grid->model()->index(rowWith(grid->model(), 0, code), 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        settle();
        QCOMPARE(run_->messages.texts(), messages);
        QCOMPARE(QApplication::activeModalWidget(), w.get());
    }

    // On a template folder the chart is edited in place and no unit's rows change; the
    // sub-account panel never shows there.
    void templateIsEditedWithoutPropagation() {
        auto before = db().query(R"(SELECT B_ID, code, "科目名" FROM "AAA"."Mkamoku" ORDER BY B_ID, code)");
        const std::string folder = install_->programDirectory() + "Data1/";
        auto w = open(ChartTarget::templateFolder(folder));
        QVERIFY(w->editsTemplate());
        EntryGrid* grid = w->accountGrid();
        QVERIFY(grid->model()->rowCount() > 20);
        // A plain posting account given sub-accounts would show the panel on a data path.
        int plain = -1;
        for (int r = 0; r < grid->model()->rowCount() && plain < 0; ++r)
            if (grid->model()->index(r, app::AccountModel::FlgA).data().toString() == "0" &&
                grid->model()->index(r, app::AccountModel::FlgG).data().toString().isEmpty())
                plain = r;
        QVERIFY(plain > 0);
        editCell(grid, plain, app::AccountModel::Sub, "1");
        QVERIFY(!w->subAccountPanel()->isVisible());
        button(w.get(), "navCancel")->click();

        const QString code = grid->model()->index(0, 0).data().toString();
        editCell(grid, 0, 1, "資産の部（改）");
        button(w.get(), "close")->click();
        QVERIFY(!w->isVisible());

        store::Store tmpl;
        tmpl.attach(store::Db::AAA, folder, true);
        QCOMPARE(masters::account(tmpl, code.toStdString())->name, std::string("資産の部（改）"));
        auto after = db().query(R"(SELECT B_ID, code, "科目名" FROM "AAA"."Mkamoku" ORDER BY B_ID, code)");
        QCOMPARE(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            QCOMPARE(after[i].values(), before[i].values());
        QVERIFY(!masters::account(db(), code.toStdString()));
    }

    // The hidden tools appear on a double click; the code renumbering runs only after "はい" and
    // the grids show the new codes at once.
    void hiddenCodeRenumbering() {
        auto w = open();
        QVERIFY(!w->hiddenTools()->isVisible());
        QTest::mouseDClick(w->hiddenToolsSpot(1), Qt::LeftButton);
        QVERIFY(w->hiddenTools()->isVisible());

        run_->messages.queueAnswer(QMessageBox::No);
        run_->messages.queueAnswer(QMessageBox::Yes);
        int executions = 0;
        testing::whenModalOpens([&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>("from")->setText("41100");
            dialog->findChild<QLineEdit*>("to")->setText("41200");
            dialog->findChild<QLineEdit*>("newStart")->setText("42000");
            auto* execute = dialog->findChild<QPushButton*>("execute");
            execute->click(); // "いいえ": nothing happens, the window stays
            ++executions;
            QVERIFY(dialog->isVisible());
            QVERIFY(masters::account(db(), "41100"));
            execute->click();
            ++executions;
        });
        button(w.get(), "renumberCodes")->click();
        QCOMPARE(executions, 2);
        QCOMPARE(run_->messages.texts(), (QStringList{"実行してもよいですか。", "実行してもよいですか。"}));
        QAbstractItemModel* accounts = w->accountGrid()->model();
        QVERIFY(rowWith(accounts, 0, "41100") < 0);
        QCOMPARE(accounts->index(rowWith(accounts, 0, "42000"), 1).data().toString(), QString("受取会費"));
        QCOMPARE(accounts->index(rowWith(accounts, 0, "42010"), 1).data().toString(), QString("他会計からの繰入"));
        QVERIFY(rowWith(w->fundGrid()->model(), 1, "42000") >= 0);
    }

    // "会計別名称変更": with no current unit, unit 1 becomes current; choosing another unit makes it
    // current and shows its names, which are stored as typed; a subtotal unit is refused.
    void unitNamesFollowTheChosenUnit() {
        QVERIFY(!run_->session.hasUnit());
        app::UnitNamesWindow w(run_->ctx, "41100", "受取会費");
        w.show();
        QCOMPARE(run_->session.currentUnit, 1);
        QCOMPARE(w.grid()->model()->index(0, 1).data().toString(), QString("正会員（一般）"));

        QComboBox* units = w.unitSelector();
        units->setFocus();
        const int two = units->findData(2);
        QVERIFY(two >= 0);
        units->setCurrentIndex(two);
        emit units->activated(two);
        QCOMPARE(run_->session.currentUnit, 2);
        QCOMPARE(run_->session.currentUnitName, std::string("特別会計"));
        editCell(qobject_cast<EntryGrid*>(w.grid()), 0, 1, "正会員（特別）");
        QCOMPARE(
            text(
                R"(SELECT "補助科目名" FROM "AAA"."Mhojokamoku" WHERE B_ID=2 AND kamoku_CD='41100' AND hojo_CD='001')"),
            std::string("正会員（特別）"));

        const int subtotal = units->findData(3);
        units->setCurrentIndex(subtotal);
        emit units->activated(subtotal);
        QCOMPARE(run_->messages.texts(), QStringList{core::kMsgSubtotalUnit});
        QCOMPARE(run_->session.currentUnit, 2);
        QCOMPARE(units->currentData().toInt(), 2);
        QCOMPARE(w.shownUnit(), 2);
    }
};

QTEST_MAIN(TestChartWindow)
#include "tst_chart_window.moc"
