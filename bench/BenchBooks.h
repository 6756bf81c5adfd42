#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace quill::bench {

// A book file made from a section source in the given folder: the sample book, or the whole
// King James text kept beside the clone. Empty, after saying why on stderr, when the source is
// not there.
QString sampleBook(const QString &folder);
QString wholeKjvBook(const QString &folder);
// The whole King James text made up to 32,767 sections, the largest ID the program holds, with
// sections from its beginning again after its end.
QString largestBook(const QString &folder);

// Median, least and most of a set of figures.
struct Spread {
    double median = 0;
    double least = 0;
    double most = 0;
};

inline Spread spreadOf(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return {figures[figures.size() / 2], figures.front(), figures.back()};
}

// The spread of an operation's times in milliseconds over the given number of runs.
Spread timed(int runs, const std::function<void()> &operation);

} // namespace quill::bench
