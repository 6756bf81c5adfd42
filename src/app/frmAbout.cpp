#include "frmAbout.h"

#include "platform/KeepInFront.h"
#include "platform/ScreenUnits.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace quill {

frmAbout::frmAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About..."));
    setFixedSize(toPixels(4830), toPixels(3855));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    placeInUnits(lblTitle, 420, 0, 4080, 840);
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont title(QStringLiteral("Times New Roman"));
    title.setPointSizeF(15.75);
    lblTitle->setFont(title);
    lblTitle->setStyleSheet(QStringLiteral("color: blue;"));

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAccessibleName(QStringLiteral("Close"));
    placeInUnits(cmdClose, 3675, 3360, 1095, 375);
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);

    CenterForm(this);
    lblTitle->setText(QStringLiteral("Quillmere") + QStringLiteral(": ") + QStringLiteral("Study Tool"));
    lblTitle->setAccessibleName(lblTitle->text());
}

void frmAbout::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && anotherProgramWindowBecameActive(this))
        close();
}

} // namespace quill
