// Times reading settings files that were damaged or filled by something else: many [group]
// lines, and binary garbage. For the garbage it also prints the file's size after each of a
// few saves, which must not grow. Works in a temporary folder.
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "platform/SettingsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace quill;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

double loadMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    SettingsFile file(path);
    file.load();
    ProgramState state;
    readSettings(file, state);
    return double(timer.nsecsElapsed()) / 1e6;
}

// What the program does at shut-down: read the file, put its own keys in, write it whole.
void saveAsTheProgramDoes(const QString &path)
{
    SettingsFile file(path);
    file.load();
    writeSettings(ProgramState(), file);
    file.save();
}

} // namespace

int main()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kzrn.conf"));

    std::printf("distinct [group] lines   bytes      load ms\n");
    for (int groups : {5000, 10000, 20000, 40000, 80000}) {
        QByteArray content;
        for (int i = 0; i < groups; ++i)
            content += "[group " + QByteArray::number(i) + "]\n";
        writeFile(path, content);
        std::printf("%22d %8lld %12.1f\n", groups, qint64(content.size()), loadMs(path));
    }

    std::printf("\nbinary garbage          bytes after saves 0, 1, 2, 3, 4, 5\n");
    for (quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        QByteArray garbage(64 * 1024, '\0');
        for (char &byte : garbage)
            byte = char(random.bounded(256));
        writeFile(path, garbage);
        std::printf("seed %u:              ", seed);
        for (int save = 0; save <= 5; ++save) {
            std::printf(" %lld", qint64(QFileInfo(path).size()));
            saveAsTheProgramDoes(path);
        }
        std::printf("\n");
    }
    return 0;
}
