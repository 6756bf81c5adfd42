#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPrinter;

namespace quill {

class CommonDialog;

// The print window frmPrint, whose image every printout is: a white window with one text box,
// in layout units. The text is laid out in that box and drawn on the page rather than the
// window being shown and captured; the page shows the same thing.
namespace PrintWindow {
constexpr double Width = 11400;
constexpr double Height = 8775;
constexpr double BoxLeft = 105;
constexpr double BoxTop = 105;
constexpr double BoxWidth = 11250;
constexpr double BoxHeight = 8100;
constexpr double FontPoints = 11.25;
} // namespace PrintWindow

// The text box's font: Arial 11.25 points bold, or its metric twin Liberation Sans.
QFont printFont();

// The lines of the text as the print window's text box shows them on the device: wrapped at
// the box's width, and only those that fit whole in its height. An empty line is "".
QStringList printedLines(const QString &text, QPaintDevice &device);

// Sets the printer of the dialog for the next printout: the copies the print dialog left in
// cdlPrint, portrait. (The old printer's font and scale unit do not show in such a printout.)
void SetupPrinter(CommonDialog &cdlPrint);

// One print job: on the printer that cdlPrint's print dialog chose, or on any other. Each
// PrintText is one printout of its own, as many pages as copies were chosen, so that the Feast's
// writings printed to a file all end up in it. The job goes out at finish(), or when it is
// destroyed. None of it shows a message.
class PrintJob {
public:
    explicit PrintJob(CommonDialog &cdlPrint);
    PrintJob(QPrinter &printer, int copies);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // False when the text could not be printed: no printer, or it refused the job.
    bool PrintText(const QString &text);
    // Ends the job and hands it to the printer. False when any of it could not be printed.
    bool finish();

private:
    QPrinter &printer;
    QPainter painter;
    bool started = false;
    bool anyPage = false;
    bool failed = false;
    bool finished = false;
};

// One printout of the text as a job of its own; false when it could not be printed.
bool PrintText(CommonDialog &cdlPrint, const QString &text);

} // namespace quill
