// Taking in a notes export: the file read back as the export wrote it, its notes merged into the
// book without losing a word, from the File menu and from the command line, and every note of a
// book back byte for byte from its export.
#include "TestSupport.h"
#include "app/frmMain.h"
#include "notes/NotesExport.h"
#include "notes/NotesImport.h"
#include "notes/NotesRecovery.h"
#include "store/BookBackup.h"
#include "store/BookBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <set>
#include <sys/stat.h>

using namespace quill;

// Lets QTest data columns and QFETCH carry a vector of ImportedNote, as
// readsWhatTheExportWrites_data needs.
Q_DECLARE_METATYPE(std::vector<ImportedNote>)

namespace {

// The three bytes an export begins with; the row "byte order mark dropped by an editor" cuts
// exactly these off with sliced(3).
const QByteArray Mark = "\xEF\xBB\xBF";

// Notes on four sections of the fixture book as Export All Notes writes them: a note of one
// character, one that holds a line like a heading, and Greek after the first 65,536 characters.
const QByteArray FourNotes = Mark + "2:1  p.3  (23 characters)\r\nfirst line\r\nsecond line\r\n\r\n"
                                    "4:1  p.4  (1 character)\r\n7\r\n\r\n"
                                    "OBADIAH  p.6  (38 characters)\r\nthe vision\r\nNAHUM  p.8  (9 characters)\r\n\r\n"
                                    "ZEPHANIAH  p.10  (3 characters)\r\n\xF0\x9D\x94\x98\xCE\xBB\xCF\x8C\r\n\r\n";
// What readNotesExport gives for FourNotes: each place without its "(n characters)" part, and each
// text without the CR LF that ends it or the blank line after. The third heading counts 38: 10 for
// "the vision", 2 for CR LF and 26 for "NAHUM  p.8  (9 characters)", so that heading-like line is
// read as note text and not as a fifth note.
const std::vector<ImportedNote> FourNotesRead = {
    {"2:1  p.3", "first line\r\nsecond line"},
    {"4:1  p.4", "7"},
    {"OBADIAH  p.6", "the vision\r\nNAHUM  p.8  (9 characters)"},
    {"ZEPHANIAH  p.10", QString::fromUtf8("\xF0\x9D\x94\x98\xCE\xBB\xCF\x8C")},
};

// Replaces the file's content with the given bytes; a failed open or a short write ends the run
// with qFatal, so no test goes on with a partial file.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// SHA-256 of the file's whole content, used to show that a book is unchanged byte for byte; a file
// that cannot be opened gives an empty array.
QByteArray hashOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// What notes are made of in the round trip: every alphabet, marks that combine, characters
// beyond the first 65,536, CR LF and lone CR line breaks, spaces, and text like the export's own
// headings and the line an import puts between two notes.
const QStringList NotePieces = {
    QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("7"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t"), QStringLiteral("\r\n"), QStringLiteral("\r\n\r\n"), QStringLiteral("\r"), QStringLiteral("("), QStringLiteral(")"),
    QStringLiteral("É"), QStringLiteral("ß"), QStringLiteral("Ἐν ἀρχῇ"), QStringLiteral("λόγος"), QStringLiteral("Привет"), QStringLiteral("שָׁלוֹם"), QStringLiteral("مرحبا"), QStringLiteral("你好"), QStringLiteral("こんにちは"),
    QStringLiteral("한국어"), QStringLiteral("नमस्ते"), QStringLiteral("e\u0301"), QStringLiteral("\u200D"), QStringLiteral("\u202E"), QStringLiteral("\u00A0"), QStringLiteral("\uFEFF"),
    QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9D\x94\x98"),
    QStringLiteral("2:1  p.3  (5 characters)"), QStringLiteral("\r\n\r\nAMOS  p.5  (3 characters)\r\nold"), QStringLiteral("(1 character)"),
    QStringLiteral("--- imported from notes.txt on 2025-03-14 ---"),
};
// Labels are one line: a book's source holds one section a line.
const QStringList LabelPieces = {QStringLiteral("HOSEA"), QStringLiteral("1:2"), QStringLiteral("p.3"), QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("(2 characters)"),
                                 QStringLiteral("Ἐν"), QStringLiteral("你好"), QStringLiteral("x"), QString::fromUtf8("\xF0\x9F\x98\x80")};

// Joins between 1 and most pieces picked at random, with repeats allowed; bounded's upper end is
// exclusive, hence most + 1.
QString randomText(QRandomGenerator &random, const QStringList &pieces, int most)
{
    QString text;
    for (int i = random.bounded(1, most + 1); i > 0; --i)
        text += pieces[random.bounded(int(pieces.size()))];
    return text;
}

QString randomNote(QRandomGenerator &random)
{
    QString note = randomText(random, NotePieces, 12);
    // One note in eight is cut to its first character, so the singular "(1 character)" heading
    // comes up in the round trip.
    if (random.bounded(8) == 0) { // a note of one character
        // Cut by code point through toUcs4, so a first character beyond the first 65,536, two
        // UTF-16 units in a QString, is kept whole.
        const auto characters = note.toUcs4();
        note = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), 1);
    }
    // The book file's notes are read as UTF-8, where a byte order mark at the start is none of
    // the text.
    if (note.startsWith(QChar(0xFEFF)))
        note.prepend(u'a');
    return note;
}

