#include "TestSupport.h"
#include "app/ConversionProcess.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "platform/RecordNavigator.h"
#include "store/AccessBook.h"
#include "store/AccessConversion.h"
#include "store/BoundedConversion.h"
#include "store/OpenBook.h"
#include "store/RecordStore.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Damaged copies of a fixture, as found among the damaged files that the trials convert.
QByteArray cutShort(const QString &fixture, qsizetype bytes)
{
    return contentOf(JetFixtures + u'/' + fixture).chopped(bytes);
}

QByteArray withBitFlipped(const QString &fixture, qsizetype byte, int bit)
{
    QByteArray content = contentOf(JetFixtures + u'/' + fixture);
    content[byte] = char(content[byte] ^ (1 << bit));
    return content;
}

QByteArray withZeros(const QString &fixture, qsizetype start, qsizetype length)
{
    return contentOf(JetFixtures + u'/' + fixture).replace(start, length, QByteArray(length, '\0'));
}

// An ACE book cut short so that the library reading it loops for ever, writing warnings.
QByteArray endlessBook()
{
    return cutShort("legacy-ace.accdb", 115586);
}

// The Jet 3 file with the end of a page of its catalog lost, zeros from a byte on, as a write
// cut short leaves it: the library reads its catalog for ever, warning of a column of type 0 a
// hundred thousand times a second and growing as it goes.
QByteArray jet3PageCutShort()
{
    constexpr qsizetype PageSize = 2048, Page = 47, CutAt = 1838;
    return contentOf(JetFixtures + "/other-jet3.mdb")
        .replace(Page * PageSize + CutAt, PageSize - CutAt, QByteArray(PageSize - CutAt, '\0'));
}

QString writeScript(const QString &path, const QByteArray &commands)
{
    writeFile(path, "#!/bin/sh\n" + commands);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

mode_t permissionsOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

struct ToolRun {
    int exitCode = -1;
    QString output;
    QString error;
};

ToolRun runBuilder(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), arguments);
    tool.waitForFinished();
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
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
    void readsNoMoreMemoryThanTheTextsNeed();
    void convertedBookTakesTheOriginalsPermissions_data();
    void convertedBookTakesTheOriginalsPermissions();
    void builderToolConverts();
    void builderToolKeepsAnAccessBookItWouldReplace();
    void builderToolCarriesTheNotesOfAnAccessBook();
    void builderToolStopsAtTheTimeLimit();
    void conversionIsBoundedInAProcessOfItsOwn_data();
    void conversionIsBoundedInAProcessOfItsOwn();
    void childThatLoopsIsStopped();
    void childThatFailsIsReported_data();
    void childThatFailsIsReported();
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
    const auto book = OpenBook::open(output);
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
    QCOMPARE(OpenBook::open(book)->rowCount(), 60);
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
    // The last pages of the 5,000-character note are missing; the rest of it reads.
    for (const char *fixture : {"legacy-jet4.mdb", "legacy-ace.accdb"})
        QTest::addRow("long note cut, %s", fixture) << cutShort(fixture, 1772)
                                                    << "is damaged: the note of section 6 cannot be read whole.";
    // One bit of the length that section 1's note states, which its row holds: a byte more than
    // the row's, so that a byte of the note would be missing.
    for (const auto &[fixture, header] : {std::pair("legacy-jet4.mdb", 116398), std::pair("legacy-ace.accdb", 345774)})
        QTest::addRow("a note shorter than it says, %s", fixture)
            << withBitFlipped(fixture, header, 0) << "is damaged: the note of section 1 cannot be read whole.";
    // The row of section 11 marked deleted by one bit: the library passes over it.
    QTest::newRow("a section's row lost") << withBitFlipped("legacy-jet4.mdb", 114723, 6)
                                          << "is damaged: only 59 of the 60 sections of its table tblMain can be read.";
    // One bit of the marks of section 60's row, or of the count of values in section 18's: a
    // body would have been read as none.
    QTest::newRow("a text marked empty") << withBitFlipped("legacy-jet4.mdb", 116470, 3)
                                         << "is damaged: the row of section 60 contradicts itself on its body.";
    QTest::newRow("a row's values miscounted") << withBitFlipped("legacy-jet4.mdb", 118101, 1)
                                               << "is damaged: the row of section 18 cannot be read.";
    // One bit of section 11's ID: the section would come out as another, after all the rest.
    QTest::newRow("an ID past 16 bits") << withBitFlipped("legacy-jet4.mdb", 118388, 7)
                                        << "is damaged: a section has the ID 8388619, outside 1 to 32767.";
    // One bit of the body column's number: the library read every body as empty.
    QTest::newRow("a column's number damaged")
        << withBitFlipped("legacy-ace.accdb", 327835, 4)
        << "is damaged: the column definitions of its table tblMain contradict each other.";
    QTest::newRow("cut before its table") << cutShort("legacy-jet4.mdb", 53966)
                                          << "is damaged: its table tblMain cannot be read.";
    QTest::newRow("its table's entry gone") << withZeros("legacy-jet4.mdb", 59717, 103)
                                            << "is damaged: its table tblMain cannot be found.";
    QTest::newRow("its table's name damaged") << withBitFlipped("legacy-jet4.mdb", 59704, 4)
                                              << "is damaged: the name of its table tblMain reads trlMain.";
    QTest::newRow("its table's name in another coding") << withBitFlipped("legacy-jet4.mdb", 59705, 0)
                                                        << "is damaged: the name of its table tblMain reads tŢlMain.";
    // One bit of the catalog's own definition: every name in it reads empty.
    QTest::newRow("the catalog's names lost") << withBitFlipped("legacy-jet4.mdb", 8559, 3)
                                              << "is damaged: its table tblMain cannot be found.";
    // Zero bytes in the middle of a text, which the text's own coding cannot hold.
    QTest::newRow("zeros in a text") << withZeros("legacy-jet4.mdb", 126870, 66)
                                     << "is damaged: the body of section 27 cannot be read whole.";
    QTest::newRow("larger than Access allows") << QByteArray() << "could not be read as an Access database: it is larger";
}

