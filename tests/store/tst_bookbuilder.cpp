#include "TestSupport.h"
#include "store/BookBuilder.h"
#include "store/RecordStore.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace quill;

class tst_bookbuilder : public QObject {
    Q_OBJECT

private slots:
    void buildsTheSampleFixture();
    void refusesBadSources_data();
    void refusesBadSources();
    void keepsAnExistingBookWhenTheSourceIsBad();
    void toolReplacesABookWithNotesOnlyWhenForced();
    void toolMakesTheBooksFolder_data();
    void toolMakesTheBooksFolder();

private:
    QString write(const QString &name, const QByteArray &content);
    QTemporaryDir folder;
};

QString tst_bookbuilder::write(const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

void tst_bookbuilder::buildsTheSampleFixture()
{
    const QString output = folder.filePath(QStringLiteral("kzrn.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output));
    RecordStore store;
    store.setDatabaseName(output);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    QCOMPARE(store.recordCount(), 30);
    QCOMPARE(store.sectionTitles().size(), 12);
    QCOMPARE(store.sectionTitles().last(), QStringLiteral("MALACHI"));
    store.findFirst(QStringLiteral("ID = 2"));
    QVERIFY(store.value(u"roman").isNull());
    QVERIFY(store.value(u"note").isNull());
    QCOMPARE(store.value(u"body").toString(), QStringLiteral("Go, take unto thee a wife."));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".kzrn-build").size(), 0);
}

void tst_bookbuilder::refusesBadSources_data()
{
    const QByteArray header = "ID\tpage\troman\tbody\n";
    const QByteArray twelve = "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\n";
    QByteArray twelveSections;
    for (int i = 0; i < 12; ++i)
        twelveSections += QByteArray::number(i + 1) + "\t3\t" + char('A' + i) + "\tText\n";

    QTest::addColumn<QByteArray>("sections");
    QTest::addColumn<QByteArray>("titles");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("no header") << QByteArray("1\t3\tA\tText\n") << twelve << "sections.tsv, line 1: the header";
    QTest::newRow("three columns") << header + twelveSections + "13\t3\tText\n" << twelve
                                   << "sections.tsv, line 14: has 3 columns instead of 4";
    QTest::newRow("five columns") << header + "1\t3\tA\tText\textra\n" << twelve << "line 2: has 5 columns";
    QTest::newRow("ID not a number") << header + "x1\t3\tA\tText\n" << twelve
                                     << "line 2: the ID \"x1\" is not a whole number";
    QTest::newRow("page not a number") << header + "1\t3.5\tA\tText\n" << twelve
                                       << "line 2: the page \"3.5\" is not a whole number";
    QTest::newRow("duplicate ID") << header + twelveSections + "5\t4\tX\tText\n" << twelve
                                  << "line 14: the ID 5 is used twice";
    QTest::newRow("ID zero") << header + "0\t3\tA\tText\n" << twelve << "line 2: the ID 0 is outside 1 to 32767";
    QTest::newRow("ID too large") << header + "32768\t3\tA\tText\n" << twelve << "the ID 32768 is outside 1 to 32767";
    QTest::newRow("page zero") << header + "1\t0\tA\tText\n" << twelve << "line 2: the page 0 is outside 1 to 65";
    QTest::newRow("page 66") << header + "1\t66\tA\tText\n" << twelve << "the page 66 is outside 1 to 65";
    QTest::newRow("title nobody carries") << header + twelveSections << QByteArray(twelve).replace("K\n", "Z\n")
                                          << "divisions.txt, line 11: no section carries the division title \"Z\"";
    QTest::newRow("eleven titles") << header + twelveSections << QByteArray("A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\n")
                                   << "has 11 division titles instead of 12";
    QTest::newRow("thirteen titles") << header + twelveSections << twelve + "A\n"
                                     << "has 13 division titles instead of 12";
    QTest::newRow("not UTF-8") << header + "1\t3\tA\tCaf\xe9\n" << twelve << "sections.tsv: is not UTF-8 text";
}

void tst_bookbuilder::refusesBadSources()
{
    QFETCH(QByteArray, sections);
    QFETCH(QByteArray, titles);
    QFETCH(QString, complaint);
    const QString output = folder.filePath(QStringLiteral("refused.mdb"));
    const auto problem = buildBook(write("sections.tsv", sections), write("divisions.txt", titles), output);
    QVERIFY(problem);
    QVERIFY2(problem->contains(complaint), qPrintable(*problem));
    QVERIFY(!QFile::exists(output));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".kzrn-build").size(), 0);
}

void tst_bookbuilder::keepsAnExistingBookWhenTheSourceIsBad()
{
    const QString output = folder.filePath(QStringLiteral("existing.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output));
    const QByteArray before = [&] {
        QFile file(output);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    QVERIFY(buildBook(write("bad.tsv", "ID\tpage\troman\tbody\n1\t99\tA\tText\n"),
                      test::fixturePath("small-divisions.txt"), output));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void tst_bookbuilder::toolReplacesABookWithNotesOnlyWhenForced()
{
    const QString output = folder.filePath(QStringLiteral("noted.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output));
    {
        RecordStore store;
        store.setDatabaseName(output);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        QVERIFY(!store.writeNote(QStringLiteral("mine")));
        store.moveNext();
        QVERIFY(!store.writeNote(QStringLiteral("mine too")));
    }
    const QStringList source = {test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output};
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), source);
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains("holds 2 notes that replacing it would drop"));
    QCOMPARE(notesInBook(output), 2);

    tool.start(QStringLiteral(KZRN_BUILD), QStringList{"--force"} + source);
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(notesInBook(output), 0);
}

void tst_bookbuilder::toolMakesTheBooksFolder_data()
{
    QTest::addColumn<QString>("output"); // under the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");
    QTest::newRow("folders not there yet") << "home/kzrn/kzrn.mdb" << 0 << "";
    QTest::newRow("a file where the folder should be")
        << "taken/kzrn.mdb" << 1 << "kzrn-build: %1: its folder %2 cannot be made\n";
}

void tst_bookbuilder::toolMakesTheBooksFolder()
{
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    write("taken", "not a folder");
    const QString path = folder.filePath(output);
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), {test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), path});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), told.isEmpty() ? told : told.arg(path, QFileInfo(path).absolutePath()));
    QCOMPARE(notesInBook(path), 0);
    QCOMPARE(QFileInfo(path).isFile(), exitCode == 0);
    if (exitCode == 0) {
        RecordStore store;
        store.setDatabaseName(path);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        QCOMPARE(store.recordCount(), 30);
    }
}

QTEST_GUILESS_MAIN(tst_bookbuilder)
#include "tst_bookbuilder.moc"
