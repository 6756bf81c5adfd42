/*
 * Builds the search strings that the find bar and the query dialog hand to the record store,
 * checks typed text before it goes into them, and finds the next match on a composed page.
 */
#include "SearchText.h"

#include "store/Criteria.h"
#include "store/LikePattern.h"

namespace quill {

QString findCriterion(const QString &searchText)
{
    // The stars on both sides let the text match anywhere in a section's body: "ark" becomes the
    // pattern *ark*.
    return QStringLiteral("body like ") + criterionString(u'*' + searchText + u'*');
}

std::optional<QString> patternProblem(const QString &text)
{
    LikePattern pattern;
    if (LikePattern::compile(text, pattern))
        return QStringLiteral("has a \"[\" without its \"]\"; a \"[\" begins a choice of letters, such as [ae], "
                              "which a \"]\" must close");
    return std::nullopt;
}

std::optional<QString> queryTermProblem(const QString &term)
{
    if (term.contains(u'"'))
        return QStringLiteral("holds a double quote (\"), which a query term cannot hold");
    return patternProblem(term);
}

std::optional<qsizetype> nextOnPage(const QString &pageText, const QString &searchText, qsizetype selectionStart)
{
    if (selectionStart == 0)
        return std::nullopt;
    // Letter case is ignored here as in findTextOnPage, so the next match agrees with the one the
    // page first selected.
    const qsizetype found = pageText.indexOf(searchText, selectionStart + searchText.size() - 1, Qt::CaseInsensitive);
    return found < 0 ? std::nullopt : std::optional<qsizetype>(found);
}

std::optional<QString> queryStatement(const std::array<QString, QueryTermCount> &terms,
                                      const std::array<QString, QueryJoinerCount> &joiners)
{
    if (terms[0].isEmpty())
        return std::nullopt;
    // Terms go inside double quotes as typed, which is why queryTermProblem turns down a term that
    // holds one.
    QString statement = QStringLiteral("SELECT * FROM tblMain WHERE body like \"*") + terms[0] + QStringLiteral("*\"");
    // Joiner k-1 sits on the row of term k, and an empty box drops its row's joiner too: terms
    // "cat", "", "dog" with joiners AND, OR give ... like "*cat*" OR BODY LIKE "*dog*".
    for (int k = 1; k <= QueryJoinerCount; ++k) {
        if (!terms[size_t(k)].isEmpty())
            statement += u' ' + joiners[size_t(k - 1)] + QStringLiteral(" BODY LIKE \"*") + terms[size_t(k)]
                         + QStringLiteral("*\"");
    }
    return statement;
}

} // namespace quill