void tst_jetimport::refusesWhatIsNotABook()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, complaint);
    const QString original = home->path() + "/kzrn.mdb";
    writeFile(original, content);
    if (content.isEmpty()) { // a sound book followed by nothing, up to past 2 GB, taking no room
        writeFile(original, contentOf(JetFixtures + "/legacy-jet4.mdb"));
        QVERIFY(QFile(original).resize((qint64(2) << 30) + 4096));
        content = contentOf(JetFixtures + "/legacy-jet4.mdb").leftJustified(1 << 20, '\0');
    }
    for (const QString &output : {home->path() + "/new.mdb", original}) {
        const auto problem = convertAccessBook(original, output);
        QVERIFY(problem);
        QVERIFY2(problem->contains(complaint), qPrintable(*problem));
        QFile kept(original);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.read(content.size()), content);
        QCOMPARE(QDir(home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
    }
}

// The library once sized a buffer for every text of every row by three times the file's size.
// A sound book at the start of a large file (the rest reads as zeros and takes no room) now
// converts in little memory.
void tst_jetimport::readsNoMoreMemoryThanTheTextsNeed()
{
#if defined(__SANITIZE_ADDRESS__)
    QUILL_SKIP_MISSING("the address sanitizer needs more address space than the limit leaves");
#else
    const QString original = copyFixture("legacy-jet4.mdb", home->path() + "/large.mdb");
    QVERIFY(QFile(original).resize(qint64(1900) << 20));
    const QString output = home->path() + "/kzrn.mdb";
    QProcess tool;
    tool.setChildProcessModifier([] {
        const rlimit addressSpace{qint64(1) << 30, qint64(1) << 30};
        ::setrlimit(RLIMIT_AS, &addressSpace);
    });
    tool.start(QStringLiteral(KZRN_BUILD), {"--convert", original, output});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QCOMPARE(OpenBook::open(output)->rowCount(), 60);
#endif
}

void tst_jetimport::convertedBookTakesTheOriginalsPermissions_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("permissions");
    QTest::newRow("in place, shared with the group") << true << 0640;
    QTest::newRow("in place, readable by all") << true << 0644;
    QTest::newRow("to another file") << false << 0604;
}

void tst_jetimport::convertedBookTakesTheOriginalsPermissions()
{
    QFETCH(bool, inPlace);
    QFETCH(int, permissions);
    const QString original = copyFixture("legacy-jet4.mdb", homeBook());
    QCOMPARE(::chmod(QFile::encodeName(original).constData(), mode_t(permissions)), 0);
    const QString output = inPlace ? original : home->path() + "/kzrn/new.mdb";
    QCOMPARE(convertInChildProcess(original, output, bookBuilderPath(), std::chrono::seconds(60)), std::nullopt);
    QCOMPARE(permissionsOf(output), mode_t(permissions));
    QCOMPARE(permissionsOf(inPlace ? original + ".jet" : original), mode_t(permissions));
}

