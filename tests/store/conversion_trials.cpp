// Converts damaged copies of the Access fixtures, in place and to another folder, either as the
// program does, kzrn-build --convert in a child process under the program's time limit, or from
// the command line, kzrn-build --convert alone, and checks each outcome: the book converted
// whole, or refused with a message; never a text cut short or a section dropped; a file that
// holds no book never converted; the command line never running past its limit; the original
// and both folders as they were, but for the new book and the original's second name. Prints
// the figures, and the damage of every fault; fails on any fault.
// Usage: conversion_trials [TRIALS [SEED]]
#include "app/ConversionProcess.h"
#include "store/BoundedConversion.h"
#include "store/OpenBook.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

const QString JetFixtures = QStringLiteral(QUILL_JET_FIXTURES);

// A command-line conversion still running this long after its time limit is hung.
constexpr auto HungAfterLimit = std::chrono::seconds(20);

// Where a table definition keeps what the damage below touches, in each format: the number of
// its columns and of its real indexes, where its columns begin, and the size of an index's
// entry and of a column's (whose first byte is its type).
struct Layout {
    qsizetype pageSize;
    qsizetype columnCount, realIndexCount, columnsStart, realIndexSize, columnSize;
};
constexpr Layout Jet3{2048, 25, 31, 43, 8, 18};
constexpr Layout Jet4{4096, 45, 51, 63, 12, 25};

// Jet 3 files have 0 in the version byte, later formats more.
const Layout &layoutOf(const QByteArray &content)
{
    return content.size() > 0x14 && content[0x14] == 0 ? Jet3 : Jet4;
}

// The number stored in four bytes at the offset, least significant first.
quint32 wordAt(const QByteArray &content, qsizetype offset)
{
    quint32 word = 0;
    for (qsizetype byte = 3; byte >= 0; --byte)
        word = word << 8 | quint8(content.at(offset + byte));
    return word;
}

void setWordAt(QByteArray &content, qsizetype offset, quint32 word)
{
    for (qsizetype byte = 0; byte < 4; ++byte, word >>= 8)
        content[offset + byte] = char(word & 0xFF);
}

