#include "RecordNavigator.h"

#include "ScreenUnits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quill {

namespace {

constexpr double ButtonWidth = 270; // layout units

} // namespace

RecordNavigator::RecordNavigator(const QString &captionText, QWidget *parent)
    : QWidget(parent), caption(new QLabel(captionText, this))
{
    setAccessibleName(captionText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto button = [this](const char *name, const QString &text, const QString &spoken) {
        auto *tool = new QToolButton(this);
        tool->setObjectName(QLatin1String(name));
        tool->setText(text);
        tool->setAccessibleName(spoken);
        tool->setToolTip(spoken);
        tool->setFocusPolicy(Qt::TabFocus);
        tool->setAutoRaise(true);
        tool->setFixedWidth(toPixels(ButtonWidth));
        return tool;
    };
    auto *first = button("first", QStringLiteral("|◀"), tr("First section"));
    auto *previous = button("previous", QStringLiteral("◀"), tr("Previous section"));
    auto *next = button("next", QStringLiteral("▶"), tr("Next section"));
    auto *last = button("last", QStringLiteral("▶|"), tr("Last section"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFrameShape(QFrame::StyledPanel);
    row->addWidget(first);
    row->addWidget(previous);
    row->addWidget(caption, 1);
    row->addWidget(next);
    row->addWidget(last);
    connect(first, &QToolButton::clicked, this, &RecordNavigator::firstClicked);
    connect(previous, &QToolButton::clicked, this, &RecordNavigator::previousClicked);
    connect(next, &QToolButton::clicked, this, &RecordNavigator::nextClicked);
    connect(last, &QToolButton::clicked, this, &RecordNavigator::lastClicked);
}

} // namespace quill
