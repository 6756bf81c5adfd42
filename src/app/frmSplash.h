#pragma once

#include <QWidget>

class QLabel;

namespace quill {

// Shown, on top of other windows, while the main window loads.
class frmSplash final : public QWidget {
    Q_OBJECT

public:
    frmSplash();

    QLabel *lblTitle;
};

} // namespace quill
