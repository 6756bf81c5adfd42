// Times the program from its start to the first page painted, against a bare Qt main window
// that quits at its first paint, on the sample book and the whole King James text, offscreen
// and, where xvfb-run is installed, under Xvfb. Each start is a process of its own; the figures
// are medians of both kinds of start interleaved in the same run, with their peak resident
// memory.
//
// The program is started here, in a child process, the way main() starts it; an event filter
// ends that process right after the page box has first been painted with text in it. Each child
// reports its own peak resident memory (VmHWM) as it ends.
#include "BenchBooks.h"
#include "app/Application.h"
#include "app/frmMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quill;
using namespace quill::bench;

namespace {

constexpr int Runs = 11;

// Tells the benchmark the peak resident memory of this process, then ends it at once.
void endAfterPaint()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            std::printf("%s\n", line.constData());
    }
    std::fflush(stdout);
    _exit(0);
}

class FirstPagePaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto *box = qobject_cast<QPlainTextEdit *>(watched->parent());
            if (box && box->objectName() == QLatin1String("txtMain") && !box->document()->isEmpty())
                QTimer::singleShot(0, [] { endAfterPaint(); });
        }
        return false;
    }
};

int runProgram(int argc, char *argv[], const QString &book)
{
    Application application(argc, argv);
    FirstPagePaint probe;
    application.installEventFilter(&probe);
    const auto window = startQuillmere(book);
    if (!window)
        return 1;
    return application.exec();
}

struct Start {
    double ms = 0;
    double peakMb = 0;
};

Start timeStart(const std::vector<std::string> &command)
{
    std::vector<char *> arguments;
    for (const std::string &argument : command)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    // The peak memory comes from the child itself: a count from here would include this
    // process's, which the child has until it runs the program.
    int output[2];
    if (pipe(output) != 0)
        std::exit(1);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    close(output[1]);
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(output[0]);
    const size_t peak = said.find("VmHWM:");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak == std::string::npos) {
        std::fprintf(stderr, "%s did not start and paint (status %d)\n", command.front().c_str(), status);
        std::exit(1);
    }
    return {ms, std::strtod(said.c_str() + peak + 6, nullptr) / 1024.0};
}

void compare(const char *platform, const char *bookName, const std::string &self, const std::string &bare,
             const QString &book)
{
    std::vector<double> programMs, bareMs, programMb, bareMb;
    for (int i = 0; i < Runs; ++i) {
        const Start program = timeStart({self, "--program", book.toStdString()});
        const Start window = timeStart({bare});
        programMs.push_back(program.ms);
        programMb.push_back(program.peakMb);
        bareMs.push_back(window.ms);
        bareMb.push_back(window.peakMb);
    }
    const Spread p = spreadOf(programMs), b = spreadOf(bareMs);
    const Spread pm = spreadOf(programMb), bm = spreadOf(bareMb);
    std::printf("%-10s %-7s first page %7.1f ms (%6.1f-%6.1f)  bare window %7.1f ms (%6.1f-%6.1f)  ratio %5.2f x\n",
                platform, bookName, p.median, p.least, p.most, b.median, b.least, b.most, p.median / b.median);
    std::printf("%-10s %-7s peak memory %6.1f MB  bare window %6.1f MB  ratio %5.2f x\n", platform, bookName,
                pm.median, bm.median, pm.median / bm.median);
}

void compareOnPlatform(const char *platform, const std::string &self, const std::string &bare,
                       const QString &folder)
{
    const QString sample = sampleBook(folder);
    const QString kjv = wholeKjvBook(folder);
    if (!sample.isEmpty())
        compare(platform, "sample", self, bare, sample);
    if (!kjv.isEmpty())
        compare(platform, "KJV", self, bare, kjv);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--program") == 0)
        return runProgram(argc - 2, argv, QString::fromLocal8Bit(argv[2]));

    // Settings and notes go to a folder of their own, shared by every start.
    QTemporaryDir folder;
    setenv("HOME", folder.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (folder.path() + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (folder.path() + "/.local/share").toLocal8Bit().constData(), 1);
    const std::string self = QDir(QString::fromLocal8Bit(argv[0])).absolutePath().toStdString();
    const std::string bare = QDir(QString::fromLocal8Bit(argv[0]) + QStringLiteral("/../bench_bare_window"))
                                 .absolutePath()
                                 .toStdString();
    const QString cleanBare = QDir::cleanPath(QString::fromStdString(bare));

    if (argc == 2 && std::strcmp(argv[1], "--xcb") == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        compareOnPlatform("Xvfb", self, cleanBare.toStdString(), folder.path());
        return 0;
    }
    std::printf("Start to first paint: medians of %d starts of each, interleaved (least-most)\n", Runs);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    compareOnPlatform("offscreen", self, cleanBare.toStdString(), folder.path());
    std::fflush(stdout);

    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        std::printf("xvfb-run is not installed (Debian package xvfb): no figures under Xvfb\n");
        return 0;
    }
    // The same comparison again inside one X server, which both kinds of start share; it must
    // not reset as each start ends.
    const std::string again = "'" + xvfbRun.toStdString() + "' -a -s '-screen 0 1600x1200x24 -noreset' '" + self + "' --xcb";
    return std::system(again.c_str()) == 0 ? 0 : 1;
}
