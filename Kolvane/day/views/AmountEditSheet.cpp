/*
 * Builds the sheet that changes the amount of a food entry in grams or removes the entry, and
 * keeps it in step with its model. The field and the buttons call the model; its changed signal
 * runs refresh(), which writes back the text, the enabled states, the error and the busy state,
 * and opens the remove question when the model asks for it. The model holds the amount and its
 * limits, so the widgets here never count for themselves. Closing and the wrong food request leave
 * as signals for the sheet's owner to act on.
 */
#include "day/views/AmountEditSheet.h"

#include "day/views/CardTransition.h"
#include "ui/AccessibleElement.h"
#include "ui/Appearance.h"
#include "ui/ButtonSpinner.h"
#include "ui/MealSection.h"
#include "ui/MessageSheet.h"
#include "ui/ModalPrimaryButtonStyle.h"
#include "ui/ModalScaffold.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"
#include "ui/TemplateImage.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Minus and plus: a symbol in a 44-point outlined circle, faded while it
// cannot step.
class StepButton : public QAbstractButton {
public:
    StepButton(QString symbol, const QString& name, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol)) {
        setAccessibleName(name);
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
    }
    // Kept apart from the enabled state, which paintEvent() does not look at: a button disabled
    // only because a save runs does not fade.
    void setFaded(bool faded) {
        m_faded = faded;
        update();
    }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_faded ? 0.4 : 1.0);
        // Half a unit inside the edge, the line of width 1 fits the widget whole: the circle runs
        // from 0.5 to 43.5 and its stroke from 0 to 44.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(PulsePalette::color(PulseColor::PulseBg));
        painter.setPen(QPen(PulsePalette::color(PulseColor::PulseLine), 1));
        painter.drawEllipse(circle);
        const QColor ink = PulsePalette::color(PulseColor::PulseInk);
        if (TemplateImage::exists(TemplateImage::symbolPath(m_symbol))) {
            TemplateImage::paintSymbol(painter, m_symbol, circle.center(), 16, ink);
            return;
        }
        // No artwork for this symbol: a short bar is the minus sign.
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = circle.center();
        painter.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    }

private:
    QString m_symbol;
    bool m_faded = false;
};

// The amount row: one adjustable element for assistive technology.
class AmountRow : public QWidget, public AccessibleElement {
public:
    AmountRow(AmountEditModel* model, QWidget* parent)
        : QWidget(parent)
        , m_model(model) {
        // Done in the constructor so that the factory is in place before anything asks for this
        // row's accessible interface.
        AccessibleElement::installFactory();
        setObjectName(QStringLiteral("AmountRow"));
        setAccessibleName(AmountEditSheet::tr("Amount"));
    }
    // A spin box is a value that can be stepped, which matches the increase and decrease actions
    // offered below.
    QAccessible::Role accessibleRole() const override { return QAccessible::SpinBox; }
    QString accessibleValue() const override { return m_model->accessibilityValue(); }
    QStringList accessibleActionNames() const override {
        return {QAccessibleActionInterface::increaseAction(),
                QAccessibleActionInterface::decreaseAction()};
    }
    void doAccessibleAction(const QString& action) override {
        // These actions reach the model without passing through the buttons, so the row has to
        // refuse them itself while refresh() keeps it disabled during a save.
        if (!isEnabled())
            return;
        if (action == QAccessibleActionInterface::increaseAction())
            m_model->increment();
        else if (action == QAccessibleActionInterface::decreaseAction())
            m_model->decrement();
    }

private:
    // Borrowed from the sheet, whose members are destroyed before its child widgets; the row must
    // not use it while it is being destroyed.
    AmountEditModel* m_model;
};

QPushButton* textButton(const QString& text, PulseColor color, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = PulseFont::makeSystem(14, PulseFont::semibold);
    button->setFont(font);
    // The second rule is needed because a colour set for the plain state would otherwise hold for
    // a disabled button too, which would then look ready to press.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 4px; color: %1; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(PulsePalette::color(color).name(),
                                   PulsePalette::color(PulseColor::PulseInkQuiet).name()));
    return button;
}

} // namespace

