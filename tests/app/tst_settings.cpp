/*
 * Checks how settings are read from and written to a SettingsFile, an INI-style text file of
 * groups and keys. readSettings fills a ProgramState from a loaded file and uses defaults for
 * missing or unreadable values; writeSettings puts the state back into the file, and save writes
 * it out. The tests cover defaults, round trips, letter case, rejected values, lines the program
 * does not own, and lookups in large files. They also check the ordered list of database paths
 * from databaseCandidates, and what FileExists and fileHead report for ordinary files, folders,
 * FIFOs and devices. All file tests work inside one temporary folder.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "platform/FileExists.h"
#include "platform/SettingsFile.h"
#include "store/BookLocation.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

using namespace quill;

class tst_settings : public QObject {
    Q_OBJECT

private slots:
    void firstRunGivesTheDefaults();
    void roundTrip();
    void keysAreFoundInAnyLetterCase();
    void unreadableValuesGiveTheirDefaults_data();
    void unreadableValuesGiveTheirDefaults();
    void unknownKeysAndGroupsSurvive();
    void linesTheProgramDoesNotWriteStayAsTheyWere();
    void manyGroupsAreFoundAfterLoading();
    void databaseCandidatesInOrder();
    void fileExists();

private:
    static SettingsFile fileWith(const QString &path, const QByteArray &content);
    // One folder for the whole run, since the test object is built once. Each test uses its own
    // file name, except the data rows of unreadableValuesGiveTheirDefaults, which each rewrite
    // bad.conf. QTemporaryDir removes the folder when the object is destroyed.
    QTemporaryDir folder;
};

// Writes the exact bytes given, with no conversion, then returns a SettingsFile on that path after
// load.
SettingsFile tst_settings::fileWith(const QString &path, const QByteArray &content)
{
    QFile raw(path);
    // qFatal ends the whole run, not just the current test.
    if (!raw.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    raw.write(content);
    raw.close();
    SettingsFile file(path);
    file.load();
    return file;
}

void tst_settings::firstRunGivesTheDefaults()
{
    SettingsFile empty(folder.filePath("missing.conf"));
    // A file that does not exist still loads successfully, which is how a first run starts.
    QVERIFY(empty.load());
    ProgramState state;
    // Set to "changed" first, so the checks show that readSettings replaces both fields with
    // defaults rather than leaving earlier values in place.
    state.DisplaySettings.FontName = "changed";
    state.bookmarks.BookmarkText[3] = "changed";
    readSettings(empty, state);
    const DisplaySettingsRecord &display = state.DisplaySettings;
    QCOMPARE(display.FontName, QStringLiteral("Times New Roman"));
    QCOMPARE(display.FontSize, 12);
    QCOMPARE(display.FontBold, false);
    QCOMPARE(display.FontItalic, false);
    QCOMPARE(display.ParagraphsPerPage, 6);
    QCOMPARE(display.ForeColor, 16777215u);
    QCOMPARE(display.BackColor, 16711680u);
    QCOMPARE(display.NoteHeight, 500);
    QCOMPARE(display.ViewNote, true);
    QCOMPARE(state.feast.CommunityName, QStringLiteral("The Local Spiritual Assembly of the Ormunds of "));
    QCOMPARE(state.bookmarks.BookmarkText[3], QString());
}

void tst_settings::roundTrip()
{
    ProgramState written;
    DisplaySettingsRecord &display = written.DisplaySettings;
    // Aggregate order: FontName, FontSize, FontBold, FontItalic, ParagraphsPerPage, ForeColor,
    // BackColor, NoteHeight, ViewNote, as the checks below read them back.
    display = {QStringLiteral("Liberation Sans"), 18, true, true, 10, 255, 0, 2000, false};
    // Leading and trailing spaces, double quotes and a backslash must all come back unchanged
    // after save and load.
    written.feast.CommunityName = QStringLiteral("  Spaced \"quoted\" name \\ with a backslash ");
    written.bookmarks.BookmarkText[0] = QStringLiteral("Mercy, not sacrifice");
    written.bookmarks.BookmarkSection[0] = QStringLiteral(" ");
    written.bookmarks.BookmarkPage[0] = QStringLiteral("3");
    written.bookmarks.BookmarkID[0] = QStringLiteral("3");
    // BookmarkID[8] is stored under the key BookMarkID8, so the number in each key is the array
    // index itself.
    written.bookmarks.BookmarkID[8] = QStringLiteral("-1");

    // The "round" subfolder is never created here, so save must succeed on a path whose folder
    // does not exist yet.
    const QString path = folder.filePath("round/kzrn.conf");
    SettingsFile file(path);
    writeSettings(written, file);
    QVERIFY(file.save());

    SettingsFile reread(path);
    QVERIFY(reread.load());
    ProgramState read;
    readSettings(reread, read);
    QCOMPARE(read.DisplaySettings.FontName, display.FontName);
    QCOMPARE(read.DisplaySettings.FontSize, 18);
    QCOMPARE(read.DisplaySettings.FontBold, true);
    QCOMPARE(read.DisplaySettings.FontItalic, true);
    QCOMPARE(read.DisplaySettings.ParagraphsPerPage, 10);
    QCOMPARE(read.DisplaySettings.ForeColor, 255u);
    QCOMPARE(read.DisplaySettings.BackColor, 0u);
    QCOMPARE(read.DisplaySettings.NoteHeight, 2000);
    QCOMPARE(read.DisplaySettings.ViewNote, false);
    QCOMPARE(read.feast.CommunityName, written.feast.CommunityName);
    QCOMPARE(read.bookmarks.BookmarkText, written.bookmarks.BookmarkText);
    QCOMPARE(read.bookmarks.BookmarkSection, written.bookmarks.BookmarkSection);
    QCOMPARE(read.bookmarks.BookmarkPage, written.bookmarks.BookmarkPage);
    QCOMPARE(read.bookmarks.BookmarkID, written.bookmarks.BookmarkID);

    // The stored forms themselves: truth values as -1 and 0, ViewNote as a word.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // The group header comes first, then ForeColor, BackColor and FontName in that order, each
    // line ending in LF alone.
    QVERIFY(text.startsWith("[Settings]\nForeColor=255\nBackColor=0\nFontName=Liberation Sans\n"));
    QVERIFY(text.contains("\nFontBold=-1\n"));
    QVERIFY(text.contains("\nViewNote=False\n"));
    QVERIFY(text.contains("\nBookMarkID8=-1\n"));
    // An empty bookmark is still written as a key with an empty value.
    QVERIFY(text.contains("\nBookMarkText9=\n"));
}

void tst_settings::keysAreFoundInAnyLetterCase()
{
    // Tests a lower-case group, keys in any case, and spaces around both the equals sign and the
    // value: "ParagraphsPerPage = 3 " reads as 3.
    SettingsFile file = fileWith(folder.filePath("case.conf"),
                                 "[settings]\nforecolor=255\nFONTNAME=Liberation Serif\nviewnote=false\n"
                                 "bookmarktext2=Found\nParagraphsPerPage = 3 \n");
    ProgramState state;
    readSettings(file, state);
    QCOMPARE(state.DisplaySettings.ForeColor, 255u);
    QCOMPARE(state.DisplaySettings.FontName, QStringLiteral("Liberation Serif"));
    QCOMPARE(state.DisplaySettings.ViewNote, false);
    QCOMPARE(state.DisplaySettings.ParagraphsPerPage, 3);
    QCOMPARE(state.bookmarks.BookmarkText[2], QStringLiteral("Found"));

    // Writing replaces the key in whatever case it was found, without a second copy.
    writeSettings(state, file);
    QVERIFY(file.save());
    QFile raw(file.path());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // count is case-sensitive, so with the next check this shows that the lower-case forecolor
    // line was replaced by a single ForeColor line.
    QCOMPARE(text.count("oreColor="), 1);
    QVERIFY(!text.contains("forecolor"));
}

void tst_settings::unreadableValuesGiveTheirDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // Rows show font sizes of 6 and 72 accepted and 5, 0, 32767 and 40000 replaced by the default
    // of 12.
    QTest::newRow("font size not a number") << "FontSize" << "large" << "12";
    QTest::newRow("font size beyond 16 bits") << "FontSize" << "40000" << "12";
    QTest::newRow("font size zero") << "FontSize" << "0" << "12";
    QTest::newRow("font size too large to show") << "FontSize" << "32767" << "12";
    QTest::newRow("font size too small to read") << "FontSize" << "5" << "12";
    QTest::newRow("font size read") << "FontSize" << "14" << "14";
    QTest::newRow("smallest font size") << "FontSize" << "6" << "6";
    QTest::newRow("largest font size") << "FontSize" << "72" << "72";
    // Ten paragraphs per page is accepted; 0, 11 and text all give 6.
    QTest::newRow("sections per page zero") << "ParagraphsPerPage" << "0" << "6";
    QTest::newRow("sections per page eleven") << "ParagraphsPerPage" << "11" << "6";
    QTest::newRow("sections per page text") << "ParagraphsPerPage" << "six" << "6";
    QTest::newRow("sections per page ten") << "ParagraphsPerPage" << "10" << "10";
    // A negative colour and one of 16777216 or more fall back to their defaults.
    QTest::newRow("colour negative") << "ForeColor" << "-5" << "16777215";
    QTest::newRow("colour with a top byte") << "BackColor" << "16777216" << "16711680";
    QTest::newRow("colour not a number") << "BackColor" << "blue" << "16711680";
    // FontBold reads "True" and "1" as true; anything else falls back to false.
    QTest::newRow("bold as a word") << "FontBold" << "True" << "true";
    QTest::newRow("bold as one") << "FontBold" << "1" << "true";
    QTest::newRow("bold unreadable") << "FontBold" << "maybe" << "false";
    // ViewNote reads "0" as false, but an unreadable word gives its default of true.
    QTest::newRow("note window as a number") << "ViewNote" << "0" << "false";
    QTest::newRow("note window unreadable") << "ViewNote" << "perhaps" << "true";
    QTest::newRow("note height beyond 16 bits") << "NoteHeight" << "99999" << "500";
    QTest::newRow("empty font name") << "FontName" << "" << "Times New Roman";
}

void tst_settings::unreadableValuesGiveTheirDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    // Each row writes a file holding only the one key under [Settings], so every other field keeps
    // its default.
    SettingsFile file = fileWith(folder.filePath("bad.conf"), QStringLiteral("[Settings]\n%1=%2\n").arg(key, stored).toUtf8());
    ProgramState state;
    readSettings(file, state);
    const DisplaySettingsRecord &display = state.DisplaySettings;
    // Turns the field named by the key into text; QVariant prints a bool as "true" or "false", and
    // any other key reads FontName.
    const QString read = key == "FontSize"            ? QString::number(display.FontSize)
                         : key == "ParagraphsPerPage" ? QString::number(display.ParagraphsPerPage)
                         : key == "ForeColor"         ? QString::number(display.ForeColor)
                         : key == "BackColor"         ? QString::number(display.BackColor)
                         : key == "FontBold"          ? QVariant(display.FontBold).toString()
                         : key == "ViewNote"          ? QVariant(display.ViewNote).toString()
                         : key == "NoteHeight"        ? QString::number(display.NoteHeight)
                                                      : display.FontName;
    QCOMPARE(read, expected);
}

void tst_settings::unknownKeysAndGroupsSurvive()
{
    // A whole other group and an unknown key in [Settings] must survive a read and write
    // unchanged.
    SettingsFile file = fileWith(folder.filePath("kept.conf"),
                                 "[Window]\nGeometry=1 2 3 4\n\n[Settings]\nSomethingNew=kept\nFontSize=9\n");
    ProgramState state;
    readSettings(file, state);
    writeSettings(state, file);
    QVERIFY(file.save());
    SettingsFile reread(file.path());
    QVERIFY(reread.load());
    QCOMPARE(reread.value("Window", "Geometry"), std::optional<QString>("1 2 3 4"));
    QCOMPARE(reread.value("Settings", "SomethingNew"), std::optional<QString>("kept"));
    QCOMPARE(reread.value("Settings", "FontSize"), std::optional<QString>("9"));
}

void tst_settings::linesTheProgramDoesNotWriteStayAsTheyWere()
{
    // A byte order mark, and a second one that belongs to the first line; a comment, a line
    // with no key, a value and a key that are not UTF-8, CR LF line ends.
    const QByteArray foreign = "\xef\xbb\xbf\xef\xbb\xbf; written by hand\r\n[Other]\r\n\xff\xfe junk\r\nkey=\x80\x81\r\n"
                               "\xc3=\"open\r\n\r\n";
    SettingsFile file = fileWith(folder.filePath("foreign.conf"), foreign);
    // Three read, write, save and load cycles show that saving again adds no second [Settings]
    // group and no duplicate keys.
    for (int save = 0; save < 3; ++save) {
        ProgramState state;
        readSettings(file, state);
        writeSettings(state, file);
        QVERIFY(file.save());
        QVERIFY(file.load());
    }
    QFile raw(file.path());
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray saved = raw.readAll();
    // Every original byte, including both marks and the CR LF ends, stays at the start of the
    // file, and the program's own lines follow it.
    QVERIFY(saved.startsWith(foreign));
    QCOMPARE(saved.count("[Settings]"), 1);
    QCOMPARE(saved.count("FontSize="), 1);
}

void tst_settings::manyGroupsAreFoundAfterLoading()
{
    QByteArray content;
    // With 2000 groups, lookups of both the first and the last group, in any letter case, still
    // find their keys.
    for (int i = 0; i < 2000; ++i)
        content += "[Group " + QByteArray::number(i) + "]\nkey=" + QByteArray::number(i) + "\n";
    const SettingsFile file = fileWith(folder.filePath("many.conf"), content);
    QCOMPARE(file.value("group 0", "KEY"), std::optional<QString>("0"));
    QCOMPARE(file.value("GROUP 1999", "key"), std::optional<QString>("1999"));
    // A group that is not in the file gives an empty optional, not an empty string.
    QVERIFY(!file.value("Group 2000", "key"));
}

void tst_settings::databaseCandidatesInOrder()
{
    // The third argument is trimmed of its spaces. The order is: the home path, the data path, the
    // bare file name, the extra folder, then the varnlo, tovik and pellin folders, each under the
    // home path before the data path.
    const QStringList candidates = databaseCandidates("/h", "/h/.local/share", "  /srv/books ");
    QCOMPARE(candidates, (QStringList{"/h/kzrn/kzrn.mdb", "/h/.local/share/kzrn/kzrn.mdb", "kzrn.mdb",
                                      "/srv/books/kzrn.mdb", "/h/varnlo/kzrn/kzrn.mdb",
                                      "/h/.local/share/varnlo/kzrn/kzrn.mdb", "/h/tovik/kzrn/kzrn.mdb",
                                      "/h/.local/share/tovik/kzrn/kzrn.mdb", "/h/pellin/kzrn/kzrn.mdb",
                                      "/h/.local/share/pellin/kzrn/kzrn.mdb"}));
}

void tst_settings::fileExists()
{
    const QString file = folder.filePath("present.mdb");
    // fileWith is used only to create a one-byte file here; the SettingsFile it returns is
    // discarded.
    fileWith(file, "x");
    QVERIFY(FileExists(file));
    QVERIFY(!FileExists(folder.filePath("absent.mdb")));
    QVERIFY(!FileExists(folder.filePath("no-folder/absent.mdb")));
    // A folder does not count as a file, and neither does an empty path.
    QVERIFY(!FileExists(folder.path()));
    QVERIFY(!FileExists(QString()));

    // Asked of the file system only: a FIFO or a device is there, and nothing waits to open it.
    const QString fifo = folder.filePath("fifo.mdb");
    // mkfifo returns 0 on success; this FIFO has no writer.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(FileExists(fifo));
    QVERIFY(FileExists("/dev/null"));
    // Opening a FIFO that has no writer for reading would block, so an empty result shows that
    // fileHead returns without opening it; /dev/zero also gives nothing.
    QCOMPARE(fileHead(fifo, 19), QByteArray());
    QCOMPARE(fileHead("/dev/zero", 19), QByteArray());
    // A file shorter than the 19 bytes asked for gives back just what it holds.
    QCOMPARE(fileHead(file, 19), QByteArray("x"));
}

// Runs without creating a GUI application object, since nothing here opens a window.
QTEST_GUILESS_MAIN(tst_settings)
#include "tst_settings.moc"
