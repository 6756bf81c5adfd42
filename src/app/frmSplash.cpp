#include "frmSplash.h"

#include "platform/ControlFont.h"
#include "platform/ScreenUnits.h"

#include <QLabel>
#include <QPushButton>

namespace quill {

frmSplash::frmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(toPixels(4635), toPixels(1815));

    // A button behind the picture frames it with its raised edge; it reacts to nothing.
    auto *frame = new QPushButton(this);
    frame->setGeometry(rect());
    frame->setFocusPolicy(Qt::NoFocus);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *picture = new QWidget(this);
    placeInUnits(picture, 105, 105, 4425, 1590);
    picture->setAutoFillBackground(true);
    QPalette white = picture->palette();
    white.setColor(QPalette::Window, Qt::white);
    picture->setPalette(white);

    lblTitle = new QLabel(picture);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    placeInUnits(lblTitle, 105, 525, 4215, 960);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFont(controlFont(18));
    // A palette, not a style sheet: the first style sheet of a run costs the splash its speed.
    QPalette pink = lblTitle->palette();
    pink.setColor(QPalette::WindowText, QColor(255, 128, 128));
    lblTitle->setPalette(pink);

    CenterForm(this);
    lblTitle->setText(QStringLiteral("Quillmere"));
    lblTitle->setAccessibleName(lblTitle->text());
}

} // namespace quill
