#include "PrinterQueues.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <cups/cups.h>

namespace quill {

namespace {

PrinterQueues *&testQueues()
{
    static PrinterQueues *current = nullptr;
    return current;
}

bool succeeded(ipp_status_t status)
{
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// What went wrong with the last request. A server that cannot be reached comes with the
// system's words for the socket ("No such file or directory"), which tell a reader nothing.
QString lastProblem()
{
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return QStringLiteral("the print service does not answer");
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

bool PrinterQueues::anyPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

QString PrinterQueues::queueOf(const QPrinter &printer)
{
    // A name may carry an instance of the queue ("office/duplex"); the queue is before it.
    return printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName().section(u'/', 0, 0) : QString();
}

PrinterStatus PrinterQueues::status(const QString &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);

    PrinterStatus status;
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) {
        // Any other refusal (a queue the server does not know, say) is left to the job itself,
        // whose outcome the reader is told.
        if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
            status.reachable = false;
            status.reason = lastProblem();
        }
        return status;
    }
    if (succeeded(ippGetStatusCode(response))) {
        if (ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            status.stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t *accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            status.accepting = ippGetBoolean(accepting, 0);
    }
    ippDelete(response);
    return status;
}

std::optional<QString> PrinterQueues::jobRefusal()
{
    // Qt's print engine hands the job to CUPS through the same library in this thread and does
    // not look at the answer; CUPS keeps it as the thread's last error.
    if (succeeded(cupsLastError()))
        return std::nullopt;
    return lastProblem();
}

PrinterQueues &printerQueues()
{
    static PrinterQueues printSystem;
    return testQueues() ? *testQueues() : printSystem;
}

void setPrinterQueues(PrinterQueues *queues)
{
    testQueues() = queues;
}

} // namespace quill
