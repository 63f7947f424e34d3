/*
 * Shows a suggestion held by a model and passes the user's answer back to it. The card owns the
 * model: button clicks call its reject() or confirm(), its changed signal calls refresh(), and
 * refresh() copies the model's fields into the labels and buttons. The card keeps no copy of the
 * fields, so what it shows changes only through the model. While the model is busy both buttons
 * are disabled and the filled one shows a spinner in place of its text.
 */
#include "day/views/TargetSuggestionCard.h"

#include "ui/ActivitySpinner.h"
#include "ui/CapsulePath.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A capsule button that shares the row: filled or outlined.
class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& text, bool filled, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_filled(filled) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFont(filled ? PulseFont::heavy14() : PulseFont::makeSystem(14, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // White suits the blue fill, and setBusy() shows the spinner only on a filled button.
        m_spinner = new ActivitySpinner(ThemedColor::white(), 0.7, this);
        m_spinner->hide();
        Appearance::current().followColorScheme(this);
    }
    // Changes the look only; refresh() disables the button separately. An outlined button keeps
    // its text while busy.
    void setBusy(bool busy) {
        m_busy = busy;
        m_spinner->setVisible(busy && m_filled);
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Leaves 16 units at each side of the text and 10 above and below: text 50 by 17 asks for
        // 82 by 37.
        return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 20};
    }

protected:
    // Centres the spinner even while it is hidden, so it is in place when setBusy() shows it. In a
    // button of 100 by 36, a spinner of 20 by 20 lands at (40, 8).
    void resizeEvent(QResizeEvent*) override {
        const QSize side = m_spinner->sizeHint();
        m_spinner->setGeometry(
            QRect(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a unit of inset centres the one-unit outline inside the widget; without it the
        // outer half of the line would be cut off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_filled) {
            QColor fill = PulsePalette::color(PulseColor::PulseBlue);
            if (!isEnabled())
                fill.setAlphaF(0.6);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
        } else {
            painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawPath(capsule(box));
        // The spinner child stands where the text would go, so the text is left out.
        if (m_busy && m_filled)
            return;
        QColor ink = m_filled ? QColor(Qt::white) : PulsePalette::color(PulseColor::PulseInkSoft);
        if (!isEnabled())
            ink.setAlphaF(0.5);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_filled;
    bool m_busy = false;
    ActivitySpinner* m_spinner;
};

} // namespace

TargetSuggestionCard::TargetSuggestionCard(std::unique_ptr<TargetSuggestionCardModel> model,
                                           QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("TargetSuggestionCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(12);
    column->addWidget(PulseEyebrow{PulseColor::PulseBlue}.label(tr("SPREADSHEET")));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    // These labels start without a parent. The card adopts them when the nested layout joins the
    // column.
    m_suggestion =
        PulseLabel::label(QString(), PulseFont::heavy17(), PulseColor::PulseInk, nullptr, true);
    m_date = PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseInkMute);
    lines->addWidget(m_suggestion);
    lines->addWidget(m_date);
    column->addLayout(lines);
    m_notice = PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseInkSoft,
                                 nullptr, true);
    column->addWidget(m_notice);
    auto* question =
        PulseLabel::label(QString(), PulseFont::regular17(), PulseColor::PulseInk, nullptr, true);
    question->setText(tr("Set these targets?"));
    column->addWidget(question);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* reject = new CapsuleButton(tr("Reject"), false);
    auto* confirm = new CapsuleButton(tr("Confirm"), true);
    m_reject = reject;
    m_confirm = confirm;
    buttons->addWidget(reject);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    m_error =
        PulseLabel::label(QString(), PulseFont::regular14(), PulseColor::PulseBad, nullptr, true);
    m_error->setObjectName(QStringLiteral("errorText"));
    column->addWidget(m_error);
    // The model is the context object, so the connection ends with it. This matters on
    // destruction: the model member goes before QWidget deletes the child buttons, and the lambda
    // holds a raw pointer to the model.
    connect(reject, &QAbstractButton::clicked, m_model.get(),
            [model = m_model.get()] { model->reject(); });
    connect(confirm, &QAbstractButton::clicked, m_model.get(),
            [model = m_model.get()] { model->confirm(); });
    connect(m_model.get(), &TargetSuggestionCardModel::changed, this,
            &TargetSuggestionCard::refresh);
    Appearance::current().followColorScheme(this);
    // Comes last because it needs every label and button to exist and to have a parent; showing a
    // parentless error label would open it as a window of its own.
    refresh();
}

TargetSuggestionCard::~TargetSuggestionCard() = default;

// Works from one snapshot of the fields, so the texts, the busy state and the error all belong to
// the same moment.
void TargetSuggestionCard::refresh() {
    const TargetSuggestionCardModel::Fields fields = m_model->fields();
    m_suggestion->setText(fields.suggestionLine);
    m_date->setText(fields.dateLine);
    m_notice->setText(fields.replaceNotice);
    m_reject->setEnabled(!fields.busy);
    m_confirm->setEnabled(!fields.busy);
    // The cast holds because the constructor is where m_confirm is set, and it stores a
    // CapsuleButton there.
    static_cast<CapsuleButton*>(m_confirm)->setBusy(fields.busy);
    // A hidden label takes no room in the column, so the card is shorter while there is no error.
    m_error->setVisible(fields.errorText.has_value());
    m_error->setText(fields.errorText.value_or(QString()));
}

// Looks up the colours on each paint, so a repaint is enough after a scheme change.
void TargetSuggestionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
    painter.setBrush(PulsePalette::color(PulseColor::PulseBg));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
