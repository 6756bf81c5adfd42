// Any file as the book's section source, built with twelve fixed division titles. Either the
// builder names what is wrong and leaves no book behind, or the book opens with one row a line.
#include "FuzzCheck.h"
#include "store/BookBuilder.h"
#include "store/OpenBook.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString sections = folder.filePath(QStringLiteral("book.tsv"));
    const QString titles = folder.filePath(QStringLiteral("divisions.txt"));
    const QString book = folder.filePath(QStringLiteral("kzrn.mdb"));
    static const bool titlesWritten = [&] {
        QFile file(titles);
        return file.open(QIODevice::WriteOnly) && file.write("A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\n") == 24;
    }();
    check(titlesWritten, "cannot write the titles");
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(sections);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        file.write(input);
    }
    QFile::remove(book);
    if (const auto problem = buildBook(sections, titles, book)) {
        check(!problem->isEmpty(), "a refusal says why");
        check(!QFile::exists(book), "a refused source leaves a book behind");
        return 0;
    }
    const auto opened = OpenBook::open(book);
    const qsizetype lines = input.count('\n') + (input.endsWith('\n') ? 0 : 1);
    check(qsizetype(opened->rowCount()) <= lines - 1, "more sections than lines");
    return 0;
}
