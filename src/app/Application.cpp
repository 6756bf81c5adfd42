#include "Application.h"

#include "BookLock.h"
#include "Settings.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "notes/NotesImport.h"
#include "platform/AccessibleControls.h"
#include "platform/ControlFont.h"
#include "platform/FileExists.h"
#include "platform/FocusMark.h"
#include "platform/KeyConventions.h"
#include "platform/MessageBox.h"
#include "platform/MouseHold.h"
#include "store/BookLocation.h"
#include "store/StoreError.h"

#include <QDir>
#include <csignal>
#include <cstdio>

namespace quill {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillmere"));
    // Ties the windows to the installed launcher and its icon.
    // The icon is looked up in the icon themes once the first page is on show (frmMain).
    setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));
    giveControlsAProportionalFace();
    keepKeyConventions(*this);
    showFocusClearly(*this);
    installAccessibleControls();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    noteMouseEvent(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const StoreError &error) {
        showMessage(error.message());
    } catch (const std::exception &error) {
        showMessage(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

Started startQuillmere(const QString &bookFile)
{
    // A limit on the size of files makes a note write fail, which is told and kept, rather than
    // end the program with the note.
    std::signal(SIGXFSZ, SIG_IGN);
    ProgramState state;
    InitTables(state);
    LoadSettings(state);

    // One program a book, so that no two windows write the same notes.
    const QString book = bookToOpen(bookFile);
    std::unique_ptr<BookLock> lock;
    if (FileExists(book)) {
        BookLock::Outcome outcome = BookLock::Outcome::Unlocked;
        lock = BookLock::take(book, outcome);
        if (outcome == BookLock::Outcome::HandedOver) {
            std::fprintf(stdout, "Quillmere has %s open already; its window is brought to the front.\n",
                         qPrintable(QDir::toNativeSeparators(book)));
            return {nullptr, 0};
        }
        if (outcome == BookLock::Outcome::NoAnswer) {
            showMessage(QStringLiteral("Quillmere has the book file %1 open already (process %2), but it does not "
                                       "answer. Close it, then start Quillmere again.")
                            .arg(QDir::toNativeSeparators(book))
                            .arg(BookLock::holderOf(book)),
                        MessageIcon::Stop);
            return {};
        }
    }

    auto splash = std::make_unique<frmSplash>();
    splash->show();
    QCoreApplication::processEvents();
    auto window = std::make_unique<frmMain>(std::move(state));
    if (!window->load(std::move(splash), bookFile))
        return {};
    window->show();
    window->openBook();
    if (lock) {
        const auto bringToFront = [shown = window.get()] {
            shown->setWindowState((shown->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            shown->show();
            shown->raise();
            shown->activateWindow();
        };
        lock->onShowAsked(bringToFront);
        lock->onImportAsked([shown = window.get(), bringToFront](const QString &notesFile) {
            bringToFront();
            const NotesImportReport report = shown->takeInNotes(notesFile);
            // Told in the window once the start that handed the file over has its answer.
            QMetaObject::invokeMethod(shown, [report] {
                showMessage(report.message, report.complete ? MessageIcon::Information : MessageIcon::Exclamation);
            }, Qt::QueuedConnection);
            return BookLock::ImportAnswer{report.complete, report.message};
        });
        lock.release()->setParent(window.get()); // held while the window is
    }
    return {std::move(window), 0};
}

CommandOutcome importNotesCommand(const QString &notesFile, const QString &bookFile)
{
    const QString book = bookToOpen(bookFile);
    if (!FileExists(book))
        return {1, bookNotFoundMessage(bookFile)};
    // Taken while the notes go in, so that no window opens the book meanwhile.
    BookLock::Outcome outcome = BookLock::Outcome::Unlocked;
    BookLock::ImportAnswer answer;
    const std::unique_ptr<BookLock> lock = BookLock::takeToImport(book, notesFile, outcome, answer);
    const QString shownBook = QDir::toNativeSeparators(book);
    if (outcome == BookLock::Outcome::HandedOver) {
        return {answer.complete ? 0 : 1,
                QStringLiteral("Quillmere has %1 open; the notes file was handed to its window.\r\n%2")
                    .arg(shownBook, answer.report)};
    }
    if (outcome == BookLock::Outcome::NoAnswer) {
        return {1, QStringLiteral("Quillmere has the book file %1 open already (process %2), but it does not answer. "
                                  "Nothing was taken in.")
                       .arg(shownBook)
                       .arg(BookLock::holderOf(book))};
    }
    const NotesImportReport report = importNotes(notesFile, book);
    return {report.complete ? 0 : 1, report.message};
}

} // namespace quill
