/*
 * Test helpers for the program. They point the per-user environment variables at temporary homes,
 * build sample, fixture and synthetic large books, read and write notes straight through SQLite,
 * type into widgets and run commands without a display. Temporary homes, message recorders and
 * dialog recorders each keep a stack of live instances in file-level vectors. The newest instance
 * is the one in effect, and destroying any instance hands control to the newest survivor, or
 * restores the earlier state when none is left. ReadOnlyFile, Printers and FullDisk set a
 * condition in their constructor and undo it in their destructor, so the condition lasts as long
 * as the object.
 */
#include "TestSupport.h"

#include "app/Application.h"
#include "store/BookBuilder.h"
#include "store/OpenBook.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quill::test {

namespace {

// The homes living, oldest first, and the environment from before the first of them.
std::vector<TemporaryHome *> temporaryHomes;
// Saved only when the first home is made, so nested homes never overwrite them; a null value
// records that the variable was unset.
QByteArray realHome, realConfig, realData, realRuntime;

// Points HOME and the XDG config, data and runtime variables at the given home.
void pointInto(const TemporaryHome &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.dataFolder().toUtf8());
    // The books' locks: a runtime folder is the user's alone.
    const QString runtime = home.path() + QStringLiteral("/runtime");
    // mkpath also succeeds when the folder exists, so pointing back into an older home on
    // destruction works.
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
}

} // namespace

// Only the first live home saves the real environment, before anything is overwritten; each later
// home pushes on top and takes effect at once.
TemporaryHome::TemporaryHome()
{
    if (temporaryHomes.empty()) {
        realHome = qgetenv("HOME");
        realConfig = qgetenv("XDG_CONFIG_HOME");
        realData = qgetenv("XDG_DATA_HOME");
        realRuntime = qgetenv("XDG_RUNTIME_DIR");
    }
    temporaryHomes.push_back(this);
    pointInto(*this);
}

// Removes this home wherever it sits in the stack, not only at the top, then points into the
// newest survivor; the saved environment comes back only when no home remains.
TemporaryHome::~TemporaryHome()
{
    std::erase(temporaryHomes, this);
    if (!temporaryHomes.empty()) {
        pointInto(*temporaryHomes.back());
        return;
    }
    qputenv("HOME", realHome);
    qputenv("XDG_CONFIG_HOME", realConfig);
    qputenv("XDG_DATA_HOME", realData);
    // A runtime folder that was absent before is unset again rather than left set.
    if (realRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", realRuntime);
}

QString fixturePath(const QString &name)
{
    // The folder comes from a build-time macro, and name is appended after a slash with no
    // checking.
    return QStringLiteral(QUILL_TEST_FIXTURES "/") + name;
}

QString sampleBookPath(const QString &name)
{
    return QStringLiteral(QUILL_DATA_DIR "/") + name;
}

namespace {

// Switches the filesystem's immutable attribute through the Linux flags ioctl, reading the current
// flags first so other attributes survive; returns false if the open or either ioctl fails.
bool setImmutable(const QString &path, bool immutable)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(QString filePath) : path(std::move(filePath))
{
    // A folder keeps its search bits, so the files in it can still be read.
    const QFile::Permissions folder = QFileInfo(path).isDir() ? QFile::ExeOwner | QFile::ExeGroup : QFile::Permissions();
    // Permission bits do not stop root from writing, so root uses the immutable flag. Other users
    // keep only owner and group read, plus search for a folder. madeReadOnly records success so
    // the destructor undoes only what was done.
    madeReadOnly = ::geteuid() == 0 ? setImmutable(path, true)
                                    : QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | folder);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (!madeReadOnly)
        return;
    // Non-root adds back only owner write to the current permissions.
    if (::geteuid() == 0)
        setImmutable(path, false);
    else
        QFile::setPermissions(path, QFileInfo(path).permissions() | QFile::WriteOwner);
}

// Creates the output folder and builds from two fixture files; any build problem ends the process
// through qFatal, so every return is outputPath.
QString buildFixtureBook(const QString &outputPath, const QString &sectionsName, const QString &titlesName)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const auto problem = buildBook(fixturePath(sectionsName), fixturePath(titlesName), outputPath);
    if (problem)
        qFatal("fixture book not built: %s", qPrintable(*problem));
    return outputPath;
}

