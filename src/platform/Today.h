#pragma once

#include <QDate>

namespace quill {

// Today's date as the program sees it: the system's, unless a test has fixed another with
// setToday. An invalid date gives the system's back.
QDate today();
void setToday(const QDate &date);

} // namespace quill
