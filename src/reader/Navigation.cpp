/*
 * Moves a record store to a printed page, checks page numbers a reader typed, builds criterion
 * text and formats lines of the headers index.
 */
#include "Navigation.h"

#include "ReadingFlags.h"
#include "store/Criteria.h"
#include "store/RecordStore.h"

namespace quill {

namespace {

constexpr int FurtherPagesTried = 10;
constexpr int HeaderTextLength = 70;

} // namespace

void goToPrintedPage(RecordStore &store, ReadingFlags &flags, int page, const QString &separator)
{
    FlagScope quiet(flags.QuietFind);
    const QString prefix = QStringLiteral("page =") + separator;
    store.findFirst(prefix + QString::number(page));
    // For page 12, pages 13 to 22 are tried in turn, and the loop stops at the first find that
    // matches.
    for (int next = page + 1; store.noMatch() && next <= page + FurtherPagesTried; ++next)
        store.findFirst(prefix + QString::number(next));
}

std::optional<int> typedPageNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    // At most five characters, all of them digits, so signs and inner blanks are refused and toInt
    // cannot overflow; 007 reads as 7.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int page = trimmed.toInt();
    if (page < FirstPrintedPage || page > LastPrintedPage)
        return std::nullopt;
    return page;
}

QString textCriterion(const QString &field, const QString &value)
{
    return field + QStringLiteral(" = ") + criterionString(value);
}

QString headerLine(const QVariant &page, const QString &body)
{
    // Built in one string: the index makes hundreds of these at a time.
    const QString pageText = page.toString();
    const QStringView start = QStringView(body).trimmed().left(HeaderTextLength);
    QString line;
    // Seven characters for " Page: ", two for the blanks and three for the dots: page 12 with body
    // "  Hello " gives " Page: 12  Hello...".
    line.reserve(7 + pageText.size() + 2 + start.size() + 3);
    line.append(u" Page: ").append(pageText).append(u"  ").append(start).append(u"...");
    return line;
}

} // namespace quill