// Sections whose places (label and page) each name one section, about half of them with a note,
// a few of one space, which is none.
std::vector<Section> randomBook(QRandomGenerator &random, int count)
{
    std::vector<Section> sections;
    // Places already given out; a section whose place is taken is dropped, so an import has
    // exactly one section for each place in the file.
    std::set<QString> places;
    // IDs start at 1 and step by 1 to 3, leaving gaps; a dropped section still uses up its ID. The
    // loop stops once count sections are kept, at once when count is 0.
    for (int id = 1; int(sections.size()) < count; id += random.bounded(1, 4)) {
        // Fields in the order ID, page, label, body, note, the same order the aggregates in the LF
        // check and in notesOfOnePlaceGoInBookOrder use.
        Section section{id, std::nullopt, std::nullopt, QStringLiteral("body %1").arg(id), std::nullopt};
        // Nine sections in ten get a page from -2 to 399, so zero and negative pages come up; the
        // tenth has none.
        if (random.bounded(10) > 0)
            section.page = random.bounded(-2, 400);
        if (random.bounded(4) > 0)
            section.roman = random.bounded(2) ? randomText(random, LabelPieces, 4) : QStringLiteral("%1:%2").arg(id).arg(id % 7);
        if (!places.insert(notePlace(section.roman, section.page)).second)
            continue;
        // Of 20 outcomes, 9 give a random note, 1 a note of one space, and the other 10 no note.
        const int kind = random.bounded(20);
        if (kind < 9)
            section.note = randomNote(random);
        else if (kind == 9)
            section.note = QStringLiteral(" ");
        sections.push_back(section);
    }
    return sections;
}

} // namespace

// Each test runs against a fresh program that init starts; running and window() reach it.
class tst_notesimport : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readsWhatTheExportWrites_data();
    void readsWhatTheExportWrites();
    void refusesWhatIsNoExport_data();
    void refusesWhatIsNoExport();
    void roundTripGivesEveryNoteBack();
    void mergeCases_data();
    void mergeCases();
    void notesOfOnePlaceGoInBookOrder();
    void readOnlyBookTakesNothing();
    void commandLineSaysWhatItDid_data();
    void commandLineSaysWhatItDid();
    void commandLineHandsTheFileToTheOpenWindow();

private:
    void chooseFromFileMenu(Qt::Key letter);
    // The notes file the menu, ordering and hand-over tests write, in the running program's home
    // folder.
    QString notesPath() const { return running->home.path() + QStringLiteral("/notes.txt"); }
    // The running book's backup copies; tests compare how many there are before and after an
    // import.
    QStringList backups() const { return bookBackups(running->book, bookBackupFolder()); }

    // Records each dialog the program shows; openFile gives it the path an Open dialog answers
    // with.
    std::unique_ptr<test::DialogRecorder> dialogs;
};

