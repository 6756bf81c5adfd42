#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

class RecordStore;
struct BookmarkSlots;

// Marks the section at the top of the page with the reader's description.
class frmAddBookMark final : public QDialog {
    Q_OBJECT

public:
    // Marks the current section of `store` in the first free slot of `bookmarks`.
    frmAddBookMark(const RecordStore &store, BookmarkSlots &bookmarks, QWidget *owner);

    QLineEdit *txtAddBookMark;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

signals:
    void bookmarksChanged();

private:
    void okClick();

    const RecordStore &store;
    BookmarkSlots &bookmarks;
};

} // namespace quill
