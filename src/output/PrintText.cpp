/*
 * Lays text out in the print window's text box with QTextLayout, in the pixels of the target
 * device. The same layout gives printedLines its plain lines and gives PrintJob::PrintText what it
 * draws. PrintJob starts painting on its first PrintText, begins a new page before every page
 * after the first, and ends the painter once in finish, which the destructor also calls. Failures
 * are recorded in a flag that finish reports.
 */
#include "PrintText.h"

#include "platform/BusyPointer.h"
#include "platform/CommonDialog.h"

#include <QPaintDevice>
#include <QPrinter>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <vector>

namespace quill {

namespace {

// Layout units, 1440 to the inch.
constexpr double UnitsPerInch = 1440;

double devicePixels(double units, const QPaintDevice &device)
{
    // Uses the device's vertical resolution for both directions. For example, BoxWidth 11250 at 96
    // dpi is 750 pixels.
    return units * device.logicalDpiY() / UnitsPerInch;
}

// The text box's lines: one layout a paragraph, and how many of its lines fit in the box.
struct BoxLayout {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<int> fitting;
};

BoxLayout layOutBox(const QString &text, QPaintDevice &device)
{
    QString lines = text;
    // CR LF has to become LF before a lone CR is replaced; the other order would turn each CR LF
    // into two breaks and add an empty line.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\r', u'\n');
    const double width = devicePixels(PrintWindow::BoxWidth, device);
    const double height = devicePixels(PrintWindow::BoxHeight, device);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    BoxLayout box;
    double top = 0;
    bool full = false;
    // Once a line has overflowed, no later paragraph is laid out.
    for (const QString &paragraph : lines.split(u'\n')) {
        if (full)
            break;
        // The overflowing paragraph is still stored, with only its fitting lines counted.
        auto layout = std::make_unique<QTextLayout>(paragraph, printFont(), &device);
        layout->setTextOption(wrapping);
        int fitting = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            // A line that would reach past the box is dropped whole, along with every line after
            // it. At 96 dpi the box is 540 pixels high.
            if (top + line.height() > height) {
                full = true;
                break;
            }
            line.setPosition(QPointF(0, top));
            top += line.height();
            ++fitting;
        }
        layout->endLayout();
        // The layouts are kept because their lines are read or drawn after this function returns.
        box.paragraphs.push_back(std::move(layout));
        box.fitting.push_back(fitting);
    }
    return box;
}

void setUpPrinter(QPrinter &printer, int copies)
{
    // A copy count below 1 is printed as one copy.
    printer.setCopyCount(std::max(1, copies));
    printer.setPageOrientation(QPageLayout::Portrait);
}

bool printerFailed(const QPrinter &printer)
{
    return printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted;
}

} // namespace

QFont printFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(PrintWindow::FontPoints);
    font.setBold(true);
    // The same line breaks on every device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QStringList printedLines(const QString &text, QPaintDevice &device)
{
    const BoxLayout box = layOutBox(text, device);
    QStringList shown;
    for (size_t i = 0; i < box.paragraphs.size(); ++i) {
        const QTextLayout &layout = *box.paragraphs[i];
        for (int j = 0; j < box.fitting[i]; ++j) {
            const QTextLine line = layout.lineAt(j);
            // trimmed drops the spaces that wrapping leaves at the ends of lines.
            shown << layout.text().mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    return shown;
}

void SetupPrinter(CommonDialog &cdlPrint)
{
    setUpPrinter(cdlPrint.printer(), cdlPrint.Copies);
}

PrintJob::PrintJob(CommonDialog &cdlPrint) : printer(cdlPrint.printer())
{
    SetupPrinter(cdlPrint);
}

PrintJob::PrintJob(QPrinter &printer, int copies) : printer(printer)
{
    setUpPrinter(printer, copies);
}

PrintJob::~PrintJob()
{
    // Sends a job that was never finished explicitly; after an earlier finish this does nothing
    // more.
    finish();
}

bool PrintJob::PrintText(const QString &text)
{
    BusyPointer busy;
    // Painting starts only with the first text, so a job that prints nothing never starts and
    // finish reports false.
    if (!started) {
        started = painter.begin(&printer);
        if (!started) {
            failed = true;
            return false;
        }
    }
    // A printer that cannot make copies itself is given each copy as a page of its own.
    const int pages = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const BoxLayout box = layOutBox(text, printer);
    const double window = devicePixels(PrintWindow::Width, printer);
    const double windowHeight = devicePixels(PrintWindow::Height, printer);
    // The window's image at its own size, made smaller only where the paper's printable area
    // is narrower than the window.
    const double scale = std::min({1.0, printer.width() / window, printer.height() / windowHeight});
    const QPointF boxCorner(devicePixels(PrintWindow::BoxLeft, printer), devicePixels(PrintWindow::BoxTop, printer));

    for (int page = 0; page < pages; ++page) {
        // Every page except the job's first starts on new paper, so each printout and each copy
        // has a page of its own.
        if (anyPage && !printer.newPage()) {
            failed = true;
            return false;
        }
        anyPage = true;
        // save and restore keep the scale from building up from one page to the next.
        painter.save();
        painter.scale(scale, scale);
        painter.fillRect(QRectF(0, 0, window, windowHeight), Qt::white);
        painter.setPen(Qt::black);
        for (size_t i = 0; i < box.paragraphs.size(); ++i) {
            for (int j = 0; j < box.fitting[i]; ++j)
                box.paragraphs[i]->lineAt(j).draw(&painter, boxCorner);
        }
        painter.restore();
    }
    if (printerFailed(printer))
        failed = true;
    return !failed;
}

bool PrintJob::finish()
{
    // The finished flag keeps the painter from being ended twice; later calls only repeat the
    // result.
    if (!finished && started) {
        BusyPointer busy;
        if (!painter.end() || printerFailed(printer))
            failed = true;
    }
    finished = true;
    return started && !failed;
}

bool PrintText(CommonDialog &cdlPrint, const QString &text)
{
    PrintJob job(cdlPrint);
    return job.PrintText(text) && job.finish();
}

} // namespace quill
