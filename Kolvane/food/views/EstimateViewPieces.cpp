/*
 * Supplies the pieces the estimate screens are assembled from: small factory functions, a painted
 * box, a bar button with a spinner and a segmented picker. Colours stay as ThemedColor and are
 * resolved only when painting or restyling, so they follow the scheme in force at that moment. The
 * bar button keeps its whole appearance in one Look that setLook() replaces; setLook() also places
 * the spinner, from whose position paintEvent() then draws a busy title. The picker never changes
 * its own choice: a click is reported through chosen(), and setCurrent() moves the selection.
 */
#include "food/views/EstimateViewPieces.h"

#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace EstimateViewPieces {

PulseLabel* eyebrow(const QString& text, QWidget* parent) {
    return PulseLabel::label(text.toUpper(), PulseEyebrow::font(), PulseColor::PulseInkMute,
                             parent);
}

QPushButton* textButton(const QString& text, const QFont& font, ThemedColor color,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Inside a dialog a push button would otherwise become its default and
    // take every Return typed in a field.
    button->setAutoDefault(false);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // Captures the ThemedColor itself, not a resolved colour, so that each run picks the value for
    // the current scheme. name() gives #rrggbb without alpha, so a translucent colour would come
    // out opaque.
    const auto recolor = [button, color] {
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; "
                           "background: transparent; }")
                .arg(color.resolve().name()));
    };
    recolor();
    Appearance::current().followColorScheme(button, recolor);
    return button;
}

// The other fields keep their defaults: no text, no side padding, and a height that follows the
// symbol, so a size of 14.5 gives a button 15 high.
FoodSymbolButton::Look symbolLook(const QString& symbolPath, qreal size, ThemedColor color) {
    FoodSymbolButton::Look look;
    look.symbolPath = symbolPath;
    look.symbolSize = size;
    look.color = color;
    return look;
}

namespace {

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
        Appearance::current().followColorScheme(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), ThemedColor(PulseColor::PulseLineSoft).resolve());
    }
};

} // namespace

QWidget* divider(QWidget* parent) {
    return new Divider(parent);
}

// 2.5 becomes "3" and -2.5 becomes "-3", while -0.4 becomes "0" because the cast drops the sign of
// a negative zero.
QString wholeText(double value) {
    const double rounded = std::round(value);
    // This has to come before the cast, since converting a NaN or an out-of-range double to an
    // integer is undefined. The limit lies just below 2^53, up to which a double holds every whole
    // number exactly.
    if (!std::isfinite(rounded) || std::abs(rounded) > 9.0e15)
        return QStringLiteral("\u2013");
    return QString::number(static_cast<qint64>(rounded));
}

// The owner must not have a layout yet, as the frame installs itself as the owner's layout. All
// that is returned belongs to the owner through Qt's parent tree, so callers don't delete it.
ScrollingColumn scrollingColumn(QWidget* owner) {
    auto* frame = new QVBoxLayout(owner);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    auto* scroll = new QScrollArea(owner);
    // Ties the content's width to the viewport, so the column lays itself out to the visible
    // width; with the horizontal bar off there is no other way to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    scroll->setWidget(content);
    // Taking the widget turns its background on.
    content->setAutoFillBackground(false);
    // The stretch gives the scroll area the spare height, so a bar added to the frame later keeps
    // its own.
    frame->addWidget(scroll, 1);
    return {frame, content, column};
}

} // namespace EstimateViewPieces

EstimateBox::EstimateBox(Look look, QWidget* parent)
    : QWidget(parent)
    , m_look(look) {
    Appearance::current().followColorScheme(this);
}

void EstimateBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide stroke inside the widget: at a width of 100 the
    // outline runs from 0.5 to 99.5 and the pen covers 0 to 100. Without it the outer half would
    // be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(m_look.fill.resolve());
    if (m_look.stroke.isClear())
        painter.setPen(Qt::NoPen);
    else
        painter.setPen(QPen(m_look.stroke.resolve(), 1));
    painter.drawRoundedRect(box, m_look.radius, m_look.radius);
}

