#pragma once

#include <QApplication>
#include <memory>

namespace quill {

class frmMain;

// The program's application object: a failure that escapes a window's handler is shown to the
// reader instead of ending the program.
class Application final : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

struct Started {
    std::unique_ptr<frmMain> window; // null when the program ends at once
    int exitCode = 1;                // then what it ends with
};

// The start-up sequence: fixed tables, settings, the splash window, the main window's load and
// the first page, on the given book file or, without one, on the book the search finds. Where
// another program has that book open, it is asked to show its window instead, and this one
// ends with status 0.
Started startQuillmere(const QString &bookFile = {});

// `quillmere --import-notes FILE [BOOK]`: the notes export merged into the book here, or, where
// another program has the book open, by its window. What to print, and the exit status: 0 when
// every note of the file is in the book or named as not taken in, 1 otherwise.
struct CommandOutcome {
    int exitCode = 1;
    QString message;
};
CommandOutcome importNotesCommand(const QString &notesFile, const QString &bookFile = {});

} // namespace quill
