/*
 * Builds an alert from a title, optional text, an optional field and buttons, and reports which
 * button closed it. A click stores the answer and emits `clicked`, then `closeRequested`, which
 * present() has tied to closing the panel; the panel's end then emits `finished` with the stored
 * answer. A field has to be added before present(), since the starting focus is chosen there.
 */
#include "ui/MessageSheet.h"

#include "ui/Appearance.h"
#include "ui/FocusRing.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One of an alert's buttons: a rounded bar, filled in the accent for the
// primary action, on the surface colour otherwise, its text red for a
// destructive one.
class MessageButton : public QAbstractButton {
public:
    static constexpr int height = 44;
    static constexpr qreal radius = 12;

    MessageButton(const QString& text, MessageSheet::Role role)
        : m_role(role) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        Appearance::current().followColorScheme(this);
    }

    // The 36 added here is more than the 16 the painting keeps free, so a label at its hinted
    // width is not elided. A text 100.2 wide gives 101 + 36 = 137.
    QSize sizeHint() const override {
        const qreal wide = QFontMetricsF(PulseFont::heavy14()).horizontalAdvance(text());
        return {int(std::ceil(wide)) + 36, height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool primary = m_role == MessageSheet::Role::primary;
        ThemedColor fill =
            primary ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseSurface2);
        QColor ink = primary ? QColor(Qt::white)
                     : m_role == MessageSheet::Role::destructive
                         ? ThemedColor(PulseColor::PulseBad).resolve()
                         : ThemedColor(PulseColor::PulseInk).resolve();
        // Only the bar fades while the button is held down; opacity returns to 1 before the label
        // and focus ring are drawn.
        painter.setOpacity(isDown() ? 0.8 : 1.0);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), radius, radius);
        painter.fillPath(bar, fill.resolve());
        painter.setOpacity(1.0);
        painter.setFont(PulseFont::heavy14());
        painter.setPen(ink);
        // The inset of 8 on each side and the elision width of `width() - 16` describe the same
        // space and must change together.
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
        if (FocusRing::shows(this))
            FocusRing::paint(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), radius - 1);
    }

private:
    MessageSheet::Role m_role;
};

// The overlay an alert opened from `presenter` goes into: the one it sits
// in, or else the one its window shows its sheets in.
SheetOverlay* overlayFor(QWidget* presenter) {
    if (!presenter)
        return nullptr;
    // An overlay found from the presenter itself wins; the search through the window below is the
    // fallback.
    if (SheetOverlay* overlay = SheetOverlay::find(presenter))
        return overlay;
    // Picks by area, not width: a visible host of 300 x 900 (270000) beats one of 400 x 600
    // (240000). On a tie the first found stays, and null means no overlay has a visible host.
    SheetOverlay* widest = nullptr;
    for (SheetOverlay* overlay : presenter->window()->findChildren<SheetOverlay*>()) {
        const QWidget* host = overlay->parentWidget();
        if (!host || !host->isVisible())
            continue;
        if (!widest || host->width() * host->height() >
                           widest->parentWidget()->width() * widest->parentWidget()->height())
            widest = overlay;
    }
    return widest;
}

} // namespace

MessageSheet::MessageSheet(const QString& title, const QString& text, QWidget* parent)
    : MessageSheet(title, text, {{tr("OK"), Role::primary}}, parent) {
    if (!m_buttons.isEmpty())
        m_buttons.first()->setObjectName(QStringLiteral("messageOK"));
}

