#pragma once

#include <QString>
#include <optional>

class QPrinter;

namespace quill {

// What the print system says of a printer's queue before a job is sent to it.
struct PrinterStatus {
    bool reachable = true; // the print system answered
    bool accepting = true; // the queue takes new jobs
    bool stopped = false;  // jobs wait in the queue until the printer is started again
    QString reason;        // the print system's words when it could not be reached
};

// The computer's printers as the print system (CUPS) knows them. Tests put their own in its place.
class PrinterQueues {
public:
    virtual ~PrinterQueues() = default;

    // Whether there is any printer to print on, printing to a file aside.
    virtual bool anyPrinter();
    // The queue that the printer's jobs go to; empty when it writes a file.
    virtual QString queueOf(const QPrinter &printer);
    virtual PrinterStatus status(const QString &queue);
    // Why the print system refused the job that this thread handed it last, or nothing when it
    // took it. Asked right after the job ended: Qt hands the job over and keeps no answer.
    virtual std::optional<QString> jobRefusal();
};

// The printers in use: the print system's, or those a test set.
PrinterQueues &printerQueues();
// Tests give their own, kept by them for as long as it is set; nullptr brings the print
// system's back.
void setPrinterQueues(PrinterQueues *queues);

} // namespace quill
