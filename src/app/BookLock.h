#pragma once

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
class BookLock final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Held,       // this program holds the book now
        HandedOver, // another program holds it and shows its window
        NoAnswer,   // another program holds it and did not answer
        Unlocked,   // no lock can be made here: the book is opened without one
    };
    // Takes the lock on the book, or hands over to the program that holds it.
    static std::unique_ptr<BookLock> take(const QString &bookPath, Outcome &outcome);
    ~BookLock() override;

    // Called when a later start on the book asks for the window.
    void onShowAsked(std::function<void()> show) { showAsked = std::move(show); }
    // The process that holds the book, for a message when it does not answer.
    static qint64 holderOf(const QString &bookPath);

private:
    BookLock(const QString &lockPath, const QString &socketPath);
    void listen();
    void answer();

    QLockFile lock;
    QString socketPath;
    int listening = -1;
    QSocketNotifier *asked = nullptr;
    std::function<void()> showAsked;
};

} // namespace quill