// A new program for every test, so notes and backups of one test never reach the next; keys are
// sent only once its window is active.
void tst_notesimport::init()
{
    running = std::make_unique<test::RunningProgram>();
    dialogs = std::make_unique<test::DialogRecorder>();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

// Torn down in the reverse of init's order.
void tst_notesimport::cleanup()
{
    dialogs.reset();
    running.reset();
}

// As the reader's keys open it: Alt+F, then the entry's underlined letter.
void tst_notesimport::chooseFromFileMenu(Qt::Key letter)
{
    QTest::keyClick(window(), Qt::Key_F, Qt::AltModifier);
    // mnuMain[0] is the menu Alt+F opens; QTRY_VERIFY waits until it shows, so the letter is sent
    // only once the menu is open.
    QTRY_VERIFY(window()->mnuMain[0]->isVisible());
    QTest::keyClick(window()->mnuMain[0], letter);
}

void tst_notesimport::readsWhatTheExportWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::vector<ImportedNote>>("notes");
    QTest::newRow("an export of a book without notes") << Mark << std::vector<ImportedNote>();
    QTest::newRow("a line like a heading, one character, Greek") << FourNotes << FourNotesRead;
    QTest::newRow("byte order mark dropped by an editor") << FourNotes.sliced(3) << FourNotesRead;
    // The row expects the same notes, CR LF inside them included, though "first line\nsecond line"
    // is 22 characters against the heading's 23: LF is read as CR LF.
    QTest::newRow("line breaks made LF by an editor") << QByteArray(FourNotes).replace("\r\n", "\n") << FourNotesRead;
    // A heading with no place: the note is the 2 characters CR LF, then come the CR LF that ends
    // it and the blank line.
    QTest::newRow("a section without label and page")
        << Mark + "(2 characters)\r\n\r\n\r\n\r\n" << std::vector<ImportedNote>{{"", "\r\n"}};
    // "x\ry" is 3 characters; its lone CR stays a lone CR and is not made CR LF.
    QTest::newRow("a label with two spaces in it, and a lone CR")
        << Mark + "A  B  p.3  (3 characters)\r\nx\ry\r\n\r\n" << std::vector<ImportedNote>{{"A  B  p.3", "x\ry"}};
}

void tst_notesimport::readsWhatTheExportWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(std::vector<ImportedNote>, notes);
    const NotesFileRead read = readNotesExport(file);
    // value_or turns a successful read into "<read>", so a refusal fails this comparison with the
    // problem text shown.
    QCOMPARE(read.problem.value_or(QStringLiteral("<read>")), QStringLiteral("<read>"));
    QCOMPARE(read.notes, notes);
    // Writing the read notes back gives the file again, mark restored if it was missing and every
    // break CR LF: replacing "\n" turns each CR LF into "\r\r\n", which the second replace undoes,
    // while a lone CR as in "x\ry" is untouched.
    QCOMPARE(notesExportBytes(read.notes), QByteArray(file.startsWith(Mark) ? file : Mark + file).replace("\n", "\r\n").replace("\r\r\n", "\r\n"));
}

void tst_notesimport::refusesWhatIsNoExport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");
    const QString notAnExport = QStringLiteral("is not a notes export of Quillmere: ");
    // The problem for any file whose first line is not a heading, whatever it holds instead.
    const QString firstLine = notAnExport + QStringLiteral("its first line is not the heading of a note, such as "
                                                            "\"1:2  p.3  (27 characters)\"");
    QTest::newRow("empty file") << QByteArray() << notAnExport + "it is empty";
    // The heading here is well formed, so the encoding problem is expected instead of the
    // first-line one.
    QTest::newRow("not UTF-8") << Mark + "(1 character)\r\n\xFF\r\n\r\n" << notAnExport + "it is not UTF-8 text";
    QTest::newRow("a letter") << QByteArray("Dear reader,\r\nhere are my notes.\r\n") << firstLine;
    // What recoveryText writes, notes saved at the end of a run, is refused on its first line like
    // any other text.
    QTest::newRow("the notes saved at the end of a run")
        << recoveryText(QStringLiteral("/books/kzrn.mdb"), {{3, QStringLiteral("2:1"), 3, QStringLiteral("x")}}, QDateTime()).toUtf8()
        << firstLine;
    // "(1 characters)" and "(01 character)" each give the right length, yet both are refused: the
    // word must agree with the count, and the count has no leading zero.
    QTest::newRow("a heading that miscounts its word") << Mark + "(1 characters)\r\n7\r\n\r\n" << firstLine;
    QTest::newRow("a length with a leading zero") << Mark + "(01 character)\r\n7\r\n\r\n" << firstLine;
    QTest::newRow("cut short") << FourNotes.chopped(4)
                               << "is a damaged notes export: the note under the heading on line 12 is not as long as "
                                  "the heading says";
    QTest::newRow("a note longer than its heading says")
        << QByteArray(FourNotes).replace("(1 character)\r\n7", "(1 character)\r\n77")
        << "is a damaged notes export: the note under the heading on line 5 is not as long as the heading says";
    QTest::newRow("something after the last note") << FourNotes + "P.S. more\r\n"
                                                    << "is a damaged notes export: line 15 is not the heading of a note";
}