MessageSheet::MessageSheet(const QString& title, const QString& text, const QList<Button>& buttons,
                           QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_text(text) {
    setObjectName(QStringLiteral("MessageSheet"));
    setWindowTitle(title);
    setAccessibleName(title);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(12);
    auto* heading = PulseLabel::label(title, PulseFont::makeSystem(17, PulseFont::semibold),
                                      PulseColor::PulseInk, nullptr, true);
    heading->setObjectName(QStringLiteral("messageTitle"));
    m_column->addWidget(heading);
    if (!text.isEmpty()) {
        auto* body = PulseLabel::label(text, PulseFont::regular14(), PulseColor::PulseInkSoft,
                                       nullptr, true);
        body->setObjectName(QStringLiteral("messageText"));
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_column->addWidget(body);
    }
    // Remembers the place just after the message, before the small gap. With text, heading and
    // body hold 0 and 1 and the field goes in at 2; without text it goes in at 1.
    m_fieldIndex = m_column->count();
    m_column->addSpacing(4);

    QAbstractButton* primary = nullptr;
    QAbstractButton* cancel = nullptr;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        auto* button = new MessageButton(buttons[i].text, buttons[i].role);
        m_buttons << button;
        // The captured `i` is the position in the caller's list, whatever order the buttons are
        // shown in. The first click fixes the answer and later ones leave it alone. It must be
        // stored before closeRequested, because closing the panel reads it.
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            if (m_answer < 0)
                m_answer = int(i);
            emit clicked(int(i));
            emit closeRequested();
        });
        // Where a role occurs more than once, the first button with it counts: it alone gets
        // Return, or the special place for the way out.
        if (buttons[i].role == Role::primary && !primary)
            primary = button;
        if (buttons[i].role == Role::cancel && !cancel)
            cancel = button;
    }
    // Two buttons side by side, the way out on the left; more, one under
    // another, the way out last, so that a long label keeps its width.
    QList<QAbstractButton*> shown = m_buttons;
    // Only the `shown` copy is rearranged, so m_buttons still matches the indices the signals
    // report. {Delete, Cancel} is shown as Cancel, Delete; {Save, Cancel, Discard} as Save,
    // Discard, Cancel.
    if (cancel) {
        shown.removeOne(cancel);
        if (m_buttons.size() > 2)
            shown.append(cancel);
        else
            shown.prepend(cancel);
    }
    QBoxLayout* row = nullptr;
    if (shown.size() > 2)
        row = new QVBoxLayout;
    else
        row = new QHBoxLayout;
    row->setSpacing(10);
    for (QAbstractButton* button : shown)
        row->addWidget(button, 1);
    // The buttons were made without a parent; adding their layout to the sheet's column makes them
    // children of the sheet, which then owns them.
    m_column->addLayout(row);
    // A destructive or secondary button is never chosen. With neither a primary nor a cancel
    // button this stays null, and no primary action is registered.
    m_returnButton = primary ? primary : cancel;
    if (m_returnButton)
        KeyboardPolicy::setPrimaryAction(this, m_returnButton);
}

QLineEdit* MessageSheet::addField(const QString& placeholder, const QString& value) {
    // A sheet has one field at most: a second call returns the first field and ignores both
    // arguments.
    if (m_field)
        return m_field;
    m_field = new QLineEdit(value, this);
    m_field->setObjectName(QStringLiteral("messageField"));
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(PulseFont::makeSystem(15, QFont::Normal));
    m_field->setMinimumHeight(40);
    // The style sheet holds resolved colour values, not themed ones, so it has to be written again
    // when the colour scheme changes. HexArgb keeps the alpha of each colour. The placeholder
    // colour is not in the sheet and is set through the palette.
    const auto restyle = [field = m_field] {
        const auto css = [](PulseColor color) {
            return ThemedColor(color).resolve().name(QColor::HexArgb);
        };
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                           " border-radius: 10px; padding: 0 10px; selection-background-color: "
                           "%4; selection-color: #ffffff; }"
                           "QLineEdit:focus { border-color: %4; }")
                .arg(css(PulseColor::PulseSurface), css(PulseColor::PulseInk),
                     css(PulseColor::PulseLine), css(PulseColor::PulseBlue)));
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText,
                         ThemedColor(PulseColor::PulseInkQuiet).resolve());
        field->setPalette(palette);
    };
    restyle();
    Appearance::current().followColorScheme(m_field, restyle);
    // Uses the index saved by the constructor, which puts the field above the gap and the buttons
    // although those were added earlier.
    m_column->insertWidget(m_fieldIndex, m_field);
    return m_field;
}

QAbstractButton* MessageSheet::button(const QString& text) const {
    // Compares the whole text as shown, so a translated label must be asked for in its
    // translation. If two buttons share a text, the first is returned.
    for (QAbstractButton* button : m_buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QDialog* MessageSheet::present(MessageSheet* sheet, QWidget* presenter, const QString& objectName) {
    QDialog* panel = nullptr;
    if (SheetOverlay* overlay = overlayFor(presenter)) {
        // Finds the nearest panel around the presenter, starting with the presenter itself; it
        // stays null when the presenter is in no panel.
        SheetPanel* opener = nullptr;
        for (QWidget* at = presenter; at && !opener; at = at->parentWidget())
            opener = qobject_cast<SheetPanel*>(at);
        panel = overlay->push(sheet, objectName, {}, opener);
    } else {
        panel = SheetOverlay::present(sheet, presenter, objectName);
    }
    connect(sheet, &MessageSheet::closeRequested, panel, &QDialog::close);
    QPointer<MessageSheet> guarded(sheet);
    // The dialog's own result code is ignored and m_answer is read when the panel finishes, so
    // closing without a click reports -1.
    connect(panel, &QDialog::finished, sheet, [guarded] {
        if (guarded)
            emit guarded->finished(guarded->m_answer);
    });
    // With a field, its value is selected so that typing replaces it. With neither a field nor a
    // Return button, the focus is left as it is.
    if (QWidget* first = sheet->m_field ? static_cast<QWidget*>(sheet->m_field)
                                        : static_cast<QWidget*>(sheet->m_returnButton)) {
        first->setFocus(Qt::OtherFocusReason);
        if (sheet->m_field)
            sheet->m_field->selectAll();
    }
    return panel;
}
