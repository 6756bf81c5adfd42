#include "AccessibleControls.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>

namespace quill {

namespace {

const char *const SpokenRole = "quillSpokenRole";
const char *const AnnouncerName = "announcer";

ScreenReaderListener &listener()
{
    static ScreenReaderListener current;
    return current;
}

// The caption of the label that leads to a control, without its shortcut mark.
QString buddyCaption(const QWidget *control)
{
    const auto labels = control->window()->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() == control)
            return QString(label->text()).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    }
    return {};
}

// A combo box as a screen reader should meet it: named by what it is for, its value its text.
class ComboAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString own = combo()->accessibleName();
            return own.isEmpty() ? buddyCaption(combo()) : own;
        }
        if (kind == QAccessible::Value)
            return value();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = combo()->view()->isVisible();
        state.editable = combo()->isEditable();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

    // The value, read only, as the combo box's text.
    QString text(int startOffset, int endOffset) const override { return value().mid(startOffset, endOffset - startOffset); }
    int characterCount() const override { return int(value().size()); }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
    QString value() const { return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText(); }
};

// A value chosen with the arrow keys in a closed combo box is announced; one typed into an
// editable combo box is heard as it is typed, and the open list's lines as they are reached.
void announceValueChanges(QComboBox *combo)
{
    const char *const Told = "quillValueTold";
    if (combo->property(Told).toBool())
        return;
    combo->setProperty(Told, true);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] {
        if (combo->hasFocus() && !combo->isEditable() && !combo->view()->isVisible())
            announce(combo, combo->currentText());
    });
}

QAccessibleInterface *programInterface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (const QVariant role = widget->property(SpokenRole); role.isValid())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        announceValueChanges(combo);
        return new ComboAccessible(combo);
    }
    return nullptr;
}

// A list that takes the focus says its current line: the toolkit tells a screen reader only of
// the list, and of its lines only as the current one changes.
class CurrentLineOnFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            if (auto *list = qobject_cast<QListView *>(watched)) {
                // After the toolkit has told of the list itself.
                QMetaObject::invokeMethod(this, [list = QPointer<QListView>(list)] {
                    if (!list || !list->hasFocus() || !list->currentIndex().isValid())
                        return;
                    QAccessibleEvent line(list, QAccessible::Focus);
                    line.setChild(list->currentIndex().row());
                    tellScreenReader(line);
                }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

void installAccessibleControls()
{
    QAccessible::installFactory(programInterface);
    qApp->installEventFilter(new CurrentLineOnFocus(qApp));
}

void tellScreenReader(QAccessibleEvent &event)
{
    if (listener())
        listener()(event);
    QAccessible::updateAccessibility(&event);
}

void setScreenReaderListener(ScreenReaderListener newListener)
{
    listener() = std::move(newListener);
}

void setSpokenRole(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(SpokenRole, int(role));
    // An interface made before the role was given is made again with it.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void describeLines(QListWidget *list)
{
    const QString count = QString::number(list->count());
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *line = list->item(row);
        QString spoken = line->text().trimmed();
        if (spoken.endsWith(QLatin1String("...")))
            spoken.chop(3);
        line->setData(Qt::AccessibleTextRole, spoken);
        line->setData(Qt::AccessibleDescriptionRole, QStringLiteral("%1 of %2").arg(row + 1).arg(count));
    }
}

void announce(QWidget *where, const QString &text)
{
    QWidget *window = where->window();
    QWidget *announcer = window->findChild<QWidget *>(QLatin1String(AnnouncerName), Qt::FindDirectChildrenOnly);
    if (!announcer) {
        announcer = new QWidget(window);
        announcer->setObjectName(QLatin1String(AnnouncerName));
        announcer->setFocusPolicy(Qt::NoFocus);
        announcer->setAttribute(Qt::WA_TransparentForMouseEvents);
        announcer->setGeometry(0, 0, 0, 0);
        setSpokenRole(announcer, QAccessible::Notification);
    }
    announcer->setAccessibleName(text);
    // A screen reader reads a notification as it comes on show.
    announcer->hide();
    announcer->show();
}

} // namespace quill