void tst_jetimport::builderToolConverts()
{
    const QString output = home->path() + "/kzrn.mdb";
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), {"--convert", JetFixtures + "/legacy-ace.accdb", output});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(OpenBook::open(output)->rowCount(), 60);

    tool.start(QStringLiteral(KZRN_BUILD), {"--convert", JetFixtures + "/other-jet3.mdb", home->path() + "/other.mdb"});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY(tool.readAllStandardError().contains("holds no book"));
    QVERIFY(!QFile::exists(home->path() + "/other.mdb"));
}

void tst_jetimport::builderToolKeepsAnAccessBookItWouldReplace()
{
    const QString other = copyFixture("legacy-ace.accdb", home->path() + "/other.accdb");
    const QStringList convert = {"--convert", JetFixtures + "/legacy-jet4.mdb", other};
    const ToolRun refused = runBuilder(convert);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.error.contains(other + " is an Access database, whose notes replacing it would drop; it is left "
                                            "as it is. Use --force to replace it anyway."),
             qPrintable(refused.error));
    QCOMPARE(contentOf(other), contentOf(JetFixtures + "/legacy-ace.accdb"));
    QCOMPARE(buildLeftovers(home->path()), QStringList());

    const ToolRun forced = runBuilder(QStringList{"--force"} + convert);
    QCOMPARE(forced.exitCode, 0);
    QCOMPARE(OpenBook::open(other)->rowCount(), 60);
}

// A new edition of the book from its source, with the notes of an old Access book.
void tst_jetimport::builderToolCarriesTheNotesOfAnAccessBook()
{
    const QString output = home->path() + "/kzrn.mdb";
    const ToolRun run = runBuilder({test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output,
                                    "--notes-from", JetFixtures + "/legacy-jet4.mdb"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.error));
    // Section 7's note of one space, what an emptied note leaves behind, is no note.
    QCOMPARE(run.output, QStringLiteral("kzrn-build: 5 notes of %1 carried into %2.\n")
                             .arg(JetFixtures + "/legacy-jet4.mdb", output));
    QCOMPARE(test::noteInFile(output, 4),
             QStringLiteral("Première note: émouvant.\r\nSecond line — ça va, naïve façade, Ærø, Œuvre"));
    QCOMPARE(test::noteInFile(output, 6), QStringLiteral("0123456789").repeated(500));
    QCOMPARE(test::noteInFile(output, 7), QStringLiteral("<null>"));
    QCOMPARE(test::noteInFile(output, 10), QStringLiteral("ἐν ἀρχῇ — Мир"));
    QCOMPARE(test::noteInFile(output, 2), QStringLiteral("<null>"));
    QCOMPARE(QDir(home->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
}

// From the command line as in the program: a file that makes the library loop is stopped at the
// time limit, in the program's words, and of its million warnings only the last few are shown.
void tst_jetimport::builderToolStopsAtTheTimeLimit()
{
    const QString book = homeBook();
    writeFile(book, jet3PageCutShort());
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), {"--convert", book, book});
    QVERIFY(tool.waitForFinished(-1));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QStringList said = QString::fromUtf8(tool.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(said.size(), 5);
    QVERIFY2(QRegularExpression("^kzrn-build: the Access library wrote \\d{4,} lines of warnings; the last 3:$")
                 .match(said[0])
                 .hasMatch(),
             qPrintable(said[0]));
    for (const QString &warning : said.mid(1, 3))
        QCOMPARE(warning, QStringLiteral("  Warning: mdb_col_to_string called on unsupported data type 0."));
    QCOMPARE(said[4], "kzrn-build: " + conversionTookTooLong(book, conversionLimits(jet3PageCutShort().size()).time));
    QCOMPARE(contentOf(book), jet3PageCutShort());
    QCOMPARE(filesIn(home->path() + "/kzrn"), QStringList{"kzrn.mdb"});
}

void tst_jetimport::conversionIsBoundedInAProcessOfItsOwn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("problem"); // BOOK for the book's path
    QTest::addColumn<int>("warningLines");
    QTest::newRow("loops for ever") << "loops" << conversionTookTooLong("BOOK", std::chrono::seconds(1)) << 0;
    QTest::newRow("grows without end") << "grows" << "MEMORY" << 0;
    QTest::newRow("ends by a fault") << "faults" << conversionFaulted("BOOK") << 0;
    QTest::newRow("refuses after a flood of warnings")
        << "floods" << "The file BOOK is damaged: because." << 100000;
    QTest::newRow("stopped part way") << "leaves files" << conversionFaulted("BOOK") << 1;
}