// Writes through its own SQLite connection, apart from the program's store, as another writer
// would; the five-second busy timeout lets it wait out a lock held elsewhere.
void writeNoteElsewhere(const QString &book, int id, const QString &note)
{
    sqlite3 *db = nullptr;
    sqlite3_open(book.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "UPDATE tblMain SET note = ?1 WHERE ID = ?2", -1, &statement, nullptr);
    const QByteArray text = note.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is a local buffer.
    sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, id);
    if (sqlite3_step(statement) != SQLITE_DONE)
        qFatal("the note was not written: %s", sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Each newline becomes a Return click between lines; every other character goes as a key event
// with an unknown key code carrying the text, so the widget gets it as typed text.
void typeText(QWidget *widget, const QString &text)
{
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        const QString &line = lines[i];
        for (qsizetype at = 0; at < line.size();) {
            // A letter beyond sixteen bits is one key, its two halves one text.
            const qsizetype units = line[at].isHighSurrogate() && at + 1 < line.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, line.mid(at, units), Qt::NoModifier);
            at += units;
        }
    }
}

QString noteInFile(const QString &book, int id)
{
    sqlite3 *db = nullptr;
    sqlite3_open(book.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT note FROM tblMain WHERE ID = ?1", -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, id);
    // "<no row>" and "<null>" let a test tell a missing row and an SQL NULL apart from an empty
    // note.
    QString note = QStringLiteral("<no row>");
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
        note = text ? QString::fromUtf8(text) : QStringLiteral("<null>");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return note;
}

namespace {

// Caps every walk at one more than the large book's section count, so a search that never reports
// noMatch or eof still stops.
constexpr int MostWalkSteps = LargeBookSections + 1;

} // namespace

// Goes through the program's RecordStore, finding each row by ID before writing its note; the map
// is visited in ascending ID order, and any reported problem ends the process.
void writeNotes(const QString &book, const std::map<int, QString> &notes)
{
    RecordStore store;
    store.setDatabaseName(book);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    for (const auto &[id, note] : notes) {
        store.findFirst(QStringLiteral("ID = %1").arg(id));
        if (store.writeNote(note).problem)
            qFatal("note %d not written", id);
    }
}

// Collects IDs in visiting order, forward with findFirst then findNext, backward with findLast
// then findPrevious, until noMatch or the cap.
QList<int> idsFound(RecordStore &store, const QString &criterion, bool forward)
{
    QList<int> ids;
    forward ? store.findFirst(criterion) : store.findLast(criterion);
    while (!store.noMatch() && ids.size() < MostWalkSteps) {
        ids << store.value(u"ID").toInt();
        forward ? store.findNext(criterion) : store.findPrevious(criterion);
    }
    return ids;
}

// Starts at the store's current record, not at the first one.
QList<int> idsToTheEnd(RecordStore &store)
{
    QList<int> ids;
    for (; !store.eof() && ids.size() < MostWalkSteps; store.moveNext())
        ids << store.value(u"ID").toInt();
    return ids;
}

// Either waits for the body index or reads the whole book, then returns true only if the index's
// readiness matches the mode asked for.
bool answerBodySearchesBy(const QString &book, bool index)
{
    const auto open = OpenBook::open(book);
    if (index)
        open->waitForBodyIndex();
    else
        open->readWholeBook();
    return open->bodyIndexReady() == index;
}

void byScanAndByIndex()
{
    // Gives each data-driven test two rows, one run with the index not ready and one with it
    // ready.
    QTest::addColumn<bool>("indexReady");
    QTest::newRow("by the scan") << false;
    QTest::newRow("by the index") << true;
}

QString buildSampleBook(const QString &outputPath)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const auto problem = buildBook(sampleBookPath("book.tsv"), sampleBookPath("divisions.txt"), outputPath);
    if (problem)
        qFatal("sample book not built: %s", qPrintable(*problem));
    return outputPath;
}

