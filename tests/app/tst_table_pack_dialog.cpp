// "テーブルの最適化": the data path's tables are listed and compacted, with one message at the end.
#include "app_fixture.h"

#include "core/table_pack_dialog.h"

#include <QListWidget>
#include <QPushButton>

using namespace koeki;
using app::TablePackDialog;
using Kind = app::RecordingMessageSink::Kind;

// Compacts a data path made for this test alone, so the deletions and the compaction touch no
// other test's data.
class TestTablePackDialog : public QObject {
    Q_OBJECT

private slots:
    // The whole flow runs in one slot on a fresh installation: it fills and empties denpyou1,
    // compacts, and compares page counts.
    void listsTheDataPathTablesAndCompactsThem() {
        testing::Installation install;
        install.prepareDataPath();
        testing::Run run;
        QVERIFY(core::openProgramDirectory(run.store, run.session, install.programDirectory()));
        core::readProgramHeader(run.store, run.session);
        QVERIFY(core::initialiseDataPath(run.store, run.session, testing::fixtureToday()));
        // Rows deleted leave free pages behind, which the compaction gives back.
        run.store.exec(R"(INSERT INTO "AAA"."denpyou1" (SNo, Sub_No, hizuke, tekiyou1)
                          WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
                          SELECT i, 1, 20160401, printf('%0500d', i) FROM n)");
        // Deleting all 3,000 rows of 500-digit descriptions leaves free pages behind for the
        // compaction to give back.
        run.store.exec(R"(DELETE FROM "AAA"."denpyou1")");
        // Reads SQLite's page count of the attached "AAA" database, the size measure compared
        // before and after.
        auto pages = [&] { return store::asInt(run.store.queryOne(R"(PRAGMA "AAA".page_count)")->at(0)); };
        const auto before = pages();

        TablePackDialog dialog(run.ctx);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("テーブルの最適化"));
        QListWidget* list = dialog.tableList();
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        // The listed names are matched without regard to case.
        for (const char* table : {"denpyou1", "kamoku", "BUMON", "head"})
            QVERIFY2(names.contains(QString::fromUtf8(table), Qt::CaseInsensitive), qPrintable(names.join(',')));

        QCOMPARE(dialog.executeButton()->text(), QStringLiteral("実　　行"));
        QTest::mouseClick(dialog.executeButton(), Qt::LeftButton);
        // The whole run ends with exactly one information message, not one per table.
        QCOMPARE(run.messages.messages().size(), 1);
        QCOMPARE(run.messages.messages().first().kind, Kind::Information);
        QCOMPARE(run.messages.texts().first(), QStringLiteral("テーブルの最適化が終わりました。"));
        QVERIFY2(pages() < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(pages())));
        // After finishing, the dialog stays open with its button enabled, ready to run again.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.executeButton()->isEnabled());
    }
};

QTEST_MAIN(TestTablePackDialog)
#include "tst_table_pack_dialog.moc"
