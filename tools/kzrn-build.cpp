// Makes the book file kzrn.mdb from the book's source:
//   kzrn-build SECTIONS.tsv DIVISIONS.txt OUTPUT
#include "store/BookBuilder.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        err << "usage: kzrn-build SECTIONS.tsv DIVISIONS.txt OUTPUT\n";
        return 2;
    }
    if (const auto problem = quill::buildBook(arguments[1], arguments[2], arguments[3])) {
        err << "kzrn-build: " << *problem << "\n";
        return 1;
    }
    return 0;
}