// Removes the display variables so the child cannot reach a display server.
CommandRun runWithoutDisplay(const QString &program, const QStringList &arguments, bool fullDisk)
{
    QProcess started;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    started.setProcessEnvironment(environment);
    // With fullDisk, sh ignores SIGXFSZ and sets a zero file-size limit before exec, so a write
    // that grows a file fails with an error instead of killing the program; "sh" fills $0, so "$@"
    // is the program and its arguments.
    if (fullDisk)
        started.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"),
                                                             QStringLiteral("trap '' XFSZ; ulimit -f 0; exec \"$@\""),
                                                             QStringLiteral("sh"), program}
                                                     + arguments);
    else
        started.start(program, arguments);
    CommandRun run;
    QDeadlineTimer deadline(20000);
    // Polls every 50 ms for up to 20 seconds, handling events between polls; on timeout the child
    // is killed and the run is returned before any exit code or output is read.
    while (!(run.ended = started.waitForFinished(50)) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    if (!run.ended) {
        started.kill();
        started.waitForFinished();
        return run;
    }
    // A crash gives -1 instead of an exit code.
    run.exitCode = started.exitStatus() == QProcess::NormalExit ? started.exitCode() : -1;
    run.out = QString::fromLocal8Bit(started.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(started.readAllStandardError());
    return run;
}

// Writes a temporary tab-separated file next to the output, builds from it and removes it
// afterwards.
QString buildLargeBook(const QString &outputPath, int sectionCount)
{
    QDir().mkpath(QFileInfo(outputPath).absolutePath());
    const QString sectionsPath = outputPath + QStringLiteral(".tsv");
    QFile sections(sectionsPath);
    if (!sections.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(sectionsPath));
    QFile titlesFile(fixturePath(QStringLiteral("small-divisions.txt")));
    titlesFile.open(QIODevice::ReadOnly);
    const QList<QByteArray> titles = titlesFile.readAll().trimmed().split('\n');
    sections.write("ID\tpage\troman\tbody\n");
    // Pages run from 1 to 65 at most.
    const int perPage = std::max(37, (sectionCount + 64) / 65);
    for (int id = 1; id <= sectionCount; ++id) {
        // The first section and every 200th after it take the next title line, e.g. ID 201 gets
        // titles[1]; value gives an empty array past the end.
        const QByteArray roman = (id - 1) % 200 == 0 ? titles.value((id - 1) / 200).trimmed() : QByteArray();
        // Every 97th section says "mercy" and the rest "truth", giving searches a rare word to
        // find.
        const QByteArray word = id % 97 == 0 ? "mercy" : "truth";
        const QByteArray body = "Section " + QByteArray::number(id) + " speaks of " + word + ". "
                                + QByteArray("And the LORD spake unto the people, saying. ").repeated(10);
        sections.write(QByteArray::number(id) + '\t' + QByteArray::number(1 + (id - 1) / perPage) + '\t' + roman + '\t'
                       + body + '\n');
    }
    sections.close();
    const auto problem = buildBook(sectionsPath, fixturePath(QStringLiteral("small-divisions.txt")), outputPath);
    if (problem)
        qFatal("large book not built: %s", qPrintable(*problem));
    QFile::remove(sectionsPath);
    return outputPath;
}

namespace {

// The recorders living, oldest first: the last one answers.
std::vector<MessageRecorder *> messageRecorders;
std::vector<DialogRecorder *> dialogRecorders;

// Installs a closure bound to the newest recorder, or an empty answerer when none are left; every
// request is recorded, and a message offering only Ok is answered Ok whatever the recorder's
// answer.
void letTheNewestMessageRecorderAnswer()
{
    if (messageRecorders.empty()) {
        setMessageAnswerer({});
        return;
    }
    MessageRecorder *recorder = messageRecorders.back();
    setMessageAnswerer([recorder](const MessageRequest &request) {
        recorder->shown.push_back(request);
        return request.buttons == MessageButtons::Ok ? MessageAnswer::Ok : recorder->answer;
    });
}

void letTheNewestDialogRecorderAnswer()
{
    if (dialogRecorders.empty()) {
        setDialogAnswerer({});
        return;
    }
    DialogRecorder *recorder = dialogRecorders.back();
    // The request comes by reference so the answer can fill it in; it is recorded before the
    // answer runs, so shown holds each request as it was asked.
    setDialogAnswerer([recorder](DialogRequest &request) {
        recorder->shown.push_back(request);
        return recorder->answer(request);
    });
}

} // namespace

MessageRecorder::MessageRecorder(MessageAnswer answer) : answer(answer)
{
    // The newest recorder answers from now on; the destructor hands back to the next newest from
    // any position.
    messageRecorders.push_back(this);
    letTheNewestMessageRecorderAnswer();
}

MessageRecorder::~MessageRecorder()
{
    std::erase(messageRecorders, this);
    letTheNewestMessageRecorderAnswer();
}

QStringList MessageRecorder::texts() const
{
    QStringList all;
    for (const MessageRequest &request : shown)
        all << request.text;
    return all;
}

DialogRecorder::DialogRecorder()
{
    // Starts out refusing every dialog until a test chooses another answer.
    cancel();
    dialogRecorders.push_back(this);
    letTheNewestDialogRecorderAnswer();
}

DialogRecorder::~DialogRecorder()
{
    std::erase(dialogRecorders, this);
    letTheNewestDialogRecorderAnswer();
}

void DialogRecorder::cancel()
{
    answer = [](DialogRequest &) { return false; };
}

void DialogRecorder::saveAs(const QString &path)
{
    // Accepts the dialog with path filled in as the chosen file name.
    answer = [path](DialogRequest &request) {
        request.properties.FileName = path;
        return true;
    };
}

void DialogRecorder::printToPdf(const QString &path, int copies)
{
    answer = [path, copies](DialogRequest &request) {
        // Refuses dialogs that carry no printer; otherwise sends the output to a PDF at path with
        // the given copy count.
        if (!request.printer)
            return false;
        request.printer->setOutputFormat(QPrinter::PdfFormat);
        request.printer->setOutputFileName(path);
        request.properties.Copies = copies;
        return true;
    };
}

namespace {

// Set by noteMissing, read only by exitCode and never cleared.
bool somethingMissing = false;

} // namespace

void noteMissing()
{
    somethingMissing = true;
}

void useTheFontsOfSetUp()
{
    // An explicit FONTCONFIG_FILE wins; the fixture configuration is used only when none is set.
    if (qEnvironmentVariableIsEmpty("FONTCONFIG_FILE"))
        qputenv("FONTCONFIG_FILE", QFile::encodeName(fixturePath(QStringLiteral("setup-fonts.conf"))));
}

bool facesOfSetUpInstalled()
{
    // The frames' face, the page's default ("Times New Roman" stands for Liberation Serif) and the
    // controls' face.
    const struct {
        const char *face;
        const char *package;
    } faces[] = {{"Liberation Sans", "fonts-liberation"},
                 {"Liberation Serif", "fonts-liberation"},
                 {"DejaVu Sans", "fonts-dejavu-core"}};
    const QStringList installed = QFontDatabase::families();
    bool all = true;
    // Checks every face rather than stopping at the first gap, printing one FAIL line per missing
    // face with the package that provides it.
    for (const auto &[face, package] : faces) {
        if (installed.contains(QLatin1String(face)))
            continue;
        std::fprintf(stderr, "FAIL!  : the face \"%s\" is not installed (%s, which tools/setup installs); the windows are "
                             "measured in it\n",
                     face, package);
        all = false;
    }
    return all;
}

int exitCode(int failures)
{
    // No failures with something missing gives SkippedExitCode; two failures give 2 whatever is
    // missing.
    return failures == 0 && somethingMissing ? SkippedExitCode : failures;
}

std::optional<QString> pdfText(const QString &path)
{
    // nullopt only when pdftotext is not on PATH; "-" sends the text to standard output.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                         QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QString> pdfTitle(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    process.waitForFinished(60000);
    // An empty string means the tool ran but printed no Title line; mid(6) drops "Title:".
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("Title:")))
            return line.mid(6).trimmed();
    }
    return QString();
}

