#include "OpenBook.h"

#include "RecordStore.h"
#include "StoreError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>

namespace quill {

namespace {

// Enough sections for the first page at the most sections a page can show, four times over: a
// book no longer than that is read whole at opening, for the price of a page or two.
constexpr int FirstRowsAtOpening = 64;
// How long to wait before reading again a book that another program keeps locked.
constexpr int BusyRetryMs = 2000;
// A note is tried again this many times when the file changes under it as it is written.
constexpr int WriteAttempts = 3;

// Runs the function on the thread of the event loop, if there is one.
template <typename Function> void onEventLoop(Function function)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(function), Qt::QueuedConnection);
}

std::map<QString, std::weak_ptr<OpenBook>> &openBooks()
{
    static std::map<QString, std::weak_ptr<OpenBook>> books;
    return books;
}

} // namespace

std::shared_ptr<OpenBook> OpenBook::open(const QString &path)
{
    const QString key = QFileInfo(path).canonicalFilePath();
    if (!key.isEmpty()) {
        if (auto shared = openBooks()[key].lock())
            return shared;
    }
    std::shared_ptr<OpenBook> book(new OpenBook(path));
    openBooks()[QFileInfo(path).canonicalFilePath()] = book;
    if (book->whole)
        book->startBodyIndex();
    return book;
}

OpenBook::OpenBook(const QString &path) : file(path)
{
    const bool firstRowsAlone = file.idsCheckedWithoutScan();
    held = file.readSections(firstRowsAlone ? FirstRowsAtOpening : -1);
    whole = !firstRowsAlone || held->rowCount() < size_t(FirstRowsAtOpening);
    notes.takeFileNotes(held->notes(), 0);
    searcher = std::make_unique<BookSearch>(held, notes);
}

OpenBook::~OpenBook()
{
    // The threads hold only what they were given; the futures wait for them.
    if (stopIndexing)
        *stopIndexing = true;
}

void OpenBook::readRestInBackground(RestDone done)
{
    if (whole)
        return;
    restDone.push_back(std::move(done));
    startRestRead();
}

void OpenBook::startRestRead()
{
    if (whole || damaged || restRead.valid())
        return;
    ownWritesBeforeRestRead = notes.ownWrites();
    notesReadSinceRestRead = false;
    restRead = std::async(std::launch::async, [path = path(), book = weak_from_this()] {
        BookFile::WholeRead read = BookFile::readWhole(path);
        // Taken over on the event loop's thread, unless a caller that could not wait took it.
        onEventLoop([book] {
            if (const auto self = book.lock(); self && self->restRead.valid())
                self->takeRestRead(true);
        });
        return read;
    });
}

std::optional<RestRead> OpenBook::takeRestRead(bool onItsOwnTurn)
{
    BookFile::WholeRead read = restRead.get();
    if (!read.text) {
        const RestRead failed{read.problem, read.busy};
        for (const RestDone &done : restDone)
            onEventLoop([done, failed] { done(failed); });
        if (read.busy) {
            // Those waiting for the rest wait on, and are told again when it is read.
            if (QCoreApplication *application = QCoreApplication::instance()) {
                lockedOut = true;
                QTimer::singleShot(BusyRetryMs, application, [book = weak_from_this()] {
                    if (const auto self = book.lock()) {
                        self->lockedOut = false;
                        self->startRestRead();
                    }
                });
            }
        } else {
            damaged = read.problem;
            restDone.clear();
        }
        return failed;
    }
    // Notes read since the reading began are as new as its own, or newer.
    if (!notesReadSinceRestRead) {
        const uint64_t before = notes.version();
        notes.takeFileNotes(read.text->notes(), ownWritesBeforeRestRead);
        if (notes.version() != before)
            tellBindingsNotesChanged();
    }
    takeNewText(read.text, read.identity == file.identity(), onItsOwnTurn);
    for (const RestDone &done : std::exchange(restDone, {}))
        onEventLoop([done] { done({}); });
    return std::nullopt;
}

void OpenBook::takeNewText(std::shared_ptr<const BookText> text, bool sameFile, bool onItsOwnTurn)
{
    const std::shared_ptr<const BookText> before = held;
    // The first sections on show must be those of the file as read now, or the bindings show the
    // book as it is now.
    const bool changed = !sameFile || text->rowCount() < before->rowCount()
                         || !before->sameSectionsAs(*text, before->rowCount());
    // Written over in place: the pages the connection holds may be of the old book.
    if (changed && sameFile)
        file.reopen();
    held = std::move(text);
    whole = true;
    ++textGeneration;
    searcher = std::make_unique<BookSearch>(held, notes);
    startBodyIndex();
    if (!changed)
        return;
    // Until a binding has selected its rows again, its places name rows of the text before: no
    // event may come between where that can be helped.
    std::vector<QPointer<RecordStore>> told(bindings.begin(), bindings.end());
    for (const QPointer<RecordStore> &store : told) {
        const auto tell = [store, before] {
            if (store)
                store->bookTextReplaced(*before);
        };
        if (onItsOwnTurn)
            tell();
        else
            onEventLoop(tell);
    }
}

void OpenBook::readWholeBook()
{
    if (whole)
        return;
    if (damaged)
        throw StoreError(*damaged);
    startRestRead();
    if (const auto failed = takeRestRead(false))
        throw StoreError(failed->problem.value_or(QString()));
}

int OpenBook::rowCount()
{
    try {
        // While another program keeps the file locked, the reading waits for its next turn
        // rather than hold up every move.
        if (!lockedOut)
            readWholeBook();
    } catch (const StoreError &) {
        // Told to those waiting for the rest; the book goes on with what it has.
    }
    return int(held->rowCount());
}