// The pages that hold a table definition (page type 2).
QList<qsizetype> definitionPages(const QByteArray &content, const Layout &layout)
{
    QList<qsizetype> pages;
    for (qsizetype page = 1; (page + 1) * layout.pageSize <= content.size(); ++page) {
        if (content[page * layout.pageSize] == 2)
            pages << page;
    }
    return pages;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void empty(const QString &folder)
{
    for (const QString &name : entries(folder))
        QFile::remove(folder + u'/' + name);
}

std::map<int, quill::Section> sectionsOf(const QString &book)
{
    std::map<int, quill::Section> sections;
    const auto file = quill::OpenBook::open(book);
    for (int row = 0; row < file->rowCount(); ++row) {
        const quill::Section section = file->section(row);
        sections[section.ID] = section;
    }
    return sections;
}

// A damaged copy of the content, and what was done to it.
// `kind` names the kind of damage, `done` says exactly what was done.
QByteArray damage(const QByteArray &pristine, QRandomGenerator &random, QString &kind, QString &done)
{
    QByteArray copy = pristine;
    const Layout &layout = layoutOf(pristine);
    const auto at = [&](qsizetype size) { return qsizetype(random.bounded(quint32(size))); };
    const qsizetype pages = copy.size() / layout.pageSize;
    const QList<qsizetype> definitions = definitionPages(copy, layout);
    switch (random.bounded(10)) {
    case 0: {
        const qsizetype cut = 1 + at(copy.size() - 1);
        copy.chop(cut);
        kind = QStringLiteral("file cut short");
        done = QStringLiteral("cut short by %1 bytes").arg(cut);
        break;
    }
    case 1:
    case 2:
    case 3: {
        // One bit, two, or a few dozen.
        const int flips = std::array{1, 2, 3 + int(random.bounded(38))}[random.bounded(3)];
        kind = QStringLiteral("bits flipped");
        done = QStringLiteral("bits flipped:");
        for (int i = 0; i < flips; ++i) {
            const qsizetype byte = at(copy.size());
            const int bit = int(random.bounded(8));
            copy[byte] = char(copy[byte] ^ (1 << bit));
            done += QStringLiteral(" %1.%2").arg(byte).arg(bit);
        }
        break;
    }
    case 4: {
        const qsizetype start = at(copy.size());
        const qsizetype length = std::min<qsizetype>(1 + at(600), copy.size() - start);
        copy.replace(start, length, QByteArray(length, '\0'));
        kind = QStringLiteral("bytes made zero");
        done = QStringLiteral("%1 bytes from %2 made zero").arg(length).arg(start);
        break;
    }
    case 5: {
        const qsizetype start = at(copy.size());
        const qsizetype length = std::min<qsizetype>(1 + at(600), copy.size() - start);
        for (qsizetype i = start; i < start + length; ++i)
            copy[i] = char(random.bounded(256));
        kind = QStringLiteral("bytes made random");
        done = QStringLiteral("%1 bytes from %2 made random").arg(length).arg(start);
        break;
    }
    case 6: {
        const qsizetype from = at(pages), to = at(pages);
        copy.replace(to * layout.pageSize, layout.pageSize, pristine.mid(from * layout.pageSize, layout.pageSize));
        kind = QStringLiteral("page copied over another");
        done = QStringLiteral("page %1 copied over page %2").arg(from).arg(to);
        break;
    }
    case 7: {
        // As a write cut short leaves a page: its end lost, zeros from a byte on.
        const qsizetype page = 1 + at(pages - 1), from = at(layout.pageSize);
        const qsizetype lost = layout.pageSize - from;
        copy.replace(page * layout.pageSize + from, lost, QByteArray(lost, '\0'));
        kind = QStringLiteral("page cut short");
        done = QStringLiteral("page %1 cut short at byte %2").arg(page).arg(from);
        break;
    }
    case 8: {
        // A column of type 0, a type that no column has.
        const qsizetype page = definitions[at(definitions.size())] * layout.pageSize;
        const quint16 columns = quint16(wordAt(copy, page + layout.columnCount));
        const quint32 indexes = wordAt(copy, page + layout.realIndexCount);
        const qsizetype column = columns == 0 ? 0 : at(columns);
        const qsizetype type = page + layout.columnsStart + qsizetype(indexes) * layout.realIndexSize
                               + column * layout.columnSize;
        if (indexes < 256 && type < page + layout.pageSize)
            copy[type] = 0;
        kind = QStringLiteral("column of type 0");
        done = QStringLiteral("column %1 of the table defined on page %2 given type 0")
                   .arg(column)
                   .arg(page / layout.pageSize);
        break;
    }
    default: {
        // The chain of a table definition's pages cut, or led astray.
        const qsizetype page = definitions[at(definitions.size())];
        const qsizetype next = page * layout.pageSize + 4;
        const quint32 was = wordAt(copy, next);
        const quint32 now = was != 0 ? 0 : quint32(at(pages));
        setWordAt(copy, next, now);
        kind = QStringLiteral("page chain cut or led astray");
        done = QStringLiteral("the next page of the table definition on page %1 made %2 (was %3)")
                   .arg(page)
                   .arg(now)
                   .arg(was);
        break;
    }
    }
    return copy;
}

// A converted text that is the start of what it was, and shorter: cut.
bool isCut(const std::optional<QString> &converted, const std::optional<QString> &expected)
{
    if (!expected || expected->isEmpty() || converted == expected)
        return false;
    return !converted || expected->startsWith(*converted);
}

// What a conversion came to: nothing, or why the book was not converted; and whether the
// command line had to be stopped from outside, having run past its own limit.
struct Outcome {
    std::optional<QString> problem;
    bool hung = false;
};

// kzrn-build --convert as a reader runs it: what it said last, after "kzrn-build: ", is why it
// did not convert; ending otherwise, it said nothing.
Outcome convertFromTheCommandLine(const QString &builder, const QString &book, const QString &output)
{
    const quill::ConversionLeftovers leftovers(book, output);
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(builder, {QStringLiteral("--convert"), book, output});
    const auto waited = quill::conversionLimits(QFileInfo(book).size()).time + HungAfterLimit;
    if (!tool.waitForFinished(int(waited.count()))) {
        tool.kill();
        tool.waitForFinished();
        leftovers.clearAway(); // for the trials that follow
        return {QString(), true};
    }
    if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
        return {};
    const QByteArray prefix = "kzrn-build: ";
    const QByteArray last = tool.readAllStandardError().trimmed().split('\n').last();
    const bool said = tool.exitStatus() == QProcess::NormalExit && last.startsWith(prefix);
    return {said ? QString::fromUtf8(last.mid(prefix.size())) : QString()};
}

} // namespace

