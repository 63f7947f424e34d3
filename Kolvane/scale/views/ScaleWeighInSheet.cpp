/*
 * Shows one weigh-in as the model reports it, either as a spinner page while there is none or as a
 * page with weight, status and buttons. The buttons only call the model; its `changed` signal then
 * leads back to `refresh()`, which reads the fields afresh and sets up whichever page applies.
 * Closing takes the same detour: the model asks for it, and the sheet passes that on as its own
 * `closeRequested` for whoever presents it. The sheet keeps no weigh-in state of its own.
 */
#include "scale/views/ScaleWeighInSheet.h"

#include "scale/ScaleWeighInModel.h"
#include "scale/views/ScaleViewPieces.h"
#include "ui/ActivitySpinner.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseEyebrow.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A plain button whose label is a capsule of one fill with centred text.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    CapsuleButton(const QString& text, ThemedColor textColor, ThemedColor fill,
                  QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Both colours stay themed and are resolved at each paint, so a repaint picks up the colours
    // in force then.
    ThemedColor m_textColor;
    ThemedColor m_fill;
};

CapsuleButton::CapsuleButton(const QString& text, ThemedColor textColor, ThemedColor fill,
                             QWidget* parent)
    : QAbstractButton(parent)
    , m_textColor(textColor)
    , m_fill(fill) {
    setText(text);
    setAccessibleName(text);
    setFont(PulseFont::heavy15());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves 16 pixels on either side of the text and 12 above and below: a text 50 wide and 18
    // high asks for 82 by 42.
    return {metrics.horizontalAdvance(text()) + 32, metrics.height() + 24};
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill and text of a disabled button fade together.
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    // The half-pixel inset keeps the antialiased edge inside the widget. The radius is half of
    // what remains, which makes the ends round: a height of 42 leaves 41 and a radius of 20.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, m_fill.resolve());
    painter.setPen(m_textColor.resolve());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// A focused capsule answers Return like a push button does; the sheets that
// hold it have no default button to take the key.
void CapsuleButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries the keypad modifier, so that one is masked out. With Shift,
    // Ctrl or another modifier held, the key goes to the base class instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (isEnabled())
            click();
        // Accepted even when no click follows, so the key does not travel on to the parent widget.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace

ScaleWeighInSheet::ScaleWeighInSheet(std::unique_ptr<ScaleWeighInModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("ScaleWeighInSheet"));
    setWindowTitle(tr("Weigh-in"));
    m_pages = new QStackedLayout(this);

    m_waitingPage = new QWidget(this);
    auto* waiting = new QVBoxLayout(m_waitingPage);
    waiting->addStretch();
    waiting->addWidget(new ActivitySpinner(PulseColor::PulseInkMute, 1.0, m_waitingPage), 0,
                       Qt::AlignCenter);
    waiting->addStretch();
    m_pages->addWidget(m_waitingPage);

    m_weighInPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_weighInPage);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    column->addStretch();
    m_title = new PulseLabel(QString(), m_weighInPage);
    PulseEyebrow{PulseColor::PulseInkMute}.apply(m_title);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    auto* weightRow = new QHBoxLayout();
    weightRow->setSpacing(8);
    weightRow->addStretch();
    m_weight = new PulseLabel(QString(), m_weighInPage);
    // Digits of equal width keep the number from shifting sideways as the weight changes.
    m_weight->setFont(
        PulseFont::makeSystemVariant(60, QFont::Black, PulseFont::Variant::monospacedDigits));
    m_weight->setColor(PulseColor::PulseInk);
    weightRow->addWidget(m_weight, 0, Qt::AlignBaseline);
    m_unit = new PulseLabel(QStringLiteral("kg"), m_weighInPage);
    m_unit->setFont(PulseFont::makeSystem(22, QFont::Black));
    m_unit->setColor(PulseColor::PulseInkMute);
    // Aligned by baseline, so the small unit stands on the same line as the large digits rather
    // than at their middle.
    weightRow->addWidget(m_unit, 0, Qt::AlignBaseline);
    weightRow->addStretch();
    column->addLayout(weightRow);

    auto* statusRow = new QHBoxLayout();
    statusRow->setSpacing(6);
    statusRow->addStretch();
    m_statusIcon = new ScaleSymbol(QStringLiteral("checkmark.circle"), 14, PulseColor::PulseInkMute,
                                   m_weighInPage);
    statusRow->addWidget(m_statusIcon);
    // Shares its place in the row with the icon; `refresh()` shows exactly one of them.
    m_statusSpinner = new ActivitySpinner(PulseColor::PulseInkMute, 0.7, m_weighInPage);
    statusRow->addWidget(m_statusSpinner);
    m_status = new PulseLabel(QString(), m_weighInPage);
    m_status->setFont(PulseFont::regular14());
    statusRow->addWidget(m_status);
    statusRow->addStretch();
    column->addLayout(statusRow);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(12);
    m_cancel = new CapsuleButton(tr("Cancel"), PulseColor::PulseInk, PulseColor::PulseSurface,
                                 m_weighInPage);
    m_save =
        new CapsuleButton(tr("Save"), ThemedColor::white(), PulseColor::PulseBlue, m_weighInPage);
    m_done =
        new CapsuleButton(tr("Done"), ThemedColor::white(), PulseColor::PulseBlue, m_weighInPage);
    // Equal stretch lets the visible buttons share the width: Cancel and Save take half each, and
    // Done alone fills the row, as hidden widgets take no room.
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 1);
    buttons->addWidget(m_done, 1);
    column->addLayout(buttons);
    column->addStretch();
    m_pages->addWidget(m_weighInPage);

    connect(m_save, &QAbstractButton::clicked, m_model.get(), &ScaleWeighInModel::save);
    connect(m_cancel, &QAbstractButton::clicked, m_model.get(), &ScaleWeighInModel::close);
    connect(m_done, &QAbstractButton::clicked, m_model.get(), &ScaleWeighInModel::close);
    connect(m_model.get(), &ScaleWeighInModel::changed, this, &ScaleWeighInSheet::refresh);
    // Neither Cancel nor Done closes the sheet directly; it asks to close only when the model
    // does.
    connect(m_model.get(), &ScaleWeighInModel::closeRequested, this,
            &ScaleWeighInSheet::closeRequested);
    setMinimumHeight(sheetHeight);
    // Must come after the pages, labels and buttons are built, since it writes to them. It also
    // gives the first texts, because `changed` may not fire until later.
    refresh();
}