bool OpenBook::hasRow(int row)
{
    if (row < 0)
        return false;
    return size_t(row) < held->rowCount() || row < rowCount();
}

const BookSearch &OpenBook::search()
{
    rowCount();
    return *searcher;
}

void OpenBook::startBodyIndex()
{
    // Without an event loop nothing would take it over.
    if (!QCoreApplication::instance())
        return;
    if (stopIndexing)
        *stopIndexing = true;
    stopIndexing = std::make_shared<std::atomic<bool>>(false);
    indexBuild = std::async(std::launch::async, [text = held, stop = stopIndexing, book = weak_from_this(),
                                                 generation = textGeneration] {
        std::shared_ptr<const BodyIndex> index = BodyIndex::build(*text, *stop);
        onEventLoop([book, generation] {
            if (const auto self = book.lock())
                self->takeBodyIndex(generation);
        });
        return index;
    });
}

void OpenBook::takeBodyIndex(int generation)
{
    if (generation == textGeneration && indexBuild.valid())
        searcher->useBodyIndex(indexBuild.get());
}

void OpenBook::waitForBodyIndex()
{
    search();
    takeBodyIndex(textGeneration);
}

Section OpenBook::section(int row) const
{
    const auto at = size_t(row);
    const int id = held->id(at);
    return {id, held->page(at), held->roman().string(at), held->body(at), notes.note(id)};
}

QVariant OpenBook::value(int row, Field field) const
{
    const auto at = size_t(row);
    const auto text = [](const std::optional<QString> &value) { return value ? QVariant(*value) : QVariant(); };
    switch (field) {
    case Field::ID:
        return held->id(at);
    case Field::Page:
        return held->page(at) ? QVariant(*held->page(at)) : QVariant();
    case Field::Roman:
        return text(held->roman().string(at));
    case Field::Body:
        return text(held->body(at));
    case Field::Note:
        return text(notes.note(held->id(at)));
    }
    return {};
}

NotesWritten OpenBook::writeNote(int id, const std::optional<QString> &note, const std::optional<QString> &seen,
                                 const KeepReplacedNote &keep)
{
    UnsavedNote edited{id, std::nullopt, std::nullopt, note};
    if (const int row = held->rowOf(id); row >= 0) {
        edited.roman = held->roman().string(size_t(row));
        edited.page = held->page(size_t(row));
    }
    notes.edit(std::move(edited), seen);
    return writeWaitingNotes(keep);
}

NotesWritten OpenBook::writeWaitingNotes(const KeepReplacedNote &keep)
{
    NotesWritten report;
    std::vector<int> ids;
    for (const SectionNotes::Waiting &waiting : notes.waiting())
        ids.push_back(waiting.note.ID);
    // A note the file refuses for its section's sake does not hold back the notes behind it; a
    // file that refuses a write refuses the rest for the same reason.
    for (const int id : ids) {
        for (int attempt = 1;; ++attempt) {
            const auto waiting = std::find_if(notes.waiting().begin(), notes.waiting().end(),
                                              [id](const SectionNotes::Waiting &entry) { return entry.note.ID == id; });
            const UnsavedNote mine = waiting->note;
            const NoteWrite write = file.writeNote(id, mine.note, waiting->writtenOver);
            if (write.outcome == NoteWrite::Outcome::Written) {
                notes.written(id);
                break;
            }
            if (write.outcome == NoteWrite::Outcome::Refused) {
                report.problem = write.reason;
                return report;
            }
            if (write.outcome == NoteWrite::Outcome::SectionGone) {
                report.problem = QStringLiteral("the section of a note is no longer in the book file");
                break;
            }
            if (write.outcome == NoteWrite::Outcome::SectionTwice) {
                report.problem = QStringLiteral("two sections of the book file have the ID of a note's section");
                break;
            }
            // Another program wrote the section's note since the reader was shown it.
            const std::optional<QString> &theirs = write.fileNote;
            if (theirs == mine.note) {
                notes.keepFileNote(id, theirs);
                break;
            }
            if (!isNote(mine.note)) {
                report.keptFromFile.push_back({id, isNote(waiting->writtenOver)});
                notes.keepFileNote(id, theirs);
                break;
            }
            if (attempt == WriteAttempts) {
                report.problem = QStringLiteral("another program keeps changing the note of a section");
                break;
            }
            if (isNote(theirs)) {
                UnsavedNote other = mine;
                other.note = theirs;
                const KeptNote kept = keep ? keep(other)
                                           : KeptNote{{}, QStringLiteral("nothing was given to keep it in")};
                if (kept.problem) {
                    report.problem = QStringLiteral("another program has written a note where yours goes, and it "
                                                    "could not be kept: %1")
                                         .arg(*kept.problem);
                    break;
                }
                report.replaced.push_back({other, kept.path});
            }
            notes.writeOver(id, theirs);
        }
    }
    return report;
}

void OpenBook::takeNotesChangedElsewhere()
{
    const auto changed = file.notesChangedElsewhere();
    if (!changed)
        return;
    notesReadSinceRestRead = true;
    const uint64_t before = notes.version();
    // The connection that read them wrote this program's notes: each is in what it read.
    notes.takeFileNotes(*changed, notes.ownWrites());
    if (notes.version() != before)
        tellBindingsNotesChanged();
}

void OpenBook::tellBindingsNotesChanged()
{
    for (RecordStore *store : bindings) {
        onEventLoop([store = QPointer<RecordStore>(store)] {
            if (store)
                store->notesChangedElsewhere();
        });
    }
}

void OpenBook::attach(RecordStore *store)
{
    bindings.push_back(store);
}

void OpenBook::detach(RecordStore *store)
{
    std::erase(bindings, store);
}

} // namespace quill
