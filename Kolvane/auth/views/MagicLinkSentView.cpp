/*
 * Shows the code entry screen and forwards what the user does to the model it owns. Edits, Return
 * and clicks go straight to the model; its change signals come back to applyDisplay(), which has
 * derive() compute the whole look afresh from the model's fields, the focus and the clock's time.
 * The view keeps no copy of the code, the busy flags or the countdown. The model's seconds ticker
 * runs only between the show and hide events.
 */
#include "auth/views/MagicLinkSentView.h"

#include "auth/views/SignInPill.h"
#include "auth/views/SignInPrimaryButton.h"
#include "auth/views/SignInScreenColumn.h"
#include "auth/views/SignInTextField.h"
#include "ui/ActivitySpinner.h"
#include "ui/KeyboardPolicy.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A full-width row of the column that acts as a button: its text, and a
// spinner before it while it is busy.
class RowButton : public QAbstractButton {
public:
    // Without a spinner m_spinner stays null, and the busy flag of setLook() then has no effect.
    // The vertical policy is Fixed, so the row is as high as sizeHint() says.
    RowButton(int verticalPadding, bool withSpinner, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_verticalPadding(verticalPadding) {
        setFont(PulseFont::regular14());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (withSpinner) {
            m_spinner = new ActivitySpinner(PulseColor::PulseInkSoft, 0.7, this);
            m_spinner->hide();
        }
        Appearance::current().followColorScheme(this);
    }

    void setLook(const QString& text, const ThemedColor& color, bool busy) {
        setText(text);
        setAccessibleName(text);
        m_color = color;
        // Must come before layoutSpinner(), because textRect() makes room for the spinner only
        // when it is not hidden.
        if (m_spinner)
            m_spinner->setVisible(busy);
        layoutSpinner();
        // setText() repaints only when the text differs, so a change of colour alone needs this
        // call.
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 40, metrics.height() + 2 * m_verticalPadding};
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutSpinner(); }

    // QAbstractButton leaves all painting to its subclass. A pressed row is drawn fainter, and the
    // colour is resolved at each paint instead of being stored resolved.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_color.opacity(isDown() ? 0.6 : 1.0).resolve());
        painter.drawText(textRect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    static constexpr int spacing = 8;

    // The spinner (when shown) and the text, centred together.
    QRect textRect() const {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        // Asks isHidden() and not isVisible(), which would also be false for a busy spinner while
        // the screen itself is not yet shown.
        const bool spinning = m_spinner && !m_spinner->isHidden();
        const int spinnerWidth = spinning ? m_spinner->sizeHint().width() + spacing : 0;
        // Centres spinner, gap and text as one group. In a row 300 wide with a text of 100 and a
        // spinner of 20, spinnerWidth is 28 and left is 86 + 28 = 114; the spinner then starts at
        // 114 - 8 - 20 = 86, which leaves 86 free on either side.
        const int left = (width() - textWidth - spinnerWidth) / 2 + spinnerWidth;
        return {left, 0, textWidth + 1, height()};
    }

    void layoutSpinner() {
        if (!m_spinner)
            return;
        // Works back from the left edge of the text, so it must run again whenever the text, the
        // width or the spinner's visibility changes.
        const QSize side = m_spinner->sizeHint();
        const QRect text = textRect();
        m_spinner->setGeometry(QRect(
            QPoint(text.left() - spacing - side.width(), (height() - side.height()) / 2), side));
    }

    int m_verticalPadding;
    ThemedColor m_color = PulseColor::PulseBlue;
    ActivitySpinner* m_spinner = nullptr;
};

} // namespace

ThemedColor MagicLinkSentView::pillFill(const Pill& pill) {
    return ThemedColor(
        pill.kind == Pill::Case::attemptsLeft ? PulseColor::PulseWarn : PulseColor::PulseBad, 0.95);
}

// The generic pill shares its fill with invalidated and expired but has ink text where those two
// have white.
ThemedColor MagicLinkSentView::pillTextColor(const Pill& pill) {
    switch (pill.kind) {
    case Pill::Case::attemptsLeft:
    case Pill::Case::generic:
        return PulseColor::PulseInk;
    case Pill::Case::invalidated:
    case Pill::Case::expired:
        return ThemedColor::white();
    }
    // Reached only by a value outside the enumerators; it gives every path a result.
    return PulseColor::PulseInk;
}

MagicLinkSentView::Display MagicLinkSentView::derive(const MagicLinkSentModel::Fields& fields,
                                                     bool focused, const QDateTime& now) {
    using Model = MagicLinkSentModel;
    const qint64 left = Model::secondsLeft(now, fields.resendAvailableAt);
    // A resend needs both the countdown to be over and no resend to be running. Five seconds past
    // the time with a resend running, left is -5 and canResend is false; the label then reads 0 s,
    // because negative values are raised to zero. The code's length is taken from rawCode, since
    // the displayed form of a full code has seven characters with its dash.
    const bool canResend = left <= 0 && !fields.isResending;
    return Display{
        Model::displayedCode(fields.rawCode),
        !fields.isVerifying,
        SignInTextField::borderColor(focused),
        !fields.isVerifying && fields.rawCode.size() == Model::codeLength,
        fields.isVerifying,
        fields.pill,
        canResend,
        fields.isResending,
        canResend ? tr("Resend link")
                  : tr("Resend link \u00b7 %1 s").arg(std::max<qint64>(left, 0)),
        canResend ? ThemedColor(PulseColor::PulseBlue) : ThemedColor(PulseColor::PulseInkQuiet),
    };
}

// --- Widget ------------------------------------------------------------------

