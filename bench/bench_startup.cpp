// Times the program from its start to the first page painted, against three yardsticks that quit
// at their first paint: a bare Qt main window; the same window with a plain text box of a few
// lines, which is the least any window that shows text pays for its fonts; and the floor, a
// program that builds the same first screen and nothing else (bench_floor_window). On the
// sample book, the whole King James text and a book of 32,767 sections, offscreen and, where
// xvfb-run is installed, under Xvfb. Each start is a process of its own; the figures are medians
// of the four kinds of start interleaved in the same run, with their peak resident memory. The
// program's start goes on to the moment its whole book is read and its trigram index ready,
// with its peak memory then; meanwhile a key is pressed in the page every few milliseconds, and
// the longest wait of one, from its press to the end of its handling, is told.
//
// The program is started here, in a child process, the way main() starts it; an event filter
// notes the moment the page box has first been painted with text in it. Every child writes its
// moments on the monotonic clock, with its own peak resident memory (VmHWM) at each.
#include "BenchBooks.h"
#include "StartProbe.h"
#include "app/Application.h"
#include "app/frmMain.h"
#include "store/OpenBook.h"

#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quill;
using namespace quill::bench;

namespace {

constexpr int Runs = 11;

class FirstPagePaint : public QObject {
public:
    explicit FirstPagePaint(std::function<void()> painted) : painted(std::move(painted)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted) {
            const auto *box = qobject_cast<QPlainTextEdit *>(watched->parent());
            if (box && box->objectName() == QLatin1String("txtMain") && !box->document()->isEmpty())
                QTimer::singleShot(0, std::exchange(painted, nullptr));
        }
        return false;
    }

private:
    std::function<void()> painted;
};

qint64 nowNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int runProgram(int argc, char *argv[], const QString &book)
{
    Application application(argc, argv);
    std::unique_ptr<frmMain> window;
    qint64 longestKeyWaitNs = 0;
    int keysPressed = 0;
    // Once the first page is on screen: a key pressed in the page every few milliseconds, each
    // timed from its press to the end of its handling, until the whole book is read and its
    // index ready for finding.
    const auto pressKeys = [&](const auto &again) -> void {
        const auto file = OpenBook::open(book);
        if (file->wholeBookRead() && file->bodyIndexReady()) {
            reportMoment("ready");
            std::printf("waitkey %lld %d\n", static_cast<long long>(longestKeyWaitNs), keysPressed);
            std::fflush(stdout);
            _exit(0);
        }
        const qint64 pressed = nowNs();
        ++keysPressed;
        QCoreApplication::postEvent(window->txtMain, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QCoreApplication::postEvent(window->txtMain, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
        QTimer::singleShot(0, [&, pressed, again] {
            longestKeyWaitNs = std::max(longestKeyWaitNs, nowNs() - pressed);
            QTimer::singleShot(5, [again] { again(again); });
        });
    };
    FirstPagePaint probe([&] {
        reportMoment("painted");
        pressKeys(pressKeys);
    });
    application.installEventFilter(&probe);
    window = startQuillmere(book).window;
    if (!window)
        return 1;
    return application.exec();
}

struct Moment {
    double ms = 0; // from the start of the process; a wait's length
    double peakMb = 0; // for a wait: the number of keys pressed
};

// Starts the command and returns the moments it told, by name.
std::map<std::string, Moment> timeStart(const std::vector<std::string> &command)
{
    std::vector<char *> arguments;
    for (const std::string &argument : command)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0)
        std::exit(1);
    timespec started {};
    clock_gettime(CLOCK_MONOTONIC, &started);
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
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, size_t(got));
    close(output[0]);
    const long long startNs = static_cast<long long>(started.tv_sec) * 1000000000LL + started.tv_nsec;
    std::map<std::string, Moment> moments;
    char name[32];
    long long atNs = 0;
    long peakKb = 0;
    for (const char *line = said.c_str(); std::sscanf(line, "%31s %lld %ld", name, &atNs, &peakKb) == 3;) {
        // A wait is told as its length, with the number of keys it is the longest of.
        if (std::strncmp(name, "wait", 4) == 0)
            moments[name] = {double(atNs) / 1e6, double(peakKb)};
        else
            moments[name] = {double(atNs - startNs) / 1e6, double(peakKb) / 1024.0};
        line = std::strchr(line, '\n');
        if (!line)
            break;
        ++line;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !moments.count("painted")) {
        std::fprintf(stderr, "%s did not start and paint (status %d)\n", command.front().c_str(), status);
        std::exit(1);
    }
    return moments;
}

