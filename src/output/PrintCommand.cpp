#include "PrintCommand.h"

#include "PrintText.h"
#include "SaveText.h"
#include "platform/BusyPointer.h"
#include "platform/CommonDialog.h"
#include "platform/DialogProperties.h"
#include "platform/MessageBox.h"
#include "platform/PrinterQueues.h"
#include "platform/WriteTarget.h"

#include <QFile>
#include <QPrinter>

namespace quill {

namespace {

QString capitalised(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

// " (why)", or nothing when nothing was said.
QString because(const QString &reason)
{
    return reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
}

// Whether a PDF was written to its end. Qt's PDF writer does not report a write that failed,
// on a full disk say, and a file cut short lacks the closing mark.
bool wholePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    file.seek(file.size() - 16);
    return file.readAll().contains("%%EOF");
}

// Each text a printout of its own, all in the job; false when any of it could not be printed.
bool printAll(PrintJob &job, const QStringList &texts)
{
    for (const QString &text : texts) {
        if (!job.PrintText(text))
            break;
    }
    return job.finish();
}

// What the print system says of the queue, told before anything is sent to it. False when
// the job should not be sent.
bool queueTakesTheJob(const QString &queue, const QString &yours)
{
    PrinterStatus status;
    {
        BusyPointer busy;
        status = printerQueues().status(queue);
    }
    if (!status.reachable) {
        showMessage(QStringLiteral("The printer \"%1\" cannot be reached%2, so nothing was printed.")
                        .arg(queue, because(status.reason)),
                    MessageIcon::Exclamation);
        return false;
    }
    if (!status.accepting) {
        showMessage(QStringLiteral("The printer \"%1\" is not accepting jobs, so nothing was printed.").arg(queue),
                    MessageIcon::Exclamation);
        return false;
    }
    if (status.stopped) {
        return showMessage(QStringLiteral("The printer \"%1\" is stopped; %2 will wait in its queue until the printer "
                                          "is started again.")
                               .arg(queue, yours),
                           MessageIcon::Exclamation, MessageButtons::PrintCancel)
               == MessageAnswer::Print;
    }
    return true;
}

// Without a printer Qt's print dialog can only write a PDF, by default into whatever folder
// the program was started from; the reader who asked for paper is told, and chooses the file.
void savePdfInstead(CommonDialog &cdlPrint, const QString &title, const QStringList &texts, const QString &yours)
{
    if (showMessage(QStringLiteral("No printer can be found. Save %1 as a PDF file instead?").arg(yours),
                    MessageIcon::Question, MessageButtons::YesNo)
        != MessageAnswer::Yes)
        return;
    // The text exports go on proposing the file they last wrote.
    const QString keptFileName = cdlPrint.FileName;
    cdlPrint.Filter = QStringLiteral("PDF File (*.pdf)|*.pdf");
    cdlPrint.InitDir = QStringLiteral("c:\\");
    cdlPrint.DialogTitle = QStringLiteral("Save %1 as PDF").arg(yours);
    cdlPrint.FileName = proposedPdfPath(title);
    cdlPrint.CancelError = true;
    QString path;
    try {
        cdlPrint.ShowSave();
        path = cdlPrint.FileName;
    } catch (const DialogCancelled &) {
    }
    cdlPrint.FileName = keptFileName;
    cdlPrint.CancelError = false;
    if (path.isEmpty())
        return;
    if (const auto refusal = refusedWriteTarget(path)) {
        showMessage(QStringLiteral("Nothing was saved: ") + *refusal, MessageIcon::Exclamation);
        return;
    }
    if (!overwriteConfirmed(path))
        return;

    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    pdf.setDocName(title);
    PrintJob job(pdf, 1);
    if (printAll(job, texts) && wholePdf(path))
        showMessage(QStringLiteral("Saved as the PDF file %1").arg(path));
    else
        showMessage(QStringLiteral("%1 could not be written to the file %2").arg(capitalised(yours), path),
                    MessageIcon::Exclamation);
}

} // namespace

void printTexts(CommonDialog &cdlPrint, const QString &title, const QStringList &texts, const QString &yours)
{
    PrinterQueues &queues = printerQueues();
    bool anyPrinter = false;
    {
        BusyPointer busy;
        anyPrinter = queues.anyPrinter();
    }
    if (!anyPrinter) {
        savePdfInstead(cdlPrint, title, texts, yours);
        return;
    }
    QPrinter &printer = cdlPrint.printer();
    // The queue's job name, the PDF's title, and the file name the dialog proposes.
    printer.setDocName(title);
    cdlPrint.CancelError = true;
    bool chosen = false;
    try {
        chosen = cdlPrint.ShowPrinter();
    } catch (const DialogCancelled &) {
    }
    cdlPrint.CancelError = false;
    if (!chosen)
        return;

    const QString queue = queues.queueOf(printer);
    if (queue.isEmpty()) {
        const QString file = printer.outputFileName();
        PrintJob job(cdlPrint);
        if (printAll(job, texts) && wholePdf(file))
            showMessage(QStringLiteral("Printed to the file %1").arg(file));
        else
            showMessage(QStringLiteral("%1 could not be printed to the file %2").arg(capitalised(yours), file),
                        MessageIcon::Exclamation);
        return;
    }
    if (!queueTakesTheJob(queue, yours))
        return;
    PrintJob job(cdlPrint);
    if (!printAll(job, texts)) {
        showMessage(QStringLiteral("%1 could not be printed on the printer \"%2\".").arg(capitalised(yours), queue),
                    MessageIcon::Exclamation);
    } else if (const auto refusal = queues.jobRefusal()) {
        showMessage(QStringLiteral("The printer \"%1\" did not take the job%2, so nothing was printed.")
                        .arg(queue, because(*refusal)),
                    MessageIcon::Exclamation);
    }
}

} // namespace quill
