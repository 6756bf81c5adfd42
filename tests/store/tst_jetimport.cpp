#include "TestSupport.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "platform/RecordNavigator.h"
#include "store/AccessConversion.h"
#include "store/BookFile.h"
#include "store/RecordStore.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <map>

using namespace quill;

namespace {

const QString JetFixtures = QStringLiteral(QUILL_JET_FIXTURES);

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// A writable copy of a fixture, as a reader's own file would be.
QString copyFixture(const QString &name, const QString &to)
{
    writeFile(to, contentOf(JetFixtures + u'/' + name));
    return to;
}

// The book the Access fixtures were made from: ID, page, roman and body of each section.
std::map<int, QStringList> sourceSections()
{
    std::map<int, QStringList> sections;
    const QStringList lines = QString::fromUtf8(contentOf(test::sampleBookPath(QStringLiteral("book.tsv")))).split(u'\n');
    for (const QString &line : lines.mid(1)) {
        const QStringList columns = line.split(u'\t');
        if (columns.size() == 4)
            sections[columns[0].toInt()] = columns;
    }
    return sections;
}

QStringList buildLeftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".kzrn-build");
}

} // namespace

class tst_jetimport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void convertsEverySectionAndNote_data();
    void convertsEverySectionAndNote();
    void convertsInPlaceKeepingTheOriginal();
    void refusesWhatIsNotABook_data();
    void refusesWhatIsNotABook();
    void builderToolConverts();
    void startUpAsksAndConverts();
    void startUpEndsWhenTheReaderSaysNo();
    void startUpReportsAFailedConversion_data();
    void startUpReportsAFailedConversion();

private:
    QString homeBook() const { return home->path() + "/kzrn/kzrn.mdb"; }

    std::unique_ptr<test::TemporaryHome> home;
};

void tst_jetimport::initTestCase()
{
    if (!QFileInfo(JetFixtures).isDir())
        QUILL_SKIP_MISSING(qPrintable("the Access fixtures are not there: " + JetFixtures));
}

void tst_jetimport::init()
{
    home = std::make_unique<test::TemporaryHome>();
}

void tst_jetimport::cleanup()
{
    home.reset();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_jetimport::convertsEverySectionAndNote_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("Jet 4") << "legacy-jet4.mdb";
    QTest::newRow("ACE") << "legacy-ace.accdb";
}

void tst_jetimport::convertsEverySectionAndNote()
{
    QFETCH(QString, fixture);
    const QString original = copyFixture(fixture, home->path() + "/old.mdb");
    const QString output = home->path() + "/kzrn.mdb";
    const auto problem = convertAccessBook(original, output);
    QVERIFY2(!problem, qPrintable(problem.value_or(QString())));
    QCOMPARE(contentOf(original), contentOf(JetFixtures + u'/' + fixture));

    const std::map<int, std::optional<QString>> notes = {
        {1, "A short note"},
        {4, QStringLiteral("Première note: émouvant.\r\nSecond line — ça va, naïve façade, Ærø, Œuvre")},
        {6, QStringLiteral("0123456789").repeated(500)},
        {7, " "},
        {8, QStringLiteral("He said \"it's here\"")},
        {10, QStringLiteral("ἐν ἀρχῇ — Мир")}};
    const std::map<int, QStringList> source = sourceSections();
    const auto book = BookFile::open(output);
    QCOMPARE(book->rowCount(), 60);
    for (int row = 0; row < 60; ++row) {
        const Section section = book->section(row);
        const int id = row + 1;
        QCOMPARE(section.ID, id);
        const QStringList &expected = source.at(id);
        QCOMPARE(section.page, std::optional(expected[1].toInt()));
        if (id == 2 || id == 5 || id == 9)
            QCOMPARE(section.roman, std::nullopt);
        else if (id == 3) // empty in the file; the reader cannot tell it from none
            QVERIFY(section.roman.value_or(QString()).isEmpty());
        else
            QCOMPARE(section.roman, std::optional(expected[2]));
        QCOMPARE(section.body, std::optional(id == 11 ? expected[3] + QStringLiteral(" — café Zürich") : expected[3]));
        const auto note = notes.find(id);
        QCOMPARE(section.note, note == notes.end() ? std::nullopt : note->second);
    }
    QCOMPARE(book->sectionTitles(), QStringList{"HOSEA"});
}

void tst_jetimport::convertsInPlaceKeepingTheOriginal()
{
    const QString book = copyFixture("legacy-jet4.mdb", homeBook());
    writeFile(book + ".jet", "a file of the reader's own");
    QCOMPARE(keptOriginalPath(book), book + ".2.jet");

    QVERIFY(!convertAccessBook(book, book));
    QCOMPARE(contentOf(book + ".2.jet"), contentOf(JetFixtures + "/legacy-jet4.mdb"));
    QCOMPARE(contentOf(book + ".jet"), QByteArray("a file of the reader's own"));
    QVERIFY(!isOldAccessFile(book));
    QCOMPARE(BookFile::open(book)->rowCount(), 60);
    QCOMPARE(buildLeftovers(home->path() + "/kzrn"), QStringList());
}

