#include "BenchBooks.h"

#include "store/BookBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace quill::bench {

namespace {

QString buildFrom(const QString &sections, const QString &divisions, const QString &folder, const QString &name)
{
    const QString book = folder + u'/' + name + QStringLiteral("/kzrn.mdb");
    QDir().mkpath(QFileInfo(book).absolutePath());
    if (const auto problem = buildBook(sections, divisions, book)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return {};
    }
    return book;
}

} // namespace

QString sampleBook(const QString &folder)
{
    return buildFrom(QStringLiteral(QUILL_DATA_DIR "/book.tsv"), QStringLiteral(QUILL_DATA_DIR "/divisions.txt"),
                     folder, QStringLiteral("sample"));
}

QString wholeKjvBook(const QString &folder)
{
    const QString sections = QStringLiteral(QUILL_KJV_TSV);
    if (!QFileInfo::exists(sections)) {
        std::fprintf(stderr, "The whole King James text (%s) is not there: that book is skipped.\n",
                     qPrintable(QDir::cleanPath(sections)));
        return {};
    }
    // The book builder wants twelve division titles that sections carry: the first twelve books.
    const QString divisions = folder + QStringLiteral("/kjv-divisions.txt");
    QFile titles(divisions);
    titles.open(QIODevice::WriteOnly);
    titles.write("GE\nEXO\nLEV\nNUM\nDEU\nJOSH\nJDGS\nRUTH\n1SM\n2SM\n1KI\n2KI\n");
    titles.close();
    return buildFrom(sections, divisions, folder, QStringLiteral("kjv"));
}

Spread timed(int runs, const std::function<void()> &operation)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        operation();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return spreadOf(times);
}

} // namespace quill::bench
