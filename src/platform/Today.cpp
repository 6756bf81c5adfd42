/*
 * Gives the date fixed by setToday while it is valid, otherwise the system's current date.
 */
#include "Today.h"

namespace quill {

namespace {

QDate fixedToday;

} // namespace

QDate today()
{
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void setToday(const QDate &date)
{
    fixedToday = date;
}

} // namespace quill