void tst_notesimport::refusesWhatIsNoExport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    const NotesFileRead read = readNotesExport(file);
    QCOMPARE(read.problem.value_or(QStringLiteral("<read>")), problem);
    // A refusal keeps none of the notes read before the damage, such as the three whole ones of
    // the "cut short" row.
    QVERIFY(read.notes.empty());
}

// Random books, each exported and the file imported into the same book without notes: every
// note comes back byte for byte, and nothing else comes. QUILL_SEED runs the same books again.
void tst_notesimport::roundTripGivesEveryNoteBack()
{
    // QUILL_SEED, when set, is read as an integer; otherwise a fresh seed is drawn and printed, so
    // a failing run can be repeated.
    const quint32 seed = qEnvironmentVariableIsSet("QUILL_SEED") ? quint32(qEnvironmentVariableIntValue("QUILL_SEED"))
                                                                 : QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    int notesSeen = 0;
    for (int round = 0; round < 12; ++round) {
        // The first book is empty, the second has sections and no note.
        std::vector<Section> sections = randomBook(random, round == 0 ? 0 : random.bounded(20, 60));
        if (round == 1) {
            for (Section &section : sections)
                section.note.reset();
        }
        // Each round has its own folder, so no file of an earlier round is read.
        const QString folder = running->home.path() + QStringLiteral("/round-%1/").arg(round);
        // The same book with every note removed is the import target, so any note it ends with
        // came from the file.
        std::vector<Section> bare = sections;
        for (Section &section : bare)
            section.note.reset();
        // writeBook gives std::nullopt on success; anything else fails the comparison and is
        // shown.
        QCOMPARE(writeBook(sections, {}, folder + QStringLiteral("noted.mdb")), std::nullopt);
        QCOMPARE(writeBook(bare, {}, folder + QStringLiteral("bare.mdb")), std::nullopt);

        const NotesExportReport exported = exportNotes(folder + QStringLiteral("notes.txt"), folder + QStringLiteral("noted.mdb"));
        QVERIFY2(exported.written, qPrintable(exported.message));
        const NotesImportReport imported = importNotes(folder + QStringLiteral("notes.txt"), folder + QStringLiteral("bare.mdb"));
        QVERIFY2(imported.complete, qPrintable(imported.message));
        // isNote decides what counts: a note of one space does not, so its section must stay
        // "<null>" in the bare book, and noted is the count the message must open with.
        const qsizetype noted = std::count_if(sections.begin(), sections.end(), [](const Section &section) { return isNote(section.note); });
        // Singular for one: 1 gives "1 note taken in", 37 gives "37 notes taken in".
        QVERIFY2(imported.message.startsWith(noted == 1 ? QStringLiteral("1 note taken in") : QStringLiteral("%1 notes taken in").arg(noted)),
                 qPrintable(imported.message));
        for (const Section &section : sections) {
            const QString expected = isNote(section.note) ? *section.note : QStringLiteral("<null>");
            // Every section is checked, noted or not; a mismatch names seed, round, ID and place,
            // enough to rerun it with QUILL_SEED.
            QVERIFY2(test::noteInFile(folder + QStringLiteral("bare.mdb"), section.ID) == expected,
                     qPrintable(QStringLiteral("seed %1, round %2, section %3 (%4)").arg(seed).arg(round).arg(section.ID).arg(notePlace(section.roman, section.page))));
        }
        notesSeen += int(noted);
    }
    // Rounds 2 to 11 have notes, 20 to 59 sections each and about 9 in 20 noted, around 180 on
    // average; the check fails if the random books stop carrying notes.
    QVERIFY(notesSeen > 100);

    // A note that another program wrote with LF line breaks comes back with CR LF, as the export
    // holds every line break.
    const QString folder = running->home.path() + QStringLiteral("/lf/");
    // One section, ID 1 on page 3 labelled "1:1", whose note has a bare LF.
    QCOMPARE(writeBook({{1, 3, QStringLiteral("1:1"), QStringLiteral("b"), QStringLiteral("a\nb")}}, {}, folder + QStringLiteral("noted.mdb")), std::nullopt);
    QCOMPARE(writeBook({{1, 3, QStringLiteral("1:1"), QStringLiteral("b"), std::nullopt}}, {}, folder + QStringLiteral("bare.mdb")), std::nullopt);
    QVERIFY(exportNotes(folder + QStringLiteral("notes.txt"), folder + QStringLiteral("noted.mdb")).written);
    QVERIFY(importNotes(folder + QStringLiteral("notes.txt"), folder + QStringLiteral("bare.mdb")).complete);
    QCOMPARE(test::noteInFile(folder + QStringLiteral("bare.mdb"), 1), QStringLiteral("a\r\nb"));
}

