#pragma once

#include <QString>
#include <QStringList>

namespace quill {

class CommonDialog;

// The print command that File, Print and the Feast wizard's Print share. Shows cdlPrint's print
// dialog, then prints the texts, each a printout of its own, as one job titled `title` (also the
// file name proposed for printing to a file), and tells the reader what came of it: a printer
// that is stopped (asking Print or Cancel first), that does not take jobs or cannot be reached,
// a job that failed, and the file the printout went to. With no printer at all it offers to save
// a PDF instead. `yours` names what is printed in the messages ("your page"). A cancelled dialog
// ends it without a word; CancelError is false again at the end.
void printTexts(CommonDialog &cdlPrint, const QString &title, const QStringList &texts, const QString &yours);

} // namespace quill
