#include "PageOutput.h"

#include "TextFile.h"

namespace quill {

namespace {

const QString CrLf = QStringLiteral("\r\n");

} // namespace

QString printedPageTitle(const QString &page)
{
    return QStringLiteral("Quillmere") + QStringLiteral(" p.") + page;
}

QString printedPageText(const QString &pageText, const QString &page)
{
    return withCrLf(pageText) + CrLf + CrLf + printedPageTitle(page);
}

QString exportedPageText(const QString &caption, const QString &pageText, const QString &noteText)
{
    QString text = caption + CrLf + CrLf + withCrLf(pageText) + CrLf;
    // A note of one character is the blank an empty note is kept as. A line break counts as
    // the two characters it is in the file.
    const QString note = withCrLf(noteText);
    if (note.size() > 1)
        text += QStringLiteral("Your Note:") + CrLf + note;
    return text + CrLf;
}

} // namespace quill
