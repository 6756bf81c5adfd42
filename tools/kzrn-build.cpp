// Makes the book file kzrn.mdb from the book's source, or from a book made on the old platform:
//   kzrn-build SECTIONS.tsv DIVISIONS.txt OUTPUT
//   kzrn-build --convert ACCESS.mdb OUTPUT
// Converting a file onto itself keeps the original beside it under a name ending in ".jet".
#include "store/AccessConversion.h"
#include "store/BookBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        err << "usage: kzrn-build SECTIONS.tsv DIVISIONS.txt OUTPUT\n"
               "       kzrn-build --convert ACCESS.mdb OUTPUT\n";
        return 2;
    }
    const auto problem = arguments[1] == QLatin1String("--convert")
                             ? quill::convertAccessBook(arguments[2], arguments[3])
                             : quill::buildBook(arguments[1], arguments[2], arguments[3]);
    if (problem) {
        err << "kzrn-build: " << *problem << "\n";
        return 1;
    }
    return 0;
}
