// Kills note_writer with SIGKILL at random moments while it writes notes, then checks the book
// file: it must pass SQLite's integrity check, and every note whose write had returned must be
// there, whole (or the note written after it, if that write was under way). Prints the
// figures and the seed of its random moments; fails on any loss. Usage: crash_trials [TRIALS [SEED]]
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sqlite3.h>

namespace {

struct Written {
    QString note;     // the last note whose write returned
    QString underWay; // a later note whose write had begun, if any
};

// What the log says each section's note must be.
std::map<int, Written> expectedNotes(const QString &logPath, int &returned)
{
    QFile log(logPath);
    log.open(QIODevice::ReadOnly);
    std::map<int, Written> expected;
    std::map<int, QString> begun;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields[0] == "writing" && fields.size() == 3) {
            begun[fields[1].toInt()] = QString::fromUtf8(fields[2]);
            if (expected.count(fields[1].toInt()))
                expected[fields[1].toInt()].underWay = QString::fromUtf8(fields[2]);
        } else if (fields[0] == "written" && fields.size() == 2) {
            expected[fields[1].toInt()] = {begun[fields[1].toInt()], QString()};
            ++returned;
        }
    }
    return expected;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int trials = argc > 1 ? std::atoi(argv[1]) : 20;
    // Said first, so that a run that fails, or never ends, can be run again just so.
    const quint32 seed = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : QRandomGenerator::global()->generate();
    std::printf("seed %u (crash_trials %d %u runs these trials again)\n", seed, trials, seed);
    std::fflush(stdout);
    QRandomGenerator random(seed);
    quill::test::TemporaryHome home;
    QTemporaryDir folder;
    const QString original = quill::test::buildFixtureBook(folder.filePath(QStringLiteral("original.mdb")));
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/note_writer");
    const QString book = folder.filePath(QStringLiteral("kzrn.mdb"));
    const QString logPath = folder.filePath(QStringLiteral("writes.log"));

    int returned = 0, checked = 0, lost = 0, integrityFailures = 0;
    for (int trial = 0; trial < trials; ++trial) {
        for (const QString &leftover : {book, book + QStringLiteral("-journal"), logPath})
            QFile::remove(leftover);
        QFile::copy(original, book);
        QProcess child;
        child.start(writer, {book, QString::number(trial), logPath});
        QElapsedTimer waited;
        waited.start();
        while (!QFile(logPath).exists() || QFile(logPath).size() < 6) {
            if (waited.elapsed() > 30000 || child.state() == QProcess::NotRunning) {
                std::fprintf(stderr, "note_writer did not start\n%s\n", child.readAllStandardError().constData());
                return 1;
            }
            QThread::msleep(2);
        }
        QThread::usleep(random.bounded(200000));
        if (child.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "note_writer stopped by itself; its log:\n");
            QFile log(logPath);
            log.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "%s\n", log.readAll().right(500).constData());
            return 1;
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();

        const std::map<int, Written> expected = expectedNotes(logPath, returned);
        sqlite3 *db = nullptr;
        sqlite3_open(book.toUtf8().constData(), &db); // reopening rolls back a write cut short
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        const bool intact = sqlite3_step(statement) == SQLITE_ROW
                            && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "ok") == 0;
        sqlite3_finalize(statement);
        if (!intact) {
            ++integrityFailures;
            std::fprintf(stderr, "trial %d: the integrity check failed\n", trial);
        }
        sqlite3_prepare_v2(db, "SELECT note FROM tblMain WHERE ID = ?1", -1, &statement, nullptr);
        for (const auto &[id, written] : expected) {
            sqlite3_bind_int(statement, 1, id);
            const QString stored = sqlite3_step(statement) == SQLITE_ROW
                                       ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)))
                                       : QString();
            sqlite3_reset(statement);
            ++checked;
            if (stored != written.note && (written.underWay.isEmpty() || stored != written.underWay)) {
                ++lost;
                std::fprintf(stderr, "trial %d: the note of section %d is lost or cut short\n", trial, id);
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    std::printf("trials %d, writes returned %d, notes checked %d, notes lost %d, integrity failures %d\n", trials,
                returned, checked, lost, integrityFailures);
    return lost == 0 && integrityFailures == 0 && returned > 0 ? 0 : 1;
}