QString AmountEditSheet::statusText(const AmountEditContext& context) {
    const QString state = context.verified ? tr("Eaten") : tr("Planned");
    // Without a meal type the status is the state alone; otherwise the meal's title and a middle
    // dot come before it.
    if (!context.mealType)
        return state;
    return MealSection::mealKindTitle(*context.mealType) + QStringLiteral(" \u00B7 ") + state;
}

AmountEditSheet::AmountEditSheet(std::unique_ptr<AmountEditModel> model, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model)) {
    setObjectName(QStringLiteral("AmountEditSheet"));
    // Room for the name, the amount row and the whole footer, whatever size
    // the presenting dialog starts at.
    setMinimumSize(340, 380);
    connect(m_model.get(), &AmountEditModel::wrongFoodRequested, this,
            &AmountEditSheet::wrongFoodRequested);
    connect(m_model.get(), &AmountEditModel::dismissRequested, this,
            &AmountEditSheet::closeRequested);

    // Content.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 0);
    column->setSpacing(0);
    auto* name = new PulseLabel(m_model->context().foodName, content);
    name->setFont(PulseFont::heavy17());
    // The food name is data, so it is shown as it stands; with automatic detection, a name
    // containing markup could be rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    column->addWidget(name);
    column->addSpacing(4);
    auto* status = new PulseLabel(statusText(m_model->context()), content);
    status->setObjectName(QStringLiteral("AmountStatus"));
    status->setFont(PulseFont::regular14());
    status->setColor(PulseColor::PulseInkSoft);
    status->setTextFormat(Qt::PlainText);
    column->addWidget(status);
    column->addSpacing(14);

    m_row = new AmountRow(m_model.get(), content);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addStretch(1);
    auto* minus = new StepButton(QStringLiteral("minus"), tr("Decrease amount"), m_row);
    // The member keeps a more general pointer than StepButton, a class private to this file. Since
    // refresh() casts it back without a check, only a StepButton may be stored here; the same goes
    // for the plus button.
    m_minus = minus;
    connect(minus, &QAbstractButton::clicked, m_model.get(), &AmountEditModel::decrement);
    row->addWidget(minus);
    auto* amount = new QWidget(m_row);
    auto* amountLine = new QHBoxLayout(amount);
    amountLine->setContentsMargins(0, 0, 0, 0);
    amountLine->setSpacing(4);
    m_field = new QLineEdit(amount);
    m_field->setObjectName(QStringLiteral("AmountField"));
    m_field->setFrame(false);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFont(PulseFont::digitsHeavy30());
    m_field->setMinimumWidth(96);
    // Merely a hint for on-screen keyboards: other characters can still arrive by a hardware
    // keyboard or by pasting, and are dealt with by the model.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The style sheet holds the colour as fixed text, so it does not follow a change of colour
    // scheme by itself. It is therefore set once now and built again on each change.
    const auto inkField = [this] {
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                   .arg(PulsePalette::color(PulseColor::PulseInk).name()));
    };
    inkField();
    Appearance::current().followColorScheme(m_field, inkField);
    m_field->setText(m_model->amountText());
    // The field rewrites what was typed: numerals only, capped at 2000.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The model decides what the text becomes, and the field is compared afterwards so that it
        // is corrected even if no refresh() ran in between. Since setText() does not emit
        // textEdited, the correction does not come back here.
        m_model->setAmountText(text);
        if (m_field->text() != m_model->amountText())
            m_field->setText(m_model->amountText());
    });
    amountLine->addWidget(m_field);
    auto* unit = new PulseLabel(QStringLiteral("g"), amount);
    unit->setFont(PulseFont::regular14());
    unit->setColor(PulseColor::PulseInkMute);
    amountLine->addWidget(unit, 0, Qt::AlignBaseline);
    row->addWidget(amount);
    auto* plus = new StepButton(QStringLiteral("plus"), tr("Increase amount"), m_row);
    m_plus = plus;
    connect(plus, &QAbstractButton::clicked, m_model.get(), &AmountEditModel::increment);
    row->addWidget(plus);
    row->addStretch(1);
    column->addWidget(m_row);
    column->addStretch(1);
    column->addSpacing(14);

    // Footer.
    auto* footer = new QWidget();
    auto* foot = new QVBoxLayout(footer);
    foot->setContentsMargins(14, 0, 14, 14);
    foot->setSpacing(0);
    m_error = new PulseLabel(QString(), footer);
    m_error->setObjectName(QStringLiteral("AmountError"));
    m_error->setFont(PulseFont::regular14());
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    foot->addWidget(m_error);
    m_save = new ModalPrimaryButton(tr("Save"), footer);
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_save->setAccessibleName(tr("Save"));
    // With the model as context object the connection ends when the model does, which is before
    // the button goes.
    connect(m_save, &QAbstractButton::clicked, m_model.get(), [this] { m_model->save(); });
    foot->addWidget(m_save);
    foot->addSpacing(12);
    m_wrongFood = textButton(tr("Wrong food?"), PulseColor::PulseBlue, footer);
    connect(m_wrongFood, &QPushButton::clicked, m_model.get(), &AmountEditModel::wrongFood);
    foot->addWidget(m_wrongFood, 0, Qt::AlignHCenter);
    // Decided once, when the sheet is built. Without the right to remove there is no button, so
    // code that uses m_remove has to test it first, as refresh() does.
    if (m_model->canRemove()) {
        foot->addSpacing(12);
        m_remove = textButton(tr("Remove entry"), PulseColor::PulseBad, footer);
        connect(m_remove, &QPushButton::clicked, m_model.get(), &AmountEditModel::askRemove);
        foot->addWidget(m_remove, 0, Qt::AlignHCenter);
    }

    ModalScaffold::Config config;
    config.title = tr("Edit amount");
    config.titleDisplayMode = TitleDisplayMode::inlineTitle;
    config.leading = ModalBarSlot::none();
    // Closes at once, also while a save runs; the save still finishes.
    config.trailing = ModalBarSlot::close([this] { emit closeRequested(); });
    config.detents = {PresentationDetent::medium};
    config.dragIndicator = Visibility::hidden;
    config.wrapsNavigationStack = true;
    auto* scaffold = new ModalScaffold(config, content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(m_model.get(), &AmountEditModel::changed, this, &AmountEditSheet::refresh);
    // Brings the controls to the model's current state, as changed has not necessarily been
    // emitted since the connection was made.
    refresh();
}

