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

// The start-up sequence: fixed tables, settings, the splash window, the main window's load and
// the first page, on the given book file or, without one, on the book the search finds. Returns
// the main window, or null when the program must end.
std::unique_ptr<frmMain> startQuillmere(const QString &bookFile = {});

} // namespace quill