// Defined where ScaleWeighInModel is a complete type, which deleting the owned model requires.
ScaleWeighInSheet::~ScaleWeighInSheet() = default;

bool ScaleWeighInSheet::showsWeighIn() const {
    // Stays true after saving too; only the `noWeighIn` state brings the spinner page back.
    return m_pages->currentWidget() == m_weighInPage;
}

void ScaleWeighInSheet::refresh() {
    using State = ScaleWeighInModel::State;
    const ScaleWeighInModel::Fields fields = m_model->fields();
    if (fields.state == State::noWeighIn) {
        m_pages->setCurrentWidget(m_waitingPage);
        // The labels and buttons of the hidden page keep their last values; the next weigh-in
        // overwrites them before it is seen.
        return;
    }
    m_pages->setCurrentWidget(m_weighInPage);
    // The fallback covers a missing label only; one that is present but empty is shown as it is.
    m_title->setText(fields.scaleLabel.value_or(tr("Scale")));
    m_weight->setText(fields.weightText);
    m_status->setText(fields.statusText);
    // Drives the whole look of the page: colour, filled or outlined icon, which buttons show and
    // what Return does.
    const bool saved = fields.state == State::saved;
    const ThemedColor statusColor = saved ? PulseColor::PulseGood : PulseColor::PulseInkMute;
    m_status->setColor(statusColor);
    m_statusSpinner->setVisible(fields.state == State::waiting);
    m_statusIcon->setVisible(fields.state != State::waiting);
    m_statusIcon->setSymbol(saved ? QStringLiteral("checkmark.circle.fill")
                                  : QStringLiteral("checkmark.circle"),
                            statusColor);
    m_done->setVisible(saved);
    m_cancel->setVisible(!saved);
    m_save->setVisible(!saved);
    // The model alone decides when saving is possible; a disabled Save stays in place, drawn at
    // half opacity.
    m_save->setEnabled(fields.saveEnabled);
    // Return runs the wide button that shows: Save, then Done.
    KeyboardPolicy::setPrimaryAction(this, saved ? m_done : m_save);
}

void ScaleWeighInSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Parents paint before their children, so this lays the sheet's colour beneath both pages.
    painter.fillRect(rect(), PulsePalette::color(PulseColor::PulseSheet));
}

#include "ScaleWeighInSheet.moc"