EstimateBarButton::EstimateBarButton(Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_look(std::move(look))
    , m_spinner(new ActivitySpinner(ThemedColor::white(), 0.8, this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Applies the text, accessible name, height and spinner state that initialising m_look alone
    // leaves unset. It needs m_spinner to exist already.
    setLook(m_look);
    Appearance::current().followColorScheme(this);
}

// A focused bar button answers Return like a push button does; otherwise the
// key would reach the hosting dialog and do something else, or nothing.
void EstimateBarButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that one is masked out; Return with Shift,
    // Ctrl or another modifier goes on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Busy changes only what is drawn. The button still takes clicks until its owner disables it, so
// the two states have to be set together where a second press must not count.
void EstimateBarButton::setLook(Look look) {
    m_look = std::move(look);
    setText(m_look.title);
    setAccessibleName(m_look.title);
    setFixedHeight(m_look.height);
    m_spinner->setVisible(m_look.busy);
    placeSpinner();
    updateGeometry();
    update();
}

// The 48 leaves 24 on each side of a centred title: a title 150 wide asks for 198. While busy, the
// spinner and its gap come out of that margin.
QSize EstimateBarButton::sizeHint() const {
    const QFontMetrics metrics(m_look.font);
    return {metrics.horizontalAdvance(m_look.title) + 48, m_look.height};
}

QSize EstimateBarButton::minimumSizeHint() const {
    return {QFontMetrics(m_look.font).horizontalAdvance(m_look.title) + 48, m_look.height};
}

// The spinner is placed by hand, not by a layout, so each change of size has to move it.
void EstimateBarButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

// Centres spinner, gap of 8 and title as one group. In a button 300 wide with a spinner of 16 and
// a title of 100, the group takes 124 and the spinner starts at 88.
void EstimateBarButton::placeSpinner() {
    const QSize spinner = m_spinner->sizeHint();
    const int textWidth = QFontMetrics(m_look.font).horizontalAdvance(m_look.title);
    const int total = spinner.width() + 8 + textWidth;
    m_spinner->setGeometry((width() - total) / 2, (height() - spinner.height()) / 2,
                           spinner.width(), spinner.height());
}

void EstimateBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_look.fill.resolve());
    painter.drawRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
    painter.setFont(m_look.font);
    // A button that cannot be pressed (and is not busy) shows a quiet title:
    // white on the dark theme's grey fill would read as pressable.
    const bool idleDisabled = !isEnabled() && !m_look.busy;
    painter.setPen(idleDisabled ? ThemedColor(PulseColor::PulseInkQuiet).resolve()
                                : m_look.textColor.resolve());
    // The busy title is drawn from the spinner's actual geometry, so placeSpinner() must have run
    // for the current title and size. setLook() and resizeEvent() see to that.
    if (m_look.busy)
        painter.drawText(QRect(m_spinner->geometry().right() + 8, 0,
                               width() - m_spinner->geometry().right() - 8, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_look.title);
    else
        painter.drawText(rect(), Qt::AlignCenter, m_look.title);
}

EstimateSegmentedPicker::EstimateSegmentedPicker(const QStringList& titles,
                                                 const QString& accessibleName, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(accessibleName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles.at(i), this);
        // Return in a field must not switch the mode through the dialog's
        // default button.
        button->setAutoDefault(false);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(PulseFont::makeSystem(13, QFont::DemiBold));
        button->setMinimumHeight(28);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Qt has already checked the clicked segment when clicked() arrives. With segment 0
        // current and a click on 2, restyle() puts the check back on 0 and chosen(2) goes out; the
        // picker moves only if the owner calls setCurrent(2).
        connect(button, &QPushButton::clicked, this, [this, i] {
            restyle(); // the owner decides; until then the old choice stands
            emit chosen(i);
        });
        row->addWidget(button);
        m_segments.append(button);
    }
    // Needed for the first look: m_current starts at 0, so a setCurrent(0) from the owner would
    // return early without styling anything.
    restyle();
    Appearance::current().followColorScheme(this, [this] { restyle(); });
}

// Returns null for an index out of range, as QList::value() does.
QAbstractButton* EstimateSegmentedPicker::segment(int index) const {
    return m_segments.value(index);
}

// Emits nothing, so an owner can call it from its chosen() handler without a loop. An index that
// matches no segment leaves them all unchecked.
void EstimateSegmentedPicker::setCurrent(int index) {
    if (m_current == index)
        return;
    m_current = index;
    restyle();
}

// setChecked() doesn't emit clicked(), so restyling never reports a choice.
void EstimateSegmentedPicker::restyle() {
    for (int i = 0; i < m_segments.size(); ++i) {
        QAbstractButton* button = m_segments.at(i);
        const bool chosen = i == m_current;
        button->setChecked(chosen);
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 7px; color: %1; "
                           "background: %2; }")
                .arg(ThemedColor(PulseColor::PulseInk).resolve().name(),
                     chosen ? ThemedColor(PulseColor::PulseSurface).resolve().name()
                            : QStringLiteral("transparent")));
    }
}

void EstimateSegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemedColor(PulseColor::PulseSurface3).resolve());
    // The track's radius of 9 less the row's margin of 2 gives the segments' radius of 7, which
    // keeps the corners concentric.
    painter.drawRoundedRect(QRectF(rect()), 9, 9);
}