int main(int argc, char *argv[])
{
    using namespace std::chrono;
    QCoreApplication application(argc, argv);
    const int trials = argc > 1 ? std::atoi(argv[1]) : 2000;
    const quint32 seed = argc > 2 ? quint32(std::atoll(argv[2])) : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    if (!QFileInfo(JetFixtures).isDir()) {
        std::fprintf(stderr, "the Access fixtures are not there: %s\n", qPrintable(JetFixtures));
        return 77;
    }
    const QString builder = quill::bookBuilderPath();
    QTemporaryDir root;
    const QString bookFolder = root.filePath(QStringLiteral("book"));
    const QString targetFolder = root.filePath(QStringLiteral("target"));
    QDir().mkpath(bookFolder);
    QDir().mkpath(targetFolder);
    const QString book = bookFolder + QStringLiteral("/kzrn.mdb");
    const QString target = targetFolder + QStringLiteral("/kzrn.mdb");

    struct Fixture {
        QString name;
        QByteArray content;
        std::map<int, quill::Section> sections; // none for the file that holds no book
    };
    std::vector<Fixture> fixtures;
    for (const char *name : {"legacy-jet4.mdb", "legacy-ace.accdb", "other-jet3.mdb"}) {
        Fixture fixture{QString::fromLatin1(name), contentOf(JetFixtures + u'/' + QLatin1String(name)), {}};
        writeFile(book, fixture.content);
        const auto problem = quill::convertInChildProcess(book, target, builder, seconds(60));
        const bool holdsBook = fixture.name != QLatin1String("other-jet3.mdb");
        if (holdsBook == problem.has_value()) {
            std::fprintf(stderr, "the fixture %s converts otherwise than it should: %s\n", name,
                         qPrintable(problem.value_or(QStringLiteral("converted"))));
            return 1;
        }
        if (holdsBook)
            fixture.sections = sectionsOf(target);
        empty(bookFolder);
        empty(targetFolder);
        fixtures.push_back(std::move(fixture));
    }

    std::map<QString, int> refusals;
    struct KindCount {
        int trials = 0, stopped = 0;
    };
    std::map<QString, KindCount> kinds;
    int fromCommandLine = 0;
    int whole = 0, textAsDamaged = 0, idChanged = 0;
    int cut = 0, dropped = 0, originalChanged = 0, folderChanged = 0, noMessage = 0, unreadableBook = 0;
    int noBookConverted = 0, hung = 0;
    QElapsedTimer clock;
    clock.start();
    for (int trial = 0; trial < trials; ++trial) {
        const Fixture &fixture = fixtures[random.bounded(quint32(fixtures.size()))];
        QString kind, done;
        const QByteArray damaged = damage(fixture.content, random, kind, done);
        const bool inPlace = random.bounded(2) == 0;
        const bool commandLine = random.bounded(2) == 0;
        const QString output = inPlace ? book : target;
        writeFile(book, damaged);
        const Outcome outcome =
            commandLine ? convertFromTheCommandLine(builder, book, output)
                        : Outcome{quill::convertInChildProcess(book, output, builder,
                                                               quill::conversionLimits(damaged.size()).time)};
        const std::optional<QString> &problem = outcome.problem;
        fromCommandLine += commandLine;
        ++kinds[kind].trials;

        QStringList faults;
        const QString kept = book + QStringLiteral(".jet");
        const QString original = problem || !inPlace ? book : kept;
        if (contentOf(original) != damaged) {
            ++originalChanged;
            faults << QStringLiteral("the original changed");
        }
        const QStringList expectedHere =
            !problem && inPlace ? QStringList{"kzrn.mdb", "kzrn.mdb.jet"} : QStringList{"kzrn.mdb"};
        const QStringList expectedThere = !problem && !inPlace ? QStringList{"kzrn.mdb"} : QStringList{};
        if (entries(bookFolder) != expectedHere || entries(targetFolder) != expectedThere) {
            ++folderChanged;
            faults << QStringLiteral("the folders hold %1 and %2")
                          .arg(entries(bookFolder).join(u','), entries(targetFolder).join(u','));
        }
        if (outcome.hung) {
            ++hung;
            faults << QStringLiteral("still running %1 s after its time limit").arg(HungAfterLimit.count());
        } else if (problem) {
            const QString &message = *problem;
            const QString refusal = message.isEmpty()                    ? QString()
                                    : message.contains("took longer")    ? QStringLiteral("stopped at the time limit")
                                    : message.contains("took more than") ? QStringLiteral("stopped at the memory limit")
                                    : message.contains("with a fault")   ? QStringLiteral("stopped by a fault")
                                    : message.contains("is damaged")     ? QStringLiteral("damaged")
                                    : message.contains("read as")        ? QStringLiteral("not an Access database")
                                    : message.contains("holds no book")  ? QStringLiteral("no book")
                                    : message.contains("division titles") ? QStringLiteral("no division titles")
                                                                          : QStringLiteral("other");
            if (refusal.isEmpty()) {
                ++noMessage;
                faults << QStringLiteral("refused without a message");
            } else {
                ++refusals[refusal];
                kinds[kind].stopped += message.contains("and was stopped");
                // A damaged book is better called damaged: these are shown for a look.
                if ((refusal == QLatin1String("no book") && !fixture.sections.empty())
                    || refusal == QLatin1String("other"))
                    std::fprintf(stderr, "trial %d, %s, %s: refused: %s\n", trial, qPrintable(fixture.name),
                                 qPrintable(done), qPrintable(message));
            }
        } else if (fixture.sections.empty()) {
            ++noBookConverted;
            faults << QStringLiteral("converted, though it holds no book");
        } else {
            try {
                const std::map<int, quill::Section> converted = sectionsOf(output);
                bool changed = false;
                int missing = 0;
                for (const auto &[id, expected] : fixture.sections) {
                    const auto found = converted.find(id);
                    if (found == converted.end()) {
                        ++missing;
                        continue;
                    }
                    const quill::Section &section = found->second;
                    for (const auto &[field, was, is] : {std::tuple("roman", expected.roman, section.roman),
                                                         std::tuple("body", expected.body, section.body),
                                                         std::tuple("note", expected.note, section.note)}) {
                        if (isCut(is, was)) {
                            ++cut;
                            faults << QStringLiteral("the %1 of section %2 is cut to %3 of %4 characters")
                                          .arg(QLatin1String(field))
                                          .arg(id)
                                          .arg(is.value_or(QString()).size())
                                          .arg(was->size());
                        } else if (is != was) {
                            changed = true;
                        }
                    }
                    changed = changed || section.page != expected.page;
                }
                if (converted.size() < fixture.sections.size()) {
                    ++dropped;
                    faults << QStringLiteral("%1 of %2 sections").arg(converted.size()).arg(fixture.sections.size());
                } else if (missing > 0) {
                    ++idChanged;
                } else if (changed) {
                    ++textAsDamaged;
                } else {
                    ++whole;
                }
            } catch (const quill::StoreError &error) {
                ++unreadableBook;
                faults << QStringLiteral("the new book cannot be opened: ") + error.message();
            }
        }
        if (!faults.isEmpty())
            std::fprintf(stderr, "trial %d, %s %s %s, %s: %s\n", trial, qPrintable(fixture.name),
                         inPlace ? "in place" : "to another folder",
                         commandLine ? "from the command line" : "by the program", qPrintable(done),
                         qPrintable(faults.join("; ")));
        empty(bookFolder);
        empty(targetFolder);
    }

    QStringList refused;
    int refusedCount = 0;
    for (const auto &[refusal, count] : refusals) {
        refused << QStringLiteral("%1 %2").arg(refusal).arg(count);
        refusedCount += count;
    }
    QStringList damages;
    for (const auto &[kind, count] : kinds)
        damages << QStringLiteral("%1 %2 (%3 stopped at a limit)").arg(kind).arg(count.trials).arg(count.stopped);
    const int faults =
        cut + dropped + originalChanged + folderChanged + noMessage + unreadableBook + noBookConverted + hung;
    std::printf("trials %d (seed %u) in %.0f s, %d from the command line: converted %d (exact %d, text as damaged in "
                "the file %d, an ID changed %d), refused with a message %d (%s); faults %d: hung %d, cut %d, dropped "
                "%d, original changed %d, folders changed %d, no message %d, new book unreadable %d, converted without "
                "a book %d\n",
                trials, seed, clock.elapsed() / 1000.0, fromCommandLine, whole + textAsDamaged + idChanged, whole,
                textAsDamaged, idChanged, refusedCount, qPrintable(refused.join(", ")), faults, hung, cut, dropped,
                originalChanged, folderChanged, noMessage, unreadableBook, noBookConverted);
    std::printf("damage: %s\n", qPrintable(damages.join(", ")));
    return faults == 0 ? 0 : 1;
}