// Whatever the conversion does in its own process, it ends within the limits, its warnings are
// counted and their last lines kept, and the original and its folder are as they were.
void tst_jetimport::conversionIsBoundedInAProcessOfItsOwn()
{
    QFETCH(QString, how);
    QFETCH(QString, problem);
    QFETCH(int, warningLines);
    const QString book = copyFixture("legacy-jet4.mdb", homeBook());
    // The memory limit is counted from what this process already holds, which the converting
    // process starts out sharing.
    QFile statm("/proc/self/statm");
    QVERIFY(statm.open(QIODevice::ReadOnly));
    const qint64 held = statm.readAll().split(' ').value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
    const ConversionLimits limits{std::chrono::seconds(how == "loops" ? 1 : 60), held + (qint64(64) << 20)};
    const std::function<std::optional<QString>()> convert = [&]() -> std::optional<QString> {
        if (how == "loops") {
            for (;;)
                ::pause();
        } else if (how == "grows") {
            for (std::vector<std::unique_ptr<char[]>> taken;; ::usleep(1000)) {
                taken.emplace_back(new char[1 << 20]);
                std::memset(taken.back().get(), 1, 1 << 20);
            }
        } else if (how == "floods") {
            for (int line = 0; line < 100000; ++line)
                std::fprintf(stderr, "Warning: number %d.\n", line);
            return QStringLiteral("The file %1 is damaged: because.").arg(book);
        } else if (how == "leaves files") {
            std::fprintf(stderr, "Warning: stopped part way.\n");
            QFile::copy(book, QStringLiteral("%1/.kzrn-build-%2-a1b2c3").arg(home->path() + "/kzrn").arg(::getpid()));
            ::link(QFile::encodeName(book).constData(), QFile::encodeName(book + ".jet").constData());
        }
        std::signal(SIGABRT, SIG_DFL); // the test library's own handler would write a report
        std::abort();
    };
    const BoundedConversion conversion = convertWithinLimits(book, book, convert, limits);

    const QString expected = problem == "MEMORY" ? conversionTookTooMuchMemory(book, limits.memoryBytes)
                                                 : QString(problem).replace("BOOK", book);
    QCOMPARE(conversion.problem, std::optional(expected));
    QCOMPARE(conversion.warningLines, qint64(warningLines));
    if (how == "floods")
        QCOMPARE(conversion.lastWarnings, QStringList({"Warning: number 99997.", "Warning: number 99998.",
                                                       "Warning: number 99999."}));
    QCOMPARE(contentOf(book), contentOf(JetFixtures + "/legacy-jet4.mdb"));
    QCOMPARE(filesIn(home->path() + "/kzrn"), QStringList{"kzrn.mdb"});
}

// A damaged file can make the library loop for ever: the program stops the conversion at the
// time limit, having kept its windows going, and leaves the original as it was.
void tst_jetimport::childThatLoopsIsStopped()
{
    const QString book = homeBook();
    writeFile(book, endlessBook());
    int ticks = 0;
    QTimer ticking;
    connect(&ticking, &QTimer::timeout, [&ticks] { ++ticks; });
    ticking.start(50);
    QElapsedTimer clock;
    clock.start();
    const auto problem = convertInChildProcess(book, book, bookBuilderPath(), std::chrono::seconds(2));
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(problem);
    QCOMPARE(*problem, QStringLiteral("The conversion of %1 took longer than 2 seconds, as a damaged file can make it "
                                      "do, and was stopped.")
                           .arg(book));
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(contentOf(book), endlessBook());
    QCOMPARE(filesIn(home->path() + "/kzrn"), QStringList{"kzrn.mdb"});
}

void tst_jetimport::childThatFailsIsReported_data()
{
    QTest::addColumn<QByteArray>("builder");
    QTest::addColumn<QString>("complaint");
    // Stopped part way, as the library can stop it: what it began is cleared away.
    QTest::newRow("killed by a fault")
        << QByteArray("touch \"$(dirname \"$3\")/.kzrn-build-$$-a1b2c3\" && ln \"$3\" \"$3.jet\"\n"
                      "echo 'Warning: one' >&2; echo 'Warning: two' >&2; echo 'Warning: three' >&2\n"
                      "echo 'Warning: four' >&2; kill -SEGV $$\n")
        << "The conversion of BOOK stopped with a fault, as a damaged file can make it do.\r\n\r\nIt said "
           "last:\r\nWarning: two\r\nWarning: three\r\nWarning: four";
    // A flood of warnings before its word: only the end is kept, and its word is what the reader sees.
    QTest::newRow("refuses after many warnings")
        << QByteArray("yes 'Warning: mdb_col_to_string called on unsupported data type 0.' | head -n 200000 >&2\n"
                      "echo \"kzrn-build: The file $2 is damaged: because.\" >&2; exit 1\n")
        << "The file BOOK is damaged: because.";
    QTest::newRow("ends in silence") << QByteArray("exit 3\n") << "The conversion of BOOK failed.";
    QTest::newRow("cannot be started") << QByteArray() << "The converter HOME/none could not be started: ";
}

