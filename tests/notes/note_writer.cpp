// Writes notes through the note pane's own binding and moves the store after each, for ever,
// until it is killed. Logs a "writing" line before each move that writes a note and a
// "written" line once that move has returned with the note in the book file.
// Usage: note_writer BOOK SEED LOG
#include "TestSupport.h"
#include "notes/NotePaneBinding.h"
#include "store/RecordStore.h"

#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <cstdio>

using namespace quill;

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    test::MessageRecorder messages;
    const int seed = QByteArray(argv[2]).toInt();
    std::FILE *log = std::fopen(argv[3], "w");
    if (!log)
        return 2;

    RecordStore store;
    QPlainTextEdit pane;
    NotePaneBinding binding(&pane, store);
    store.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    std::fprintf(log, "ready\n");
    std::fflush(log);

    QRandomGenerator random{quint32(seed)};
    for (int k = 0;; ++k) {
        // Notes of very different lengths, so that some writes span several database pages.
        const QString note = QStringLiteral("trial %1 note %2 ").arg(seed).arg(k)
                             + QString(random.bounded(1, 6000), QChar(u'a' + k % 26));
        const int id = store.value(u"ID").toInt();
        std::fprintf(log, "writing\t%d\t%s\n", id, qPrintable(note));
        std::fflush(log);
        pane.setPlainText(note);
        if (random.bounded(4) == 0)
            store.findFirst(QStringLiteral("ID >= %1").arg(random.bounded(1, 30)));
        else
            store.moveNext();
        if (store.eof())
            store.moveFirst();
        if (!store.unsavedNotes().empty() || !messages.shown.empty()) {
            std::fprintf(log, "refused\n");
            std::fflush(log);
            return 1;
        }
        std::fprintf(log, "written\t%d\n", id);
        std::fflush(log);
    }
}