AmountEditSheet::~AmountEditSheet() {
    // A remove question still open must not outlive the sheet whose model its answer goes to. If
    // none is open the pointer is null, and deleting null does nothing.
    delete m_confirmSheet.data();
}

QString AmountEditSheet::errorText() const {
    return m_model->errorText().value_or(QString());
}

void AmountEditSheet::rollDigits(bool up) {
    // Ends a roll that is still running, so two never write the margins at once. One cut short
    // leaves its last offset behind, hence the reset of the margins, which also covers the early
    // return below.
    delete m_roll;
    m_field->setTextMargins(0, 0, 0, 0);
    // Without a visible field or with reduced motion the number is simply in place, as its text
    // was set before this call.
    if (!m_field->isVisible() || Appearance::current().reduceMotion())
        return;
    // The new number rolls into place: from below when it counts up, from
    // above when it counts down, on a quick, barely bouncing spring.
    constexpr int travel = 18;
    auto* roll = new QVariantAnimation(this);
    roll->setStartValue(travel);
    roll->setEndValue(0);
    roll->setDuration(150);
    QEasingCurve spring(QEasingCurve::OutBack);
    spring.setOvershoot(0.5);
    roll->setEasingCurve(spring);
    // The field and the animation are both children of the sheet, so the field may be destroyed
    // first; the guarded pointer turns to null then.
    const QPointer<QLineEdit> field(m_field);
    connect(roll, &QVariantAnimation::valueChanged, this, [field, up](const QVariant& value) {
        if (!field)
            return;
        const int offset = value.toInt();
        // A top margin pushes the number down, and as it shrinks from 18 to 0 the number rises
        // into place. A bottom margin does the reverse, so a number counting down sinks into
        // place.
        if (up)
            field->setTextMargins(0, offset, 0, 0);
        else
            field->setTextMargins(0, 0, 0, offset);
    });
    m_roll = roll;
    // The animation deletes itself when it ends, so it needs no clean-up after a full run.
    roll->start(QAbstractAnimation::DeleteWhenStopped);
}

