#pragma once

#include "Bookmarks.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quill {

// "Bookmarks": edits the descriptions of the bookmarks and removes them; OK packs the kept
// ones into the first slots.
class frmBookMark final : public QDialog {
    Q_OBJECT

public:
    frmBookMark(BookmarkSlots &bookmarks, QWidget *owner);

    // Shows the rows of the slots in use; says so when there are none.
    void fillRows();

    std::array<QLabel *, BookmarkCount> lblSection;
    std::array<QLabel *, BookmarkCount> Label1;
    std::array<QLineEdit *, BookmarkCount> txtBookmark;
    std::array<QPushButton *, BookmarkCount> cmdClear;
    std::array<QLabel *, 12> txtID; // the rows use the first nine
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

signals:
    void bookmarksChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void clearRow(int row);
    void okClick();

    BookmarkSlots &bookmarks;
};

} // namespace quill
