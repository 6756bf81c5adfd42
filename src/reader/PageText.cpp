/*
 * Builds the text of a reading page from consecutive sections of a record store, caps its length
 * and makes the window caption. It also turns the stored CRLF line breaks into the text box's LF
 * and back, and finds text on a page. composePage leaves the store on the section it started from.
 */
#include "PageText.h"

#include "store/RecordStore.h"

#include <algorithm>

namespace quill {

namespace {

const QString SectionEnd = QStringLiteral("\r\n\r\n");

std::optional<int> pageOf(const QVariant &page)
{
    return page.isNull() ? std::nullopt : std::optional<int>(page.toInt());
}

} // namespace

ComposedPage composePage(RecordStore &store, int sectionCount)
{
    ComposedPage page;
    const Bookmark first = store.bookmark();
    const RecordStore::ReadingWalk walk(store); // the page ends back on its first section
    page.fromPage = pageOf(store.value(u"page"));
    // One character past the limit is enough to tell that the page is cut: the rest of a long
    // body is never copied.
    const auto append = [&page](QStringView piece) {
        // Once the text holds PageTextLimit + 1 characters, later pieces add nothing, and
        // limitPageText still sees that the text is over the limit.
        page.text += piece.left(std::max<qsizetype>(0, PageTextLimit + 1 - page.text.size()));
    };
    for (int i = 1; i <= sectionCount; ++i) {
        append(store.value(u"body").toString());
        append(SectionEnd);
        store.moveNext();
        // Past the last record the store steps back, so the page value below is read from a real
        // section.
        if (store.eof()) {
            store.movePrevious();
            break;
        }
    }
    const auto toPage = pageOf(store.value(u"page"));
    page.toPage = toPage ? QString::number(*toPage) : QString();
    // Back on the first section, whose roman value the caption shows.
    store.setBookmark(first);
    const QVariant roman = store.value(u"roman");
    if (!roman.isNull())
        page.roman = roman.toString();
    page.text = limitPageText(page.text);
    return page;
}

QString limitPageText(const QString &composition)
{
    if (composition.size() <= PageTextLimit)
        return composition;
    return composition.left(PageTextLimit) + SectionEnd + QStringLiteral("-----------------\r\n")
           + QStringLiteral("WARNING: You requested more than 32,000 characters, which is more than can be "
                            "displayed. This output has been truncated to 31500 characters.");
}

QString pageCaption(const std::optional<QString> &roman, const std::optional<int> &fromPage,
                    const QString &toPage, bool queryActive)
{
    QString caption = QStringLiteral("Quillmere");
    if (roman && !roman->isEmpty())
        caption += QStringLiteral(" - Section: ") + *roman;
    // A section without a page number (a damaged book) shows no page part rather than a wrong one.
    if (!fromPage)
        return caption;
    bool toIsNumber = false;
    const int to = toPage.toInt(&toIsNumber);
    // One page number is shown when a query is active, when toPage is not a number (empty for a
    // section without one) or when it is the same page; from 12 to "14" gives "Quillmere
    // pp.12-14".
    if (queryActive || !toIsNumber || to == *fromPage)
        return caption + QStringLiteral("  p.") + QString::number(*fromPage);
    return caption + QStringLiteral("  pp.") + QString::number(*fromPage) + u'-' + toPage;
}

QString boxText(const QString &crlfText)
{
    QString text = crlfText;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString crlfText(const QString &boxText)
{
    QString text = boxText;
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

qsizetype findTextOnPage(const QString &pageText, const QString &findText)
{
    // A search for one character or none finds nothing; otherwise this gives the first match,
    // ignoring case.
    if (findText.size() <= 1)
        return -1;
    return pageText.indexOf(findText, 0, Qt::CaseInsensitive);
}

} // namespace quill