// Each case of a note of the file against the book's note on section 3 ("2:1  p.3"), taken in
// from the File menu by the keys.
void tst_notesimport::mergeCases_data()
{
    QTest::addColumn<QString>("inBook"); // "<null>" for none
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("after");  // %1: the line an import puts between two notes
    QTest::addColumn<QString>("told");   // the first line of the message; %1: the book, %2: the file
    QTest::addColumn<int>("backupsMade");
    // "from afar" is 9 characters, as its heading says.
    const QByteArray farNote = Mark + "2:1  p.3  (9 characters)\r\nfrom afar\r\n\r\n";
    const QString taken = QStringLiteral("1 note taken in, written to %1");
    // Rows with this message expect no backup and the book's bytes unchanged.
    const QString nothingWritten = QStringLiteral("0 notes taken in, 1 already in the book; nothing was written to %1");
    QTest::newRow("new") << "<null>" << farNote << "from afar" << taken << 1;
    // The book's single space is replaced by the file's note, not kept beside it.
    QTest::newRow("one space, which is no note") << " " << farNote << "from afar" << taken << 1;
    QTest::newRow("same") << "from afar" << farNote << "from afar" << nothingWritten << 0;
    // The file's "from\r\nafar" is 10 characters, hence "(10"; it counts as the same as the book's
    // "from\nafar", and the book keeps its LF.
    QTest::newRow("same but for its LF line break")
        << "from\nafar" << QByteArray(farNote).replace("from afar", "from\r\nafar").replace("(9", "(10") << "from\nafar"
        << nothingWritten << 0;
    // The book's different note stays first, then the import line naming notes.txt and the day,
    // then the file's note.
    QTest::newRow("different: both kept") << "mine" << farNote << "mine\r\n%1\r\nfrom afar"
                                          << "0 notes taken in, 1 kept beside a different note, written to %1" << 1;
    QTest::newRow("different, written by another program meanwhile")
        << "theirs" << farNote << "theirs\r\n%1\r\nfrom afar"
        << "0 notes taken in, 1 kept beside a different note, written to %1" << 1;
    // The book already holds the file's note after an earlier import line, so it is not added
    // again.
    QTest::newRow("taken in before") << "mine\r\n--- imported from old.txt on 2025-01-01 ---\r\nfrom afar" << farNote
                                     << "mine\r\n--- imported from old.txt on 2025-01-01 ---\r\nfrom afar"
                                     << nothingWritten << 0;
    QTest::newRow("section gone") << "mine" << Mark + "NINEVEH  p.99  (9 characters)\r\nfrom afar\r\n\r\n" << "mine"
                                  << "0 notes taken in, 1 whose section the book does not have; nothing was written to %1"
                                  << 0;
    // chopped(6) leaves "from af", 7 characters under a heading of 9, with nothing after it.
    QTest::newRow("damaged file") << "mine" << farNote.chopped(6) << "mine"
                                  << "The file %2 is a damaged notes export: the note under the heading on line 1 is "
                                     "not as long as the heading says. Nothing was taken in."
                                  << 0;
    QTest::newRow("not a notes export") << "mine" << QByteArray("from afar\r\n") << "mine"
                                        << "The file %2 is not a notes export of Quillmere: its first line is not the "
                                           "heading of a note, such as \"1:2  p.3  (27 characters)\". Nothing was taken in."
                                        << 0;
}

