#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quill {

// One program a book: the first to open a book holds a lock on it in the runtime folder and
// listens on a local socket beside it, so that a later start on the same book hands over to its
// window and ends. A lock left by a program that died is taken over. Books are told apart by
// their canonical path; only the same user's programs are answered.
//
// A later start asks one request a line: "show" (answered "shown"), or "import-notes FILE"
// (answered "working" at once, then "imported" with what came of it once the window is done).
// A file handed over is only ever read as a notes export.
class BookLock final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Held,       // this program holds the book now
        HandedOver, // another program holds it and did what was asked
        NoAnswer,   // another program holds it and did not answer
        Unlocked,   // no lock can be made here: the book is opened without one
    };
    // Takes the lock on the book, or has the program that holds it show its window.
    static std::unique_ptr<BookLock> take(const QString &bookPath, Outcome &outcome);

    // What a window made of a notes export handed over to it.
    struct ImportAnswer {
        bool complete = false;
        QString report;
    };
    // Takes the lock on the book, or hands the notes export over to the program that holds it,
    // which merges it into the book and tells what came of it in `answer`.
    static std::unique_ptr<BookLock> takeToImport(const QString &bookPath, const QString &notesFile,
                                                  Outcome &outcome, ImportAnswer &answer);
    ~BookLock() override;

    // Called when a later start on the book asks for the window.
    void onShowAsked(std::function<void()> show) { showAsked = std::move(show); }
    // Called when a later start hands over a notes export to merge; until it is set, such a start
    // is not answered and asks again.
    void onImportAsked(std::function<ImportAnswer(const QString &notesFile)> import)
    {
        importAsked = std::move(import);
    }
    // The process that holds the book, for a message when it does not answer.
    static qint64 holderOf(const QString &bookPath);

private:
    BookLock(const QString &lockPath, const QString &socketPath);
    // Takes the lock, or sends the request to the holder until `answered` takes its answer.
    static std::unique_ptr<BookLock> take(const QString &bookPath, const QByteArray &request,
                                          const std::function<bool(const QByteArray &)> &answered, Outcome &outcome);
    void listen();
    void answer();
    void answerCaller(int caller);

    QLockFile lock;
    QString socketPath;
    int listening = -1;
    QSocketNotifier *asked = nullptr;
    std::function<void()> showAsked;
    std::function<ImportAnswer(const QString &)> importAsked;
};

} // namespace quill
