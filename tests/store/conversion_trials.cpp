// Converts damaged copies of the Access fixtures as the program does, kzrn-build --convert in a
// child process under the time limit, in place and to another folder, and checks each outcome:
// the book converted whole, or refused with a message; never a text cut short or a section
// dropped; the original and both folders as they were, but for the new book and the original's
// second name. Prints the figures, and the damage of every fault; fails on any fault.
// Usage: conversion_trials [TRIALS [SEED [SECONDS]]] (SECONDS: the time limit; the program's own
// by default)
#include "app/ConversionProcess.h"
#include "store/OpenBook.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

const QString JetFixtures = QStringLiteral(QUILL_JET_FIXTURES);
constexpr int PageSize = 4096;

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
QByteArray damage(const QByteArray &pristine, QRandomGenerator &random, QString &done)
{
    QByteArray copy = pristine;
    const auto at = [&](qsizetype size) { return qsizetype(random.bounded(quint32(size))); };
    switch (random.bounded(7)) {
    case 0: {
        const qsizetype cut = 1 + at(copy.size() - 1);
        copy.chop(cut);
        done = QStringLiteral("cut short by %1 bytes").arg(cut);
        break;
    }
    case 1:
    case 2:
    case 3: {
        // One bit, two, or a few dozen.
        const int flips = std::array{1, 2, 3 + int(random.bounded(38))}[random.bounded(3)];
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
        done = QStringLiteral("%1 bytes from %2 made zero").arg(length).arg(start);
        break;
    }
    case 5: {
        const qsizetype start = at(copy.size());
        const qsizetype length = std::min<qsizetype>(1 + at(600), copy.size() - start);
        for (qsizetype i = start; i < start + length; ++i)
            copy[i] = char(random.bounded(256));
        done = QStringLiteral("%1 bytes from %2 made random").arg(length).arg(start);
        break;
    }
    default: {
        const qsizetype pages = copy.size() / PageSize;
        const qsizetype from = at(pages), to = at(pages);
        copy.replace(to * PageSize, PageSize, pristine.mid(from * PageSize, PageSize));
        done = QStringLiteral("page %1 copied over page %2").arg(from).arg(to);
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

} // namespace

int main(int argc, char *argv[])
{
    using namespace std::chrono;
    QCoreApplication application(argc, argv);
    const int trials = argc > 1 ? std::atoi(argv[1]) : 2000;
    const quint32 seed = argc > 2 ? quint32(std::atoll(argv[2])) : QRandomGenerator::global()->generate();
    const int givenSeconds = argc > 3 ? std::atoi(argv[3]) : 0;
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
        std::map<int, quill::Section> sections;
    };
    std::vector<Fixture> fixtures;
    for (const char *name : {"legacy-jet4.mdb", "legacy-ace.accdb"}) {
        Fixture fixture{QString::fromLatin1(name), contentOf(JetFixtures + u'/' + QLatin1String(name)), {}};
        writeFile(book, fixture.content);
        if (const auto problem = quill::convertInChildProcess(book, target, builder, seconds(60))) {
            std::fprintf(stderr, "the fixture %s does not convert: %s\n", name, qPrintable(*problem));
            return 1;
        }
        fixture.sections = sectionsOf(target);
        empty(bookFolder);
        empty(targetFolder);
        fixtures.push_back(std::move(fixture));
    }

    std::map<QString, int> refusals;
    int whole = 0, textAsDamaged = 0, idChanged = 0;
    int cut = 0, dropped = 0, originalChanged = 0, folderChanged = 0, noMessage = 0, unreadableBook = 0;
    QElapsedTimer clock;
    clock.start();
    for (int trial = 0; trial < trials; ++trial) {
        const Fixture &fixture = fixtures[random.bounded(quint32(fixtures.size()))];
        QString done;
        const QByteArray damaged = damage(fixture.content, random, done);
        const bool inPlace = random.bounded(2) == 0;
        const QString output = inPlace ? book : target;
        writeFile(book, damaged);
        const auto problem = quill::convertInChildProcess(
            book, output, builder, givenSeconds > 0 ? seconds(givenSeconds) : quill::conversionTimeLimit(damaged.size()));

        QStringList faults;
        const QString kept = book + QStringLiteral(".jet");
        const QString original = problem || !inPlace ? book : kept;
        if (contentOf(original) != damaged) {
            ++originalChanged;
            faults << QStringLiteral("the original changed");
        }
        const QStringList expectedHere = !problem && inPlace ? QStringList{"kzrn.mdb", "kzrn.mdb.jet"} : QStringList{"kzrn.mdb"};
        const QStringList expectedThere = !problem && !inPlace ? QStringList{"kzrn.mdb"} : QStringList{};
        if (entries(bookFolder) != expectedHere || entries(targetFolder) != expectedThere) {
            ++folderChanged;
            faults << QStringLiteral("the folders hold %1 and %2")
                          .arg(entries(bookFolder).join(u','), entries(targetFolder).join(u','));
        }
        if (problem) {
            const QString &message = *problem;
            const QString kind = message.isEmpty()                          ? QString()
                                 : message.contains("took longer")          ? QStringLiteral("stopped at the time limit")
                                 : message.contains("stopped with a fault") ? QStringLiteral("stopped by a fault")
                                 : message.contains("is damaged")           ? QStringLiteral("damaged")
                                 : message.contains("could not be read as") ? QStringLiteral("not an Access database")
                                 : message.contains("holds no book")        ? QStringLiteral("no book")
                                 : message.contains("division titles")      ? QStringLiteral("no division titles")
                                                                            : QStringLiteral("other");
            if (kind.isEmpty()) {
                ++noMessage;
                faults << QStringLiteral("refused without a message");
            } else {
                ++refusals[kind];
                // A damaged book is better called damaged: these are shown for a look.
                if (kind == QLatin1String("no book") || kind == QLatin1String("other"))
                    std::fprintf(stderr, "trial %d, %s, %s: refused: %s\n", trial, qPrintable(fixture.name),
                                 qPrintable(done), qPrintable(message));
            }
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
            std::fprintf(stderr, "trial %d, %s %s, %s: %s\n", trial, qPrintable(fixture.name),
                         inPlace ? "in place" : "to another folder", qPrintable(done), qPrintable(faults.join("; ")));
        empty(bookFolder);
        empty(targetFolder);
    }

    QStringList refused;
    int refusedCount = 0;
    for (const auto &[kind, count] : refusals) {
        refused << QStringLiteral("%1 %2").arg(kind).arg(count);
        refusedCount += count;
    }
    const int faults = cut + dropped + originalChanged + folderChanged + noMessage + unreadableBook;
    std::printf("trials %d (seed %u) in %.0f s: converted %d (exact %d, text as damaged in the file %d, an ID "
                "changed %d), refused with a message %d (%s); faults %d: cut %d, dropped %d, original changed %d, "
                "folders changed %d, no message %d, new book unreadable %d\n",
                trials, seed, clock.elapsed() / 1000.0, whole + textAsDamaged + idChanged, whole, textAsDamaged,
                idChanged, refusedCount, qPrintable(refused.join(", ")), faults, cut, dropped, originalChanged,
                folderChanged, noMessage, unreadableBook);
    return faults == 0 ? 0 : 1;
}