void compare(const char *platform, const char *bookName, const std::string &self, const std::string &yardstick,
             const std::string &floor, const QString &book)
{
    std::map<std::string, std::vector<double>> ms, mb;
    for (int i = 0; i < Runs; ++i) {
        const auto record = [&](const std::string &kind, const std::map<std::string, Moment> &moments) {
            for (const auto &[name, moment] : moments) {
                ms[kind + " " + name].push_back(moment.ms);
                mb[kind + " " + name].push_back(moment.peakMb);
            }
        };
        record("program", timeStart({self, "--program", book.toStdString()}));
        record("floor", timeStart({floor, book.toStdString()}));
        record("bare", timeStart({yardstick}));
        record("text", timeStart({yardstick, "--text"}));
    }
    const Spread p = spreadOf(ms["program painted"]), f = spreadOf(ms["floor painted"]);
    const Spread b = spreadOf(ms["bare painted"]), t = spreadOf(ms["text painted"]);
    const Spread r = spreadOf(ms["program ready"]);
    const double pm = spreadOf(mb["program painted"]).median, fm = spreadOf(mb["floor painted"]).median;
    const double bm = spreadOf(mb["bare painted"]).median;
    const double tm = spreadOf(mb["text painted"]).median, rm = spreadOf(mb["program ready"]).median;
    const Spread wait = spreadOf(ms["program waitkey"]);
    const Spread keys = spreadOf(mb["program waitkey"]);
    std::printf("%-9s %-7s first page %6.1f ms (%5.1f-%5.1f) | floor %5.1f (%5.1f-%5.1f) ratio %4.2f x"
                " | bare window %5.1f ratio %4.2f x | text window %5.1f ratio %4.2f x\n",
                platform, bookName, p.median, p.least, p.most, f.median, f.least, f.most, p.median / f.median,
                b.median, p.median / b.median, t.median, p.median / t.median);
    std::printf("%-9s %-7s peak memory at first page %5.1f MB | floor %5.1f ratio %4.2f x"
                " | bare window %5.1f ratio %4.2f x | text window %5.1f ratio %4.2f x\n",
                platform, bookName, pm, fm, pm / fm, bm, pm / bm, tm, pm / tm);
    std::printf("%-9s %-7s whole book and index ready %6.1f ms (%5.1f-%5.1f), peak memory %5.1f MB"
                " | longest wait of a key pressed meanwhile %5.1f ms (median of the starts; least %4.1f, most %5.1f;"
                " %.0f keys a start)\n",
                platform, bookName, r.median, r.least, r.most, rm, wait.median, wait.least, wait.most, keys.median);
    std::fflush(stdout);
}

void compareOnPlatform(const char *platform, const std::string &self, const std::string &yardstick,
                       const std::string &floor, const QString &folder)
{
    const QString sample = sampleBook(folder);
    const QString kjv = wholeKjvBook(folder);
    const QString largest = largestBook(folder);
    if (!sample.isEmpty())
        compare(platform, "sample", self, yardstick, floor, sample);
    if (!kjv.isEmpty())
        compare(platform, "KJV", self, yardstick, floor, kjv);
    if (!largest.isEmpty())
        compare(platform, "32767", self, yardstick, floor, largest);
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
    const std::string yardstick =
        QDir::cleanPath(QDir(QString::fromLocal8Bit(argv[0]) + QStringLiteral("/../bench_bare_window")).absolutePath())
            .toStdString();
    const std::string floor =
        QDir::cleanPath(QDir(QString::fromLocal8Bit(argv[0]) + QStringLiteral("/../bench_floor_window")).absolutePath())
            .toStdString();

    if (argc == 2 && std::strcmp(argv[1], "--xcb") == 0) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        compareOnPlatform("Xvfb", self, yardstick, floor, folder.path());
        return 0;
    }
    std::printf("Start to first paint: medians of %d starts of each, interleaved (least-most), in ms from the "
                "start of the process\n",
                Runs);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    compareOnPlatform("offscreen", self, yardstick, floor, folder.path());

    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        std::printf("xvfb-run is not installed (Debian package xvfb): no figures under Xvfb\n");
        return 0;
    }
    // The same comparison again inside one X server, which every kind of start shares; it must
    // not reset as each start ends.
    const QString again = QStringLiteral("'%1' -a -s '-screen 0 1600x1200x24 -noreset' '%2' --xcb")
                              .arg(xvfbRun, QString::fromStdString(self));
    return std::system(again.toLocal8Bit().constData()) == 0 ? 0 : 1;
}
