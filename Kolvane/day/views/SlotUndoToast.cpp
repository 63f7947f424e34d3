/*
 * Shows a line of text with an undo button and lays out its parts by hand at a fixed height. The
 * owner's fields are the single source of state: setFields() stores them and apply() carries them
 * to the button, the spinner and the accessible name. A press only emits undoRequested; the busy
 * look appears once the owner passes fields with isUndoing set. Painting reads the button's
 * geometry to find where the text must end, so placement has to come first.
 */
#include "day/views/SlotUndoToast.h"

#include "day/views/DayPainting.h"
#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/ShadowStyle.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr int inset = 16;
constexpr int spacing = 12;
constexpr int iconSide = 18;
constexpr int undoMinWidth = 44;
constexpr int undoMinHeight = 28;

QFont undoFont() {
    return PulseFont::makeSystemVariant(12, QFont::Bold, PulseFont::Variant::monospaced);
}

// "UNDO": plain blue text in an area at least 44 by 28; the toast draws the
// spinner over it while the undo runs.
class UndoButton : public QAbstractButton {
public:
    explicit UndoButton(QWidget* parent)
        : QAbstractButton(parent) {
        setText(SlotUndoToast::tr("UNDO"));
        setAccessibleName(SlotUndoToast::tr("Undo"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(undoFont());
        // Adds 8 px to the text but keeps the minimum: 30.2 px gives 31 + 8 = 39, raised to 44,
        // while 40.5 px gives 49.
        return {qMax(undoMinWidth, qCeil(metrics.horizontalAdvance(text())) + 8), undoMinHeight};
    }
    // Set by the toast's apply(). The button stays visible without its text, so its geometry still
    // serves the spinner and the text limit.
    bool showsText = true;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!showsText)
            return;
        QPainter painter(this);
        painter.setFont(undoFont());
        painter.setPen(ThemedColor(PulseColor::PulseBlue).resolve());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SlotUndoToast::SlotUndoToast(Fields fields, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SlotUndoToast"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_undo = new UndoButton(this);
    // Created after the button, so that as a later sibling it is stacked above it.
    m_spinner = new ActivitySpinner(PulseColor::PulseBlue, 0.8, this);
    connect(m_undo, &QAbstractButton::clicked, this, [this] {
        if (!m_fields.isUndoing)
            emit undoRequested();
    });
    const auto restyle = [this] {
        ShadowStyle{ThemedColor::black(0.2), 8, QPointF(0, 3)}.apply(this);
    };
    restyle();
    Appearance::current().followColorScheme(this, restyle);
    // Comes last because apply() uses both the button and the spinner.
    setFields(std::move(fields));
}

void SlotUndoToast::setFields(Fields fields) {
    m_fields = std::move(fields);
    apply();
}

void SlotUndoToast::apply() {
    m_undo->setEnabled(!m_fields.isUndoing);
    static_cast<UndoButton*>(m_undo)->showsText = !m_fields.isUndoing;
    m_spinner->setVisible(m_fields.isUndoing);
    setAccessibleName(m_fields.text + tr(". Click UNDO to undo."));
    // Places the children even when the toast's size has not changed. The handler ignores its
    // event, so null will do.
    resizeEvent(nullptr);
    update();
    m_undo->update();
}

QSize SlotUndoToast::sizeHint() const {
    return {320, toastHeight};
}

QSize SlotUndoToast::minimumSizeHint() const {
    // 32 + 18 + 24 + 44 = 118 px: margins, icon, gaps and the narrowest button, with nothing set
    // aside for the text.
    return {inset * 2 + iconSide + spacing * 2 + undoMinWidth, toastHeight};
}

void SlotUndoToast::resizeEvent(QResizeEvent*) {
    const QSize undo = m_undo->sizeHint();
    // The extra 6 px move the button into the right margin: in a 320 px toast a 44 px button
    // starts at 266 and ends 10 px from the edge.
    m_undo->setGeometry(width() - inset - undo.width() + 6, (toastHeight - undo.height()) / 2,
                        undo.width(), undo.height());
    const QSize spinner = m_spinner->sizeHint();
    // QRect::center() rounds down for an even width, and the added 1 makes up for it: 266 to 309
    // gives 287, while the middle is 288.
    m_spinner->move(m_undo->geometry().center().x() - spinner.width() / 2 + 1,
                    (toastHeight - spinner.height()) / 2);
}

void SlotUndoToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    DayPainting::card(painter, QRectF(rect()), 14, PulseColor::PulseSurface2,
                      PulseColor::PulseLine);
    const QRectF icon(inset, (toastHeight - iconSide) / 2.0, iconSide, iconSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemedColor(PulseColor::PulseGood).resolve());
    painter.drawEllipse(icon.adjusted(1, 1, -1, -1));
    DayPainting::checkmark(painter, icon.adjusted(4.5, 4.5, -4.5, -4.5),
                           ThemedColor(PulseColor::PulseSurface2).resolve(), 2);
    // At 320 px with a 44 px button the text runs from 46 to 254, which leaves 208 px. A longer
    // text is elided, and qMax keeps the width from going negative in a very narrow toast.
    const qreal left = icon.right() + spacing;
    const qreal right = m_undo->geometry().left() - spacing;
    const QFont font = PulseFont::regular14();
    painter.setFont(font);
    painter.setPen(ThemedColor(PulseColor::PulseInk).resolve());
    const QString shown =
        QFontMetricsF(font).elidedText(m_fields.text, Qt::ElideRight, qMax<qreal>(0, right - left));
    painter.drawText(QRectF(left, 0, qMax<qreal>(0, right - left), toastHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
}