void AmountEditSheet::refresh() {
    const bool busy = m_model->busy();
    if (m_field->text() != m_model->amountText()) {
        // Read before the field is overwritten, as this is the only record of the number shown so
        // far. Going from "150" to 151 gives 150 here and rolls up; an empty field reads as 0.
        const qint64 before = m_field->text().toLongLong();
        m_field->setText(m_model->amountText());
        // Only a new number rolls; a refused keystroke just disappears.
        if (m_model->amount() != before)
            rollDigits(m_model->amount() > before);
    }
    // A disabled parent disables its children too, so during a save the text field and both step
    // buttons are blocked, whatever the calls below set for the buttons.
    m_row->setEnabled(!busy);
    m_minus->setEnabled(m_model->canDecrement());
    // Fading depends on the amount alone: minus fades at 1 but not at 2, and plus fades once the
    // maximum is reached. A save in progress therefore does not make the buttons flicker.
    static_cast<StepButton*>(m_minus)->setFaded(m_model->amount() < 2);
    m_plus->setEnabled(m_model->canIncrement());
    static_cast<StepButton*>(m_plus)->setFaded(m_model->amount() >= AmountEditModel::maximumGrams);
    m_save->setButtonStyle({m_model->canSave()});
    m_save->setEnabled(m_model->canSave());
    ButtonSpinner::setBusy(m_save, busy, tr("Save"));
    m_save->setAccessibleDescription(busy ? tr("Saving") : QString());
    CardTransition::fadeVisible(m_error, m_model->errorText().has_value(), 200);
    m_error->setText(errorText());
    // The notice that goneNotice() reports is set in the soft ink, apart from real errors in the
    // bad colour.
    m_error->setColor(m_model->goneNotice() ? PulseColor::PulseInkSoft : PulseColor::PulseBad);
    m_wrongFood->setEnabled(!busy);
    if (m_remove)
        m_remove->setEnabled(!busy);

    // This runs on every change while the model still wants the question, so m_confirm marks the
    // one already open and keeps a second from appearing on top of it.
    if (m_model->showRemoveConfirm() && !m_confirm) {
        auto* confirm = new MessageSheet(tr("Remove this entry?"), QString(),
                                         {{tr("Remove"), MessageSheet::Role::destructive},
                                          {tr("Cancel"), MessageSheet::Role::cancel}});
        confirm->setObjectName(QStringLiteral("RemoveConfirmation"));
        confirm->buttons().first()->setObjectName(QStringLiteral("ConfirmRemove"));
        m_confirm = confirm;
        connect(confirm, &MessageSheet::finished, this, [this](int answer) {
            // Both pointers are cleared before the model hears the answer, because that may run
            // refresh() again, and a pointer left over would keep a later question from opening.
            m_confirm.clear();
            m_confirmSheet.clear();
            // The answer is the position in the button list above, so 0 is Remove. Any other value
            // counts as a cancel; changing the order of the buttons would mean changing this test
            // and the object name given to the first one.
            if (answer == 0)
                m_model->remove();
            else
                m_model->cancelRemove();
        });
        m_confirmSheet =
            MessageSheet::present(confirm, this, QStringLiteral("RemoveConfirmationSheet"));
    }
}
