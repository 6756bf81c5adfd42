/*
 * Builds the books the benchmarks time, and times operations on them. Every book goes through
 * buildFrom, which passes a section source and a division list to buildBook and returns the book's
 * path, or an empty string after printing the problem; callers skip a book whose path is empty.
 * The largest book first writes its own section source into the folder. timed hands each run's
 * milliseconds to spreadOf.
 */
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
    // Each book gets a subfolder of its own under the given name, made here if it is missing.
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

namespace {

// The book builder wants twelve division titles that sections carry: the first twelve books.
QString kjvDivisions(const QString &folder)
{
    const QString divisions = folder + QStringLiteral("/kjv-divisions.txt");
    QFile titles(divisions);
    // WriteOnly truncates, so both King James books rewrite the same list at the same path.
    titles.open(QIODevice::WriteOnly);
    titles.write("GE\nEXO\nLEV\nNUM\nDEU\nJOSH\nJDGS\nRUTH\n1SM\n2SM\n1KI\n2KI\n");
    return divisions;
}

bool kjvThere()
{
    if (QFileInfo::exists(QStringLiteral(QUILL_KJV_TSV)))
        return true;
    std::fprintf(stderr, "The whole King James text (%s) is not there: that book is skipped.\n",
                 qPrintable(QDir::cleanPath(QStringLiteral(QUILL_KJV_TSV))));
    return false;
}

} // namespace

QString wholeKjvBook(const QString &folder)
{
    if (!kjvThere())
        return {};
    return buildFrom(QStringLiteral(QUILL_KJV_TSV), kjvDivisions(folder), folder, QStringLiteral("kjv"));
}

QString largestBook(const QString &folder)
{
    constexpr int LargestID = 32767;
    if (!kjvThere())
        return {};
    QFile kjv(QStringLiteral(QUILL_KJV_TSV));
    kjv.open(QIODevice::ReadOnly);
    // Trimmed so that a final newline leaves no empty line to repeat; the first line is the
    // header, written once below.
    const QList<QByteArray> lines = kjv.readAll().trimmed().split('\n');
    const QString sections = folder + QStringLiteral("/largest.tsv");
    QFile out(sections);
    out.open(QIODevice::WriteOnly);
    out.write(lines.front() + '\n');
    for (int id = 1; id <= LargestID; ++id) {
        QList<QByteArray> columns = lines[1 + (id - 1) % (lines.size() - 1)].split('\t');
        if (id >= lines.size()) {
            columns[2].clear(); // a division begins once only
            columns[1] = "65";
        }
        columns[0] = QByteArray::number(id);
        out.write(columns.join('\t') + '\n');
    }
    out.close();
    return buildFrom(sections, kjvDivisions(folder), folder, QStringLiteral("largest"));
}

Spread timed(int runs, const std::function<void()> &operation)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        operation();
        // runs must be at least one, since spreadOf reads the front and middle of the list.
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return spreadOf(times);
}

} // namespace quill::bench