MagicLinkSentView::MagicLinkSentView(std::unique_ptr<MagicLinkSentModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release()) {
    // release() gave up the unique_ptr's ownership, so from here the view deletes the model as its
    // QObject child.
    m_model->setParent(this);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    SignInScreenColumn::addHeader(column, tr("CHECK YOUR EMAIL"), tr("We sent a link and a code"));
    column->addSpacing(14);
    m_address = SignInScreenColumn::centredLabel(QString(), PulseFont::regular14(),
                                                 PulseColor::PulseInkSoft);
    m_address->setTextFormat(Qt::RichText);
    applyAddressLine();
    // The ink colour is written into the rich text itself, so the line has to be built again for
    // another colour scheme.
    Appearance::current().followColorScheme(m_address, [this] { applyAddressLine(); });
    column->addWidget(m_address);
    column->addSpacing(4);
    column->addWidget(SignInScreenColumn::centredLabel(
        tr("Enter the code below to sign in."), PulseFont::regular14(), PulseColor::PulseInkSoft));
    column->addSpacing(24);

    m_field = new SignInTextField;
    QFont codeFont = PulseFont::makeSystemVariant(18, QFont::Bold, PulseFont::Variant::monospaced);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_field->setFont(codeFont);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setPlaceholderText(QStringLiteral("ABC-XYZ"));
    // These are only hints to an on-screen keyboard and restrict nothing; the text that arrives is
    // dealt with by editCode().
    m_field->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText |
                                 Qt::ImhLatinOnly);
    m_field->setAccessibleName(tr("Sign in code"));
    m_field->setAccessibleDescription(tr("Enter the 6 character code from the email."));
    column->addWidget(m_field);

    m_pillSlot = new SignInPillSlot;
    column->addWidget(m_pillSlot);
    column->addSpacing(16);

    m_signIn = new SignInPrimaryButton(tr("Sign in"));
    column->addWidget(m_signIn);
    column->addSpacing(14);

    m_resend = new RowButton(12, true);
    column->addWidget(m_resend);
    column->addSpacing(8);
    auto* wrong = new RowButton(8, false);
    // This row's look never changes, so it is set once here; the resend row gets its first text
    // from applyDisplay() at the end.
    wrong->setLook(tr("Wrong email?"), PulseColor::PulseInkMute, false);
    m_wrongEmail = wrong;
    column->addWidget(m_wrongEmail);
    column->addSpacing(32);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SignInScreenColumn(content, this));

    MagicLinkSentModel* const screen = m_model;
    // textEdited reports the user's edits only. The setText() in applyDisplay() does not emit it,
    // so writing the formatted code back does not call editCode() again.
    connect(m_field, &QLineEdit::textEdited, screen, &MagicLinkSentModel::editCode);
    KeyboardPolicy::setOwnsReturn(m_field);
    // Return calls verify() with a partial code too, when the button is disabled.
    connect(m_field, &QLineEdit::returnPressed, screen, [screen] { screen->verify(); });
    connect(m_signIn, &QAbstractButton::clicked, screen, [screen] { screen->verify(); });
    connect(m_resend, &QAbstractButton::clicked, screen, [screen] { screen->resend(); });
    connect(m_wrongEmail, &QAbstractButton::clicked, screen, &MagicLinkSentModel::wrongEmail);
    // The four signals share one signature, so a single loop can connect them; each one refreshes
    // the whole display.
    for (const auto signal :
         {&MagicLinkSentModel::codeChanged, &MagicLinkSentModel::busyChanged,
          &MagicLinkSentModel::pillChanged, &MagicLinkSentModel::countdownChanged})
        connect(screen, signal, this, &MagicLinkSentView::applyDisplay);
    applyDisplay();
}

MagicLinkSentView::Display MagicLinkSentView::display() const {
    return derive(m_model->fields(), m_field->hasFocus(), m_model->now());
}

void MagicLinkSentView::applyAddressLine() {
    // The address is shown verbatim: as text, never as markup.
    const QString ink = ThemedColor(PulseColor::PulseInk).resolve().name();
    // The two-argument arg() fills both places in one pass, so a %1 inside the address stays as it
    // is. The translated pieces are escaped too, as the label reads everything as rich text.
    m_address->setText(
        tr("Sent to ").toHtmlEscaped() +
        QStringLiteral("<b style=\"color:%1\">%2</b>").arg(ink, m_model->email().toHtmlEscaped()) +
        tr(".").toHtmlEscaped());
}

void MagicLinkSentView::applyDisplay() {
    const Display shown = display();
    // setText() moves the cursor to the end. The countdown brings this method round again and
    // again, so an unchanged text is left alone to keep the user's cursor in place.
    if (m_field->text() != shown.codeText)
        m_field->setText(shown.codeText);
    m_field->setEnabled(shown.fieldEnabled);
    m_signIn->setEnabled(shown.signInEnabled);
    m_signIn->setBusy(shown.signInShowsSpinner);
    // RowButton is known only in this file, so the header holds a QAbstractButton. The cast is
    // valid because the constructor always puts a RowButton there.
    static_cast<RowButton*>(m_resend)->setLook(shown.resendLabel, shown.resendColor,
                                               shown.resendShowsSpinner);
    m_resend->setEnabled(shown.canResend);
    // Without a pill the slot gets nullopt, which takes the place of any earlier failure.
    m_pillSlot->setPill(
        shown.pill ? std::optional<SignInPill::Fields>(
                         {shown.pill->text(), pillFill(*shown.pill), pillTextColor(*shown.pill)})
                   : std::nullopt);
}

void MagicLinkSentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->setTicking(true);
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

void MagicLinkSentView::hideEvent(QHideEvent* event) {
    // Stopping the ticker loses no time: derive() compares the clock with resendAvailableAt and
    // does not count beats, so the first refresh after a new show has the right seconds.
    m_model->setTicking(false);
    QWidget::hideEvent(event);
}
