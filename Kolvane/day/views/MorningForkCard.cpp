/*
 * Shows the choice offered on a day without a plan and keeps it in step with its model. Two of the
 * three buttons call the model, while the plan button only raises a signal for the owner. The
 * model reports back through changed(), which runs refresh(), and that method re-reads the whole
 * state and sets texts, colours, visibility and enabled flags from it. The click handlers
 * therefore never touch the widgets themselves. The buttons are a local class that paints itself
 * by kind, so the rest of the program sees them only as QAbstractButton.
 */
#include "day/views/MorningForkCard.h"

#include "ui/ActivitySpinner.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The three buttons of the card, drawn by kind.
class ForkButton : public QAbstractButton {
public:
    enum class Kind {
        plan, // white on blue, with the sparkles
        copy, // ink on the field surface, outlined; a spinner while busy
        quiet // muted text only
    };

    ForkButton(Kind kind, const QString& text, QWidget* parent)
        : QAbstractButton(parent)
        , m_kind(kind) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The height depends on the kind and is fixed here, before any layout asks; sizeHint()
        // simply reads it back through height().
        setFixedHeight(kind == Kind::plan ? 52 : kind == Kind::copy ? 46 : 38);
        if (kind == Kind::copy)
            ButtonSpinner::attach(this, PulseColor::PulseBlue);
    }
    void setBusy(bool busy) {
        m_busy = busy;
        ButtonSpinner::setBusy(static_cast<QWidget*>(this), busy);
        update();
    }
    QSize sizeHint() const override { return {280, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel is taken off each side so that a one pixel outline falls on whole pixels
        // and is not cut at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 15, 15);
        switch (m_kind) {
        case Kind::plan: {
            painter.fillPath(path, PulsePalette::color(PulseColor::PulseBlue));
            const QFont font = PulseFont::heavy15();
            painter.setFont(font);
            const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
            // Centres symbol and text as one group, with 22 pixels kept for the symbol and its
            // gap. With a width of 300 and a text of 98, start is 90: the symbol is centred at 97
            // and the text runs from 112 to 210, leaving 90 on both sides.
            const qreal start = (width() - textWidth - 22) / 2;
            TemplateImage::paintSymbol(painter, QStringLiteral("sparkles"),
                                       QPointF(start + 7, height() / 2.0), 15, Qt::white);
            painter.setPen(Qt::white);
            // The two extra pixels keep rounding of the measured width from clipping the last
            // glyph.
            painter.drawText(QRectF(start + 22, 0, textWidth + 2, height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text());
            break;
        }
        case Kind::copy:
            painter.fillPath(path, PulsePalette::color(PulseColor::PulseSurface));
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
            painter.drawPath(path);
            painter.setFont(PulseFont::regular17());
            painter.setPen(
                PulsePalette::color(m_busy ? PulseColor::PulseBlue : PulseColor::PulseInk));
            // The label is left out while busy because the attached spinner takes its place.
            if (!m_busy)
                painter.drawText(rect(), Qt::AlignCenter, text());
            break;
        case Kind::quiet:
            painter.setFont(PulseFont::regular14());
            painter.setPen(PulsePalette::color(PulseColor::PulseInkMute));
            painter.drawText(rect(), Qt::AlignCenter, text());
            break;
        }
    }

private:
    Kind m_kind;
    bool m_busy = false;
};

} // namespace

MorningForkCard::MorningForkCard(std::unique_ptr<MorningForkModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    setObjectName(QStringLiteral("MorningForkCard"));
    // The unique_ptr was released above, so from here the card owns the model as its Qt parent.
    // The model must not be null.
    m_model->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(0);
    layout->addWidget(PulseEyebrow{PulseColor::PulseInkMute}.label(tr("MEALS"), this));
    layout->addSpacing(4 + 12);
    m_message = new PulseLabel(QString(), this);
    m_message->setObjectName(QStringLiteral("ForkMessage"));
    m_message->setFont(PulseFont::regular14());
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_message);
    m_error = new PulseLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("ForkError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setColor(PulseColor::PulseBad);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(m_error);
    layout->addSpacing(14);

    auto* plan = new ForkButton(ForkButton::Kind::plan, tr("Plan my day"), this);
    plan->setAccessibleName(tr("Plan my day"));
    connect(plan, &QAbstractButton::clicked, this, &MorningForkCard::planMyDayRequested);
    m_plan = plan;
    layout->addWidget(plan);
    layout->addSpacing(12);
    auto* copy = new ForkButton(ForkButton::Kind::copy, tr("Same as yesterday"), this);
    copy->setAccessibleDescription(tr("Copies yesterday's meals to today"));
    connect(copy, &QAbstractButton::clicked, this, [this] { m_model->copy(); });
    m_copy = copy;
    layout->addWidget(copy);
    layout->addSpacing(8);
    auto* dismiss = new ForkButton(ForkButton::Kind::quiet, tr("Just log as I go"), this);
    dismiss->setAccessibleDescription(tr("Hides this suggestion for today"));
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
        m_model->dismiss();
        emit dismissed();
    });
    m_dismiss = dismiss;
    layout->addWidget(dismiss);

    connect(m_model, &MorningForkModel::changed, this, &MorningForkCard::refresh);
    Appearance::current().followColorScheme(this);
    // The first refresh() comes last because it uses every label and button created above.
    refresh();
}

// Safe to call at any time after construction, since it derives everything from the model and
// keeps no state of its own.
void MorningForkCard::refresh() {
    const bool busy = m_model->inFlight();
    const auto& copied = m_model->copied();
    m_message->setText(MorningForkModel::messageText(copied));
    // No value means nothing has been copied yet, which differs from a copy of zero meals. With 3
    // the message is soft ink and the copy button hidden; with 0 the message is muted but the
    // button is hidden too; without a value it is muted and the button stays.
    m_message->setColor(copied && *copied >= 1 ? PulseColor::PulseInkSoft
                                               : PulseColor::PulseInkMute);
    m_error->setVisible(m_model->errorText().has_value());
    m_error->setText(m_model->errorText().value_or(QString()));
    m_plan->setEnabled(!busy);
    m_copy->setVisible(!copied.has_value());
    m_copy->setEnabled(!busy);
    // The painted label disappears while busy, so the accessible name has to say what is going on.
    m_copy->setAccessibleName(busy ? tr("Copying meals") : tr("Same as yesterday"));
    // The cast holds because the constructor stores only a ForkButton in m_copy; the header cannot
    // name that local class.
    static_cast<ForkButton*>(m_copy)->setBusy(busy);
    m_dismiss->setEnabled(!busy);
}

void MorningForkCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(path, PulsePalette::color(PulseColor::PulseBg));
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.drawPath(path);
}