void tst_jetimport::refusesWhatIsNotABook_data()
{
    QByteArray untitled = contentOf(JetFixtures + "/legacy-jet4.mdb");
    QCOMPARE(untitled.count("HOSEA"), 1); // the one division title, lowered in place
    untitled.replace("HOSEA", "Hosea");

    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("another database") << contentOf(JetFixtures + "/other-jet3.mdb")
                                      << "holds no book: it has no table tblMain.";
    QTest::newRow("no division titles") << untitled << "The division titles of the book in";
    QTest::newRow("not a database") << QByteArray("\0\1\0\0Standard Jet DB\0", 20).repeated(100)
                                    << "could not be read as an Access database.";
    // Cut short, as by a copy that did not finish: the rows are there, most memo pages are not.
    QTest::newRow("cut short") << contentOf(JetFixtures + "/legacy-jet4.mdb").left(120000)
                               << "is damaged: the body of section 2 cannot be read whole.";
}

void tst_jetimport::refusesWhatIsNotABook()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, complaint);
    const QString original = home->path() + "/kzrn.mdb";
    writeFile(original, content);
    for (const QString &output : {home->path() + "/new.mdb", original}) {
        const auto problem = convertAccessBook(original, output);
        QVERIFY(problem);
        QVERIFY2(problem->contains(complaint), qPrintable(*problem));
        QCOMPARE(contentOf(original), content);
        QCOMPARE(QDir(home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
    }
}

void tst_jetimport::builderToolConverts()
{
    const QString output = home->path() + "/kzrn.mdb";
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), {"--convert", JetFixtures + "/legacy-ace.accdb", output});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(BookFile::open(output)->rowCount(), 60);

    tool.start(QStringLiteral(KZRN_BUILD), {"--convert", JetFixtures + "/other-jet3.mdb", home->path() + "/other.mdb"});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("holds no book"));
    QVERIFY(!QFile::exists(home->path() + "/other.mdb"));
}

void tst_jetimport::startUpAsksAndConverts()
{
    copyFixture("legacy-jet4.mdb", homeBook());
    test::MessageRecorder messages(MessageAnswer::Yes);
    auto window = startQuillmere();
    QVERIFY(window);
    QCOMPARE(messages.shown.size(), size_t(1));
    const MessageRequest &question = messages.shown.front();
    QVERIFY(question.text.contains(QDir::toNativeSeparators(homeBook())));
    QVERIFY(question.text.contains("kzrn.mdb.jet"));
    QCOMPARE(question.icon, MessageIcon::Question);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    QCOMPARE(contentOf(homeBook() + ".jet"), contentOf(JetFixtures + "/legacy-jet4.mdb"));

    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  p.3"));
    QVERIFY(window->txtMain->toPlainText().startsWith("The word of the LORD that came unto Hosea"));
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral("A short note"));
    QCOMPARE(window->cmbGoto->currentText(), QStringLiteral("HOSEA"));

    window->txtNote->selectAll();
    QTest::keyClicks(window->txtNote, "Typed after the conversion");
    QTest::mouseClick(window->datMainNavigator->findChild<QToolButton *>("next"), Qt::LeftButton);
    window->close();
    window.reset();
    QCOMPARE(messages.shown.size(), size_t(1));
    RecordStore reader;
    reader.setDatabaseName(homeBook());
    reader.setRecordSource("tblMain");
    reader.refresh();
    QCOMPARE(reader.value(u"note").toString(), QStringLiteral("Typed after the conversion"));
}

void tst_jetimport::startUpEndsWhenTheReaderSaysNo()
{
    copyFixture("legacy-jet4.mdb", homeBook());
    test::MessageRecorder messages(MessageAnswer::No);
    QVERIFY(!startQuillmere());
    QCOMPARE(messages.shown.size(), size_t(1));
    QCOMPARE(messages.shown.front().icon, MessageIcon::Question);
    QCOMPARE(contentOf(homeBook()), contentOf(JetFixtures + "/legacy-jet4.mdb"));
    QCOMPARE(QDir(home->path() + "/kzrn").entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
    QVERIFY(!QFile::exists(settingsFilePath()));
}

void tst_jetimport::startUpReportsAFailedConversion_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("not a book") << "other-jet3.mdb" << false << "holds no book";
    QTest::newRow("folder cannot be written") << "legacy-jet4.mdb" << true << "could not";
}

void tst_jetimport::startUpReportsAFailedConversion()
{
    QFETCH(QString, fixture);
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, complaint);
    copyFixture(fixture, homeBook());
    std::optional<test::ReadOnlyFile> lockedFolder;
    if (readOnlyFolder) {
        lockedFolder.emplace(home->path() + "/kzrn");
        if (!lockedFolder->ok())
            QSKIP("this file system cannot make the folder read-only");
    }
    test::MessageRecorder messages(MessageAnswer::Yes);
    QVERIFY(!startQuillmere());
    QCOMPARE(messages.shown.size(), size_t(2));
    const MessageRequest &stop = messages.shown.back();
    QVERIFY2(stop.text.contains(complaint), qPrintable(stop.text));
    QVERIFY(stop.text.endsWith("The book was not converted, and its file is as it was."));
    QCOMPARE(stop.icon, MessageIcon::Stop);
    QCOMPARE(contentOf(homeBook()), contentOf(JetFixtures + u'/' + fixture));
    QCOMPARE(QDir(home->path() + "/kzrn").entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
    QVERIFY(!QFile::exists(settingsFilePath()));
}

QUILL_TEST_MAIN(tst_jetimport)

#include "tst_jetimport.moc"