void tst_notesimport::mergeCases()
{
    QFETCH(QString, inBook);
    QFETCH(QByteArray, file);
    QFETCH(QString, after);
    QFETCH(QString, told);
    QFETCH(int, backupsMade);
    // The "meanwhile" row writes the book's note to the file without the window; other rows write
    // it through the window's datMain, and "<null>" rows write nothing.
    if (QTest::currentDataTag() == QLatin1String("different, written by another program meanwhile"))
        test::writeNoteElsewhere(running->book, 3, inBook);
    else if (inBook != QLatin1String("<null>"))
        window()->datMain.writeNote(3, inBook, std::nullopt);
    writeFile(notesPath(), file);
    const QStringList backupsBefore = backups();
    const QByteArray bookBefore = hashOf(running->book);

    // The recorded Open dialog is to answer with the notes file, and the keys then choose Import
    // Notes.
    dialogs->openFile(notesPath());
    chooseFromFileMenu(Qt::Key_I);

    // Exactly one dialog, the Open one titled "Import notes", so the import asks nothing more.
    QCOMPARE(dialogs->shown.size(), size_t(1));
    QCOMPARE(dialogs->shown[0].kind, DialogKind::Open);
    QCOMPARE(dialogs->shown[0].properties.DialogTitle, QStringLiteral("Import notes"));
    // %1 becomes the line importedFromLine makes for notes.txt and today, the line set between two
    // notes.
    QCOMPARE(test::noteInFile(running->book, 3),
             after.replace(QLatin1String("%1"), importedFromLine(QStringLiteral("notes.txt"), QDate::currentDate())));
    QCOMPARE(messages().shown.size(), size_t(1));
    // The message's lines are CR LF separated; its first line holds the counts or the refusal.
    const QStringList lines = messages().shown[0].text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0], QString(told).replace(QLatin1String("%1"), running->book).replace(QLatin1String("%2"), notesPath()));
    // An import that writes leaves exactly one new backup; one that writes nothing leaves none.
    QCOMPARE(backups().size(), backupsBefore.size() + backupsMade);
    if (backupsMade == 0) {
        QCOMPARE(hashOf(running->book), bookBefore);
    } else {
        // The message names the backup that backups() lists last, inside bookBackupFolder.
        QVERIFY(lines.contains(QStringLiteral("The book as it was before is kept in the backup copy %1.")
                                   .arg(bookBackupFolder() + u'/' + backups().last())));
    }
    if (QTest::currentDataTag() == QLatin1String("section gone")) {
        // The second line lists each place not taken in.
        QCOMPARE(lines.value(1), QStringLiteral("Not taken in, as the book has no section of that label and page (they "
                                                "are still in the notes file): NINEVEH  p.99"));
    }
    // Every note the book held is in it still, none put aside in a file.
    QCOMPARE(QDir(QFileInfo(running->book).absolutePath()).entryList({QStringLiteral("*-by-another-program-*")}),
             QStringList());
    // Refusals are the rows whose message begins "The file"; they get the exclamation icon, every
    // other row information.
    const bool refused = told.startsWith(QLatin1String("The file"));
    QCOMPARE(messages().shown[0].icon, refused ? MessageIcon::Exclamation : MessageIcon::Information);
    // The note pane shows the section's note as the book has it now.
    window()->datMain.findFirst(QStringLiteral("ID = 3"));
    // The pane shows LF where the book holds CR LF, and is empty where the book has no note.
    QCOMPARE(window()->txtNote->toPlainText(), QString(test::noteInFile(running->book, 3)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("<null>"), QString()));
}