Printers::Printers()
{
    // Installs itself as the printer queue source for its lifetime; the destructor clears it.
    setPrinterQueues(this);
}

Printers::~Printers()
{
    setPrinterQueues(nullptr);
}

QString Printers::queueOf(const QPrinter &printer)
{
    // An empty queue falls back to the base class's lookup.
    return queue.isEmpty() ? PrinterQueues::queueOf(printer) : queue;
}

PrinterStatus Printers::status(const QString &queueName)
{
    // Records each queue name asked about and gives the preset answer.
    asked << queueName;
    return answer;
}

FullDisk::FullDisk()
{
    // Limits this process's own file size to 8 bytes and ignores SIGXFSZ, so larger writes fail
    // with an error instead of ending the process; the destructor restores both the limit and the
    // handler.
    getrlimit(RLIMIT_FSIZE, &saved);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
}

FullDisk::~FullDisk()
{
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

RunningProgram::RunningProgram(Book which)
{
    const QString path = home.path() + QStringLiteral("/kzrn/kzrn.mdb");
    // Builds the chosen book inside the temporary home, then starts the program on it.
    book = which == Book::Sample ? buildSampleBook(path) : buildFixtureBook(path);
    restart();
}

void RunningProgram::restart(const QString &bookFile)
{
    // The old window is released before the new start, so two windows never run together; a failed
    // start ends the process.
    window.reset();
    window = startQuillmere(bookFile).window;
    if (!window)
        qFatal("the program did not start");
}

} // namespace quill::test
