#include "PrinterQueues.h"

#include <QLibrary>
#include <QPrinter>
#include <QPrinterInfo>
#include <cups/cups.h>
#include <optional>
#include <type_traits>

namespace quill {

namespace {

PrinterQueues *&testQueues()
{
    static PrinterQueues *current = nullptr;
    return current;
}

// The print system's library with the dozen calls made to it, loaded at the first question asked
// of a printer: linked into the program, it and the score of libraries under it would be loaded
// at every start, before the first page, for a print that most runs never make. Qt's own print
// plugin loads the same library, so the last error of a job it handed over is read here.
struct PrintSystem {
    decltype(&::cupsLastError) cupsLastError = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::httpAssembleURIf) httpAssembleURIf = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::ippNewRequest) ippNewRequest = nullptr;
    decltype(&::ippAddString) ippAddString = nullptr;
    decltype(&::ippAddStrings) ippAddStrings = nullptr;
    decltype(&::ippGetStatusCode) ippGetStatusCode = nullptr;
    decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
    decltype(&::ippGetInteger) ippGetInteger = nullptr;
    decltype(&::ippGetBoolean) ippGetBoolean = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
};

// Nothing when the library is not installed: then there is no print system to ask.
const PrintSystem *printSystem()
{
    static const std::optional<PrintSystem> loaded = []() -> std::optional<PrintSystem> {
        QLibrary library(QStringLiteral("cups"), 2);
        if (!library.load())
            return std::nullopt;
        PrintSystem calls;
        bool complete = true;
        const auto resolve = [&](auto &call, const char *name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(library.resolve(name));
            complete = complete && call;
        };
        resolve(calls.cupsLastError, "cupsLastError");
        resolve(calls.cupsLastErrorString, "cupsLastErrorString");
        resolve(calls.cupsDoRequest, "cupsDoRequest");
        resolve(calls.httpAssembleURIf, "httpAssembleURIf");
        resolve(calls.ippPort, "ippPort");
        resolve(calls.ippNewRequest, "ippNewRequest");
        resolve(calls.ippAddString, "ippAddString");
        resolve(calls.ippAddStrings, "ippAddStrings");
        resolve(calls.ippGetStatusCode, "ippGetStatusCode");
        resolve(calls.ippFindAttribute, "ippFindAttribute");
        resolve(calls.ippGetInteger, "ippGetInteger");
        resolve(calls.ippGetBoolean, "ippGetBoolean");
        resolve(calls.ippDelete, "ippDelete");
        // The library stays loaded for the rest of the run: QLibrary leaves it so when the
        // object goes.
        return complete ? std::optional(calls) : std::nullopt;
    }();
    return loaded ? &*loaded : nullptr;
}

bool succeeded(ipp_status_t status)
{
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

// What went wrong with the last request. A server that cannot be reached comes with the
// system's words for the socket ("No such file or directory"), which tell a reader nothing.
QString lastProblem(const PrintSystem &cups)
{
    if (cups.cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return QStringLiteral("the print service does not answer");
    return QString::fromUtf8(cups.cupsLastErrorString());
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
    PrinterStatus status;
    const PrintSystem *system = printSystem();
    if (!system)
        return status;
    const PrintSystem &cups = *system;
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", queue.toUtf8().constData());
    ipp_t *request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);

    ipp_t *response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response) {
        // Any other refusal (a queue the server does not know, say) is left to the job itself,
        // whose outcome the reader is told.
        if (cups.cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
            status.reachable = false;
            status.reason = lastProblem(cups);
        }
        return status;
    }
    if (succeeded(cups.ippGetStatusCode(response))) {
        if (ipp_attribute_t *state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            status.stopped = cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t *accepting =
                cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            status.accepting = cups.ippGetBoolean(accepting, 0);
    }
    cups.ippDelete(response);
    return status;
}

std::optional<QString> PrinterQueues::jobRefusal()
{
    // Qt's print engine hands the job to CUPS through the same library in this thread and does
    // not look at the answer; CUPS keeps it as the thread's last error.
    const PrintSystem *cups = printSystem();
    if (!cups || succeeded(cups->cupsLastError()))
        return std::nullopt;
    return lastProblem(*cups);
}

PrinterQueues &printerQueues()
{
    static PrinterQueues systemQueues;
    return testQueues() ? *testQueues() : systemQueues;
}

void setPrinterQueues(PrinterQueues *queues)
{
    testQueues() = queues;
}

} // namespace quill