// Where one label and page stand for several sections, the notes under it go to them in book
// order, and one more than the book has is not taken in.
void tst_notesimport::notesOfOnePlaceGoInBookOrder()
{
    const QString book = running->home.path() + QStringLiteral("/pages/book.mdb");
    // Sections 1 to 3 are on page 3 with no label, so all have the place "p.3"; section 2 holds
    // "mine", section 4 is on page 4.
    QCOMPARE(writeBook({{1, 3, {}, QStringLiteral("a"), {}}, {2, 3, {}, QStringLiteral("b"), QStringLiteral("mine")}, {3, 3, {}, QStringLiteral("c"), {}}, {4, 4, {}, QStringLiteral("d"), {}}},
                       {}, book),
             std::nullopt);
    // Four notes under "p.3" go to sections 1, 2 and 3 in book order; the fourth finds no fourth
    // "p.3" section.
    writeFile(notesPath(), Mark + "p.3  (3 characters)\r\none\r\n\r\n"
                                  "p.3  (3 characters)\r\ntwo\r\n\r\n"
                                  "p.3  (5 characters)\r\nthree\r\n\r\n"
                                  "p.3  (4 characters)\r\nfour\r\n\r\n");
    const NotesImportReport report = importNotes(notesPath(), book);
    QVERIFY(report.complete);
    // "one" and "three" taken in, "two" kept beside "mine", "four" without a section.
    QCOMPARE(report.message.split(QStringLiteral("\r\n")).first(),
             QStringLiteral("2 notes taken in, 1 kept beside a different note, 1 whose section the book does not have, "
                            "written to %1").arg(book));
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("one"));
    QCOMPARE(test::noteInFile(book, 2), QStringLiteral("mine\r\n%1\r\ntwo").arg(importedFromLine(QStringLiteral("notes.txt"), QDate::currentDate())));
    QCOMPARE(test::noteInFile(book, 3), QStringLiteral("three"));
    // Section 4 gets nothing: its place is "p.4", not the file's "p.3".
    QCOMPARE(test::noteInFile(book, 4), QStringLiteral("<null>"));
}

void tst_notesimport::readOnlyBookTakesNothing()
{
    writeFile(notesPath(), FourNotes);
    test::ReadOnlyFile readOnly(running->book);
    // ok() tells whether the book could be made read-only; where it could not, the test is
    // skipped.
    if (!readOnly.ok())
        QSKIP("this file system cannot make a file read-only");
    // The program is started again on the book as it now is, read-only.
    running->restart();
    dialogs->openFile(notesPath());
    // The menu entry is triggered directly here, not by keys.
    window()->mnuImportNotes->trigger();
    QCOMPARE(messages().texts().last(),
             QStringLiteral("No note was taken in, because the book file is read-only. The book file %1 is as it was.")
                 .arg(running->book));
    QVERIFY(backups().isEmpty());
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("<null>"));
}

void tst_notesimport::commandLineSaysWhatItDid_data()
{
    QTest::addColumn<QString>("notes"); // "export", "letter", "missing", "book", "fifo", "none"
    // 0 for a written import, 1 for a refused file, 2 when no file is named.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // %1: the book, %2: the notes file
    QTest::newRow("an export") << "export" << 0 << "4 notes taken in, written to %1";
    QTest::newRow("a letter") << "letter" << 1 << "The file %2 is not a notes export of Quillmere: its first line is not "
                                                   "the heading of a note, such as \"1:2  p.3  (27 characters)\". Nothing "
                                                   "was taken in.";
    QTest::newRow("no file") << "missing" << 1 << "The file %2 is not there. Nothing was taken in.";
    QTest::newRow("the book itself") << "book" << 1 << "The file %2 is not a notes export of Quillmere: it is not UTF-8 text. "
                                                       "Nothing was taken in.";
    // The start must refuse the FIFO and end; run.ended checks it did not wait on it.
    QTest::newRow("a FIFO, never waited on") << "fifo" << 1 << "%2 is not a file. Nothing was taken in.";
    QTest::newRow("no file named") << "none" << 2 << "--import-notes needs the name of the file to read.";
}

