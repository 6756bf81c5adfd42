/*
 * Builds the texts that the Feast wizard shows, searches with, prints and saves. defaultFeastIndex
 * places each English month-and-day date in today's year through dateInYear to choose the feast to
 * preselect. The search statement and the theme check both go through the search helpers. The
 * writings are joined with CR LF breaks, and each one is followed by the page-break marker.
 */
#include "FeastText.h"

#include "reader/PageText.h"
#include "search/SearchText.h"
#include "store/Criteria.h"

namespace quill {

namespace {

// A feast is preselected when it begins between today and 18 days from now, that is, fewer than 19
// days away.
constexpr int SoonestFeastDays = 19;
constexpr int SelectLineBodyLength = 70;
const QString CrLf = QStringLiteral("\r\n");

// The dates are written in English whatever the reader's language, so their month names are
// read without a locale.
std::optional<QDate> dateInYear(const QString &monthAndDay, int year)
{
    static const QStringList months = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
    // Expects a date such as "March 21": exactly two words, the month name and then the day.
    const QStringList parts = monthAndDay.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    const qsizetype month = months.indexOf(parts[0]);
    bool ok = false;
    const int day = parts[1].toInt(&ok);
    // An unknown month name gives -1 here, so the month passed is 0 and the date is invalid; the
    // check below rejects it along with a day that is not a number.
    const QDate date(year, int(month) + 1, day);
    return month >= 0 && ok && date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

QStringList feastListEntries(const QStringList &feastNames, const QStringList &feastDates)
{
    QStringList entries;
    // Names and dates are paired only up to the shorter list, so a name that has no date is left
    // out.
    for (qsizetype i = 0; i < feastNames.size() && i < feastDates.size(); ++i)
        entries << feastNames[i] + QStringLiteral(" (") + feastDates[i] + u')';
    return entries;
}

int defaultFeastIndex(const QStringList &feastDates, const QDate &today)
{
    // Worked example: if today is March 10, a feast dated "March 21" is 11 days away and is
    // chosen, while "March 2" gives -8 and is skipped. Dates are placed only in today's year, so
    // in late December a feast in early January is never found and the last index is returned
    // instead. An empty list returns -1.
    for (qsizetype i = 0; i < feastDates.size(); ++i) {
        const auto begins = dateInYear(feastDates[i], today.year());
        if (!begins)
            continue;
        const qint64 days = today.daysTo(*begins);
        if (days >= 0 && days < SoonestFeastDays)
            return int(i);
    }
    return int(feastDates.size()) - 1;
}

std::optional<QString> feastThemeProblem(const QString &theme)
{
    if (const auto problem = patternProblem(theme))
        return QStringLiteral("The theme \"%1\" %2. Please enter it again.").arg(theme, *problem);
    return std::nullopt;
}

QString feastSearchStatement(const QString &theme)
{
    // The theme is wrapped in * wildcards on both sides, so it matches anywhere in the body.
    return QStringLiteral("select * from tblMain where body like ") + criterionString(u'*' + theme + u'*');
}

QString fewerWritingsQuestion(int found, int requested)
{
    return QStringLiteral("Only ") + QString::number(found) + QStringLiteral(" Writtings were found, while you requested ")
           + u' ' + QString::number(requested) + CrLf + CrLf + QStringLiteral("Continue on?");
}

QString feastSelectLine(const QVariant &page, const QString &body)
{
    // The page is trimmed. The body is cut to 70 characters before it is trimmed, and "..." is
    // added even when the body was shorter.
    return QStringLiteral("Page: ") + page.toString().trimmed() + QStringLiteral("    ")
           + body.left(SelectLineBodyLength).trimmed() + QStringLiteral("...");
}

QString writingText(const QString &communityName, const QString &feast, const QVariant &roman, const QString &body,
                    const QVariant &page)
{
    // The community name is boxed and then converted to CR LF before the Feast heading is
    // appended.
    return crlfText(boxText(communityName)) + QStringLiteral("  -  The Feast of ") + feast + CrLf + CrLf
           + roman.toString().trimmed() + QStringLiteral("  ") + body + CrLf + CrLf + QStringLiteral("Quillmere p.")
           + page.toString();
}

QString feastPrintTitle(const QString &feastName)
{
    return QStringLiteral("Quillmere - The Feast of ") + feastName;
}

QString feastFileText(const QStringList &writings)
{
    QString text;
    // The last writing is followed by the marker as well.
    for (const QString &writing : writings)
        text += writing + CrLf + CrLf + FeastPageBreakMarker + CrLf + CrLf;
    return text;
}

} // namespace quill
