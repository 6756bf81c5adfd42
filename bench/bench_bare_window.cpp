// The yardsticks of the start-up benchmark: a bare Qt main window, or with --text one whose
// central widget is a plain text box holding a few lines, which ends the process as soon as it
// has painted once. Any window that shows text pays for its fonts, which the bare one never
// loads.
#include "StartProbe.h"

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstring>
#include <unistd.h>

namespace {

void endOnceOnScreen()
{
    // Once this paint has reached the screen.
    QTimer::singleShot(0, [] {
        quill::bench::reportMoment("painted");
        _exit(0);
    });
}

class BareWindow : public QMainWindow {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        endOnceOnScreen();
    }
};

class TextBox : public QPlainTextEdit {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPlainTextEdit::paintEvent(event);
        endOnceOnScreen();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    BareWindow window;
    if (argc == 2 && std::strcmp(argv[1], "--text") == 0) {
        auto *box = new TextBox;
        box->setPlainText(QStringLiteral("The word of the LORD that came unto Hosea.\n\n"
                                         "Go, take unto thee a wife of whoredoms.\n\n"
                                         "So he went and took Gomer the daughter of Diblaim."));
        window.setCentralWidget(box);
    }
    window.show();
    return application.exec();
}