// The command line on a book that no program has open; it needs no display.
void tst_notesimport::commandLineSaysWhatItDid()
{
    QFETCH(QString, notes);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // The test's program is ended so no program holds the book, and the start must do the import
    // itself.
    running.reset(); // the book is closed
    // A fresh home with its own fixture book, unrelated to the ended program's.
    auto home = std::make_unique<test::TemporaryHome>();
    const QString book = test::buildFixtureBook(home->path() + QStringLiteral("/kzrn/kzrn.mdb"));
    QString file = home->path() + QStringLiteral("/notes.txt");
    if (notes == QLatin1String("export"))
        writeFile(file, FourNotes);
    else if (notes == QLatin1String("letter"))
        writeFile(file, "Dear reader,\r\n");
    else if (notes == QLatin1String("book"))
        file = book;
    else if (notes == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    const QByteArray bookBefore = hashOf(book);

    QStringList arguments = {QStringLiteral("--import-notes")};
    // The "none" row passes the option with no file after it.
    if (notes != QLatin1String("none"))
        arguments << file;
    const test::CommandRun run = test::runWithoutDisplay(QStringLiteral(QUILL_PROGRAM), arguments);
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, exitCode);
    // A written import reports on stdout, a refusal on stderr, and the other stream must stay
    // empty.
    const QStringList lines = (exitCode == 0 ? run.out : run.err).split(u'\n');
    QCOMPARE(lines.first(), said.replace(QLatin1String("%1"), book).replace(QLatin1String("%2"), file));
    QCOMPARE(exitCode == 0 ? run.err : run.out, QString());
    if (exitCode == 0) {
        // FourNotes's first note lands on section 3 and its last on section 20 of the fixture
        // book.
        QCOMPARE(test::noteInFile(book, 3), QStringLiteral("first line\r\nsecond line"));
        QCOMPARE(test::noteInFile(book, 20), QString::fromUtf8("\xF0\x9D\x94\x98\xCE\xBB\xCF\x8C"));
        QCOMPARE(bookBackups(book, bookBackupFolder()).size(), 1);
    } else {
        // A refused start leaves the book's bytes as they were and makes no backup.
        QCOMPARE(hashOf(book), bookBefore);
        QVERIFY(bookBackups(book, bookBackupFolder()).isEmpty());
    }
}

// A start on a book that the program has open hands the file to its window, which merges it as
// File, Import Notes does and says so; the start prints what it did.
void tst_notesimport::commandLineHandsTheFileToTheOpenWindow()
{
    // Section 3 is selected so the typing goes to its note, where the file's first note is also
    // headed.
    window()->datMain.findFirst(QStringLiteral("ID = 3"));
    QTest::keyClicks(window()->txtNote, QStringLiteral("typed here"));
    writeFile(notesPath(), FourNotes);

    const test::CommandRun run = test::runWithoutDisplay(QStringLiteral(QUILL_PROGRAM), {QStringLiteral("--import-notes"), notesPath()});
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, 0);
    // 3 taken in and 1 kept beside: section 3 held the typed note when the file's first note came.
    const QString report = QStringLiteral("3 notes taken in, 1 kept beside a different note, written to %1").arg(running->book);
    // The first two lines: the hand-over to the open window, then the window's own report.
    QCOMPARE(run.out.split(u'\n').mid(0, 2),
             (QStringList{QStringLiteral("Quillmere has %1 open; the notes file was handed to its window.").arg(running->book), report}));
    // The note typed in the pane was in the book first, and is kept before the file's.
    const QString merged = QStringLiteral("typed here\r\n%1\r\nfirst line\r\nsecond line").arg(importedFromLine(QStringLiteral("notes.txt"), QDate::currentDate()));
    QCOMPARE(test::noteInFile(running->book, 3), merged);
    QCOMPARE(window()->txtNote->toPlainText(), QString(merged).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The window's message can come after the start has ended, so QTRY_COMPARE waits for it.
    QTRY_COMPARE(messages().texts().size(), 1);
    QCOMPARE(messages().texts()[0].split(QStringLiteral("\r\n")).first(), report);
}

QUILL_TEST_MAIN(tst_notesimport)

#include "tst_notesimport.moc"
