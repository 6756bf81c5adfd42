/*
 * Grows each label, button, combo box and group box whose caption does not fit at the window's
 * real style and font, then moves the controls beside or below it and grows the frames that hold
 * them. fitCaptions polishes the window and all its descendants first, so that sizes reflect the
 * style, then hands the window to fitInside. fitInside walks one container's direct child widgets
 * from left to right, fitting the inner containers first by recursion. It measures each control
 * with captionRoom and captionShortfall, resizes it by the shortfall, and calls makeRoom to push
 * its siblings along. A container that grew reports it upward, so its own parent fits around it in
 * turn.
 */
#include "CaptionFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace quill {

namespace {

// Room for a combo box's own margin around the text, which styles draw inside the edit field.
constexpr int ComboTextMargin = 2;

// "&&" is parked as \x01 while the single shortcut marks are removed, then put back as one "&":
// "Save && E&xit" becomes "Save & Exit".
QString shownCaption(const QString &caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
}

} // namespace

CaptionRoom captionRoom(const QWidget *control)
{
    CaptionRoom caption;
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        const int margin = label->margin();
        caption.text = shownCaption(label->text());
        caption.room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        caption.wraps = label->wordWrap();
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // A push button and a radio button each use their own style element; any other button is
        // measured as a check box.
        const auto element = qobject_cast<const QPushButton *>(button)    ? QStyle::SE_PushButtonContents
                             : qobject_cast<const QRadioButton *>(button) ? QStyle::SE_RadioButtonContents
                                                                          : QStyle::SE_CheckBoxContents;
        caption.text = shownCaption(button->text());
        caption.room = button->style()->subElementRect(element, &option, button);
    } else if (const auto *combo = qobject_cast<const QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QFontMetrics metrics(combo->font());
        // The widest item is the one that must fit. The text starts empty, so a combo box with no
        // items gets a shortfall of 0.
        for (int i = 0; i < combo->count(); ++i) {
            if (metrics.horizontalAdvance(combo->itemText(i)) > metrics.horizontalAdvance(caption.text))
                caption.text = combo->itemText(i);
        }
        // The edit field is narrowed by ComboTextMargin on its right, where the style draws its
        // own padding.
        caption.room = combo->style()
                           ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                           .adjusted(0, 0, -ComboTextMargin, 0);
    } else if (const auto *frame = qobject_cast<const QGroupBox *>(control)) {
        caption.text = shownCaption(frame->title());
        caption.room = frame->rect();
    }
    // Any other kind of widget keeps empty text, which captionShortfall treats as fitting.
    return caption;
}

int captionShortfall(const CaptionRoom &caption, const QFont &font)
{
    if (caption.text.isEmpty())
        return 0;
    const QFontMetrics metrics(font);
    if (caption.wraps) {
        // The text is laid out at the room's width with an unbounded height. For example, a 40 px
        // room whose text needs three lines of 16 px is 8 px short.
        const QRect needed = metrics.boundingRect(QRect(0, 0, caption.room.width(), 100000),
                                                  Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption.text);
        return std::max(0, needed.height() - caption.room.height());
    }
    // A caption 130 px wide in a 120 px room is 10 px short.
    return std::max(0, metrics.horizontalAdvance(caption.text) - caption.room.width());
}

namespace {

// Moves the siblings of a control that grew: those in its row that begin at or after its old
// right edge go right, those below its old bottom edge that it overlaps go down.
void makeRoom(QWidget *grown, const QRect &before)
{
    const QRect after = grown->geometry();
    const int wider = after.width() - before.width();
    const int taller = after.height() - before.height();
    for (QObject *object : grown->parent()->children()) {
        auto *sibling = qobject_cast<QWidget *>(object);
        if (!sibling || sibling == grown || sibling->isWindow())
            continue;
        const QRect place = sibling->geometry();
        // The sibling shares a row or a column when it overlaps the grown control's old vertical
        // or horizontal extent.
        const bool sameRow = place.top() < before.bottom() && place.bottom() > before.top();
        const bool sameColumn = place.left() < before.right() && place.right() > before.left();
        // Because of the else, a sibling moves once only, right in preference to down, and only by
        // the amount that was gained in that direction.
        if (wider > 0 && sameRow && place.left() > before.right())
            sibling->move(place.x() + wider, place.y());
        else if (taller > 0 && sameColumn && place.top() > before.bottom())
            sibling->move(place.x(), place.y() + taller);
    }
}

// A frame or a plain widget that holds controls, not a control made of Qt's own parts.
bool holdsControls(const QWidget *widget)
{
    const QMetaObject *kind = widget->metaObject();
    // Exact types only: a QLabel, which derives from QFrame, is not treated as a container.
    return qobject_cast<const QGroupBox *>(widget) || kind == &QWidget::staticMetaObject
           || kind == &QFrame::staticMetaObject;
}

// Fits the captions inside a container; true when any control in it grew.
bool fitInside(QWidget *container)
{
    QRect held;
    QList<QWidget *> controls;
    for (QObject *object : container->children()) {
        auto *control = qobject_cast<QWidget *>(object);
        // Windows and Qt's internal children, named "qt_…", are not laid-out controls.
        if (!control || control->isWindow() || control->objectName().startsWith(QLatin1String("qt_")))
            continue;
        controls << control;
        held |= control->geometry();
    }
    // These are the gaps between the controls and the container's edges, kept after growth.
    // QRect::right() is the last pixel, hence the -1.
    const int rightMargin = std::max(0, container->width() - held.right() - 1);
    const int bottomMargin = std::max(0, container->height() - held.bottom() - 1);
    // Left to right and top to bottom, so that a control moved along is fitted where it ends up.
    std::sort(controls.begin(), controls.end(), [](const QWidget *a, const QWidget *b) {
        return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
    });
    bool grew = false;
    for (QWidget *control : controls) {
        const QRect before = control->geometry();
        // An inner container is fitted before its own caption is measured and before makeRoom
        // runs, so its new size is what pushes its siblings.
        if (holdsControls(control) && fitInside(control))
            grew = true;
        const CaptionRoom caption = captionRoom(control);
        if (const int shortfall = captionShortfall(caption, control->font())) {
            if (caption.wraps)
                control->resize(control->width(), control->height() + shortfall);
            else
                control->resize(control->width() + shortfall, control->height());
            grew = true;
        }
        // Geometry can change by recursion alone, so makeRoom runs whenever the control's geometry
        // changed, not only when its caption was short.
        if (control->geometry() != before)
            makeRoom(control, before);
    }
    if (!grew)
        return false;
    held = QRect();
    for (QWidget *control : std::as_const(controls))
        held |= control->geometry();
    // The container never shrinks, only widens or deepens to keep the old margins.
    const QSize needed(std::max(container->width(), held.right() + 1 + rightMargin),
                       std::max(container->height(), held.bottom() + 1 + bottomMargin));
    if (needed == container->size())
        return true;
    // A window with equal minimum and maximum sizes would ignore resize, so its fixed size is set
    // instead.
    if (container->isWindow() && container->minimumSize() == container->maximumSize())
        container->setFixedSize(needed);
    else
        container->resize(needed);
    return true;
}

} // namespace

void fitCaptions(QWidget *window)
{
    // Sizes depend on the style and fonts, which the window takes when it is polished.
    window->ensurePolished();
    for (QWidget *child : window->findChildren<QWidget *>())
        child->ensurePolished();
    // The result is not needed here: the window itself has been resized already if anything grew.
    fitInside(window);
}

} // namespace quill
