// Makes the book file kzrn.mdb from the book's source, or from a book made on the old platform:
//   kzrn-build [--force] SECTIONS.tsv DIVISIONS.txt OUTPUT
//   kzrn-build [--force] --convert ACCESS.mdb OUTPUT
// Converting a file onto itself keeps the original beside it under a name ending in ".jet".
// A book that holds the reader's notes is replaced only with --force.
#include "store/AccessConversion.h"
#include "store/BookBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    QStringList arguments = application.arguments().mid(1);
    const bool force = arguments.removeAll(QStringLiteral("--force")) > 0;
    if (arguments.size() != 3) {
        err << "usage: kzrn-build [--force] SECTIONS.tsv DIVISIONS.txt OUTPUT\n"
               "       kzrn-build [--force] --convert ACCESS.mdb OUTPUT\n";
        return 2;
    }
    const QString &output = arguments[2];
    if (const int notes = quill::notesInBook(output); notes > 0 && !force) {
        err << "kzrn-build: " << output << " holds " << notes << (notes == 1 ? " note" : " notes")
            << " that replacing it would drop; it is left as it is. Use --force to replace it anyway.\n";
        return 1;
    }
    const auto problem = arguments[0] == QLatin1String("--convert")
                             ? quill::convertAccessBook(arguments[1], output)
                             : quill::buildBook(arguments[0], arguments[1], output);
    if (problem) {
        err << "kzrn-build: " << *problem << "\n";
        return 1;
    }
    return 0;
}
