#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace quill {

constexpr int FeastCount = 19;
constexpr int DefaultWritingCount = 5;

// The wizard's fixed tables, and the choices of the reader that outlive it.
struct FeastState {
    QString CommunityName = QStringLiteral("The Local Spiritual Assembly of the Ormunds of ");
    QStringList FeastWritings; // the writings last chosen for a Feast, in the order of their list
    QStringList FeastNames;    // month n of the calendar at n - 1
    QStringList FeastDates;    // the date month n begins, at n - 1
};

// Marks where the reader's word processor should start a new page.
inline const QString FeastPageBreakMarker =
    QStringLiteral("---------INSERT PAGE BEARK HERE (HIGHLIGHT THIS LINE AND PRESS CTRL+ENTER)---------");

// "Splendor (March 21)": each feast's name with the date its month begins.
QStringList feastListEntries(const QStringList &feastNames, const QStringList &feastDates);

// The list index of the feast that begins today or within the next 18 days of this year; the
// last feast when none does.
int defaultFeastIndex(const QStringList &feastDates, const QDate &today);

// Why the theme cannot be searched for, in the reader's words; none when it can.
std::optional<QString> feastThemeProblem(const QString &theme);

// The statement that finds every section whose body contains the theme. Its quotes are doubled,
// so a quote is searched for as typed; its wildcards keep their meaning.
QString feastSearchStatement(const QString &theme);

// The question asked when fewer sections were found than writings were asked for.
QString fewerWritingsQuestion(int found, int requested);

// One line of the selection list: the page, then the first 70 characters of the body.
QString feastSelectLine(const QVariant &page, const QString &body);

// One writing: the Feast's heading, the section with its label, and the book's title with the
// page. Line breaks are CR LF.
QString writingText(const QString &communityName, const QString &feast, const QVariant &roman,
                    const QString &body, const QVariant &page);

// The title of the printed writings' print job: "Quillmere - The Feast of " and the Feast's name.
QString feastPrintTitle(const QString &feastName);

// The text of the saved writings: each followed by an empty line, the page-break marker and
// another empty line. Line breaks are CR LF.
QString feastFileText(const QStringList &writings);

} // namespace quill