void tst_jetimport::childThatFailsIsReported()
{
    QFETCH(QByteArray, builder);
    QFETCH(QString, complaint);
    const QString book = copyFixture("legacy-jet4.mdb", homeBook());
    const QString program = builder.isEmpty() ? home->path() + "/none" : writeScript(home->path() + "/builder", builder);
    const auto problem = convertInChildProcess(book, book, program, std::chrono::seconds(60));
    QVERIFY(problem);
    const QString expected = QString(complaint).replace("BOOK", book).replace("HOME", home->path());
    QVERIFY2(problem->startsWith(expected), qPrintable(*problem));
    QCOMPARE(contentOf(book), contentOf(JetFixtures + "/legacy-jet4.mdb"));
    QCOMPARE(filesIn(home->path() + "/kzrn"), QStringList{"kzrn.mdb"});
}

void tst_jetimport::startUpAsksAndConverts()
{
    copyFixture("legacy-jet4.mdb", homeBook());
    test::MessageRecorder messages(MessageAnswer::Yes);
    // The program goes on drawing while the converter runs, under the busy pointer.
    bool busyWhileConverting = false;
    QTimer watching;
    connect(&watching, &QTimer::timeout, [&] {
        const QCursor *pointer = QGuiApplication::overrideCursor();
        busyWhileConverting = busyWhileConverting || (pointer && pointer->shape() == Qt::WaitCursor);
    });
    watching.start(1);
    auto window = startQuillmere().window;
    watching.stop();
    QVERIFY(window);
    QVERIFY(busyWhileConverting);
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
    QVERIFY(!startQuillmere().window);
    QCOMPARE(messages.shown.size(), size_t(1));
    QCOMPARE(messages.shown.front().icon, MessageIcon::Question);
    QCOMPARE(contentOf(homeBook()), contentOf(JetFixtures + "/legacy-jet4.mdb"));
    QCOMPARE(QDir(home->path() + "/kzrn").entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
    QVERIFY(!QFile::exists(settingsFilePath()));
}

void tst_jetimport::startUpReportsAFailedConversion_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("not a book") << contentOf(JetFixtures + "/other-jet3.mdb") << false << "holds no book";
    QTest::newRow("folder cannot be written") << contentOf(JetFixtures + "/legacy-jet4.mdb") << true << "could not";
    QTest::newRow("long note cut") << cutShort("legacy-jet4.mdb", 1772) << false
                                   << "is damaged: the note of section 6 cannot be read whole.";
    // One bit that makes the library crash while it reads the file's catalog.
    QTest::newRow("crashes the reader") << withBitFlipped("legacy-ace.accdb", 8247, 5) << false
                                        << "stopped with a fault, as a damaged file can make it do.";
    // Stopped at the time limit, which for a small file is ten seconds.
    QTest::newRow("loops for ever") << endlessBook() << false << "took longer than 10 seconds";
}

void tst_jetimport::startUpReportsAFailedConversion()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, complaint);
    writeFile(homeBook(), content);
    std::optional<test::ReadOnlyFile> lockedFolder;
    if (readOnlyFolder) {
        lockedFolder.emplace(home->path() + "/kzrn");
        if (!lockedFolder->ok())
            QUILL_SKIP_MISSING("this file system cannot make the folder read-only");
    }
    test::MessageRecorder messages(MessageAnswer::Yes);
    QVERIFY(!startQuillmere().window);
    QCOMPARE(messages.shown.size(), size_t(2));
    const MessageRequest &stop = messages.shown.back();
    QVERIFY2(stop.text.contains(complaint), qPrintable(stop.text));
    QVERIFY(stop.text.endsWith("The book was not converted, and its file is as it was."));
    QCOMPARE(stop.icon, MessageIcon::Stop);
    QCOMPARE(contentOf(homeBook()), content);
    QCOMPARE(QDir(home->path() + "/kzrn").entryList(QDir::Files | QDir::Hidden), QStringList{"kzrn.mdb"});
    QVERIFY(!QFile::exists(settingsFilePath()));
}

QUILL_TEST_MAIN(tst_jetimport)

#include "tst_jetimport.moc"
