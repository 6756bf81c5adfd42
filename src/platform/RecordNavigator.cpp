#include "RecordNavigator.h"

#include "ScreenUnits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace quill {

namespace {

constexpr double ButtonWidth = 270; // layout units

// A navigator button drawn by the style alone, so that no font has to hold a glyph for it: the
// style's arrow, and for the first and last section a bar at the end the arrow points to.
class ArrowButton final : public QToolButton {
public:
    ArrowButton(Qt::ArrowType direction, bool toTheEnd, QWidget *parent)
        : QToolButton(parent), direction(direction), toTheEnd(toTheEnd)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ToolButton, option); // the panel: no text, no icon

        const int side = qMin(width(), height()) / 2;
        const int bar = qMax(1, side / 5);
        const int groupWidth = side + (toTheEnd ? bar : 0);
        QRect arrow((width() - groupWidth) / 2, (height() - side) / 2, side, side);
        if (toTheEnd) {
            const bool left = direction == Qt::LeftArrow;
            if (left)
                arrow.translate(bar, 0);
            // In the text colour softened as the Fusion style softens its arrows, so that the bar
            // looks part of the arrow beside it.
            QColor colour = option.palette.windowText().color();
            colour.setAlpha(160);
            painter.fillRect(left ? arrow.left() - bar : arrow.right() + 1, arrow.top(), bar, side, colour);
        }
        option.rect = arrow;
        painter.drawPrimitive(direction == Qt::LeftArrow ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight,
                              option);
    }

private:
    Qt::ArrowType direction;
    bool toTheEnd;
};

} // namespace

RecordNavigator::RecordNavigator(const QString &captionText, QWidget *parent)
    : QWidget(parent), caption(new QLabel(captionText, this))
{
    setAccessibleName(captionText);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const auto button = [this](const char *name, Qt::ArrowType direction, bool toTheEnd, const QString &spoken) {
        auto *tool = new ArrowButton(direction, toTheEnd, this);
        tool->setObjectName(QLatin1String(name));
        tool->setAccessibleName(spoken);
        tool->setToolTip(spoken);
        tool->setFocusPolicy(Qt::TabFocus);
        tool->setAutoRaise(true);
        tool->setFixedWidth(toPixels(ButtonWidth));
        return tool;
    };
    auto *first = button("first", Qt::LeftArrow, true, tr("First section"));
    auto *previous = button("previous", Qt::LeftArrow, false, tr("Previous section"));
    auto *next = button("next", Qt::RightArrow, false, tr("Next section"));
    auto *last = button("last", Qt::RightArrow, true, tr("Last section"));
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
