#pragma once

#include <QWidget>

class QLabel;

namespace quill {

// The visible part of a record-store binding: first, previous, next and last buttons around a
// caption.
class RecordNavigator final : public QWidget {
    Q_OBJECT

public:
    explicit RecordNavigator(const QString &caption, QWidget *parent = nullptr);

signals:
    void firstClicked();
    void previousClicked();
    void nextClicked();
    void lastClicked();

private:
    QLabel *caption;
};

} // namespace quill
