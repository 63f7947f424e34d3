/*
 * Shows one meal slot as a view over its model. Clicks call the model, its changed signal runs
 * apply(), and apply() sets the widgets from the model again and then brings the deviation sheet
 * in line with showDeviation(). The sheet reports back to the model, not to the card. The food
 * rows are kept between runs and rebuilt when the entries differ from the ones last built.
 */
#include "day/views/CatchUpMealCard.h"

#include "day/views/CatchUpCardButton.h"
#include "day/views/DayPainting.h"
#include "day/views/EntryQuantityCell.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"
#include "ui/SheetOverlay.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What the card does with the sheet's three ways out: both composer choices
// hand the meal's name to the card's "add something".
void addSomethingTo(CatchUpMealCardModel* model, const QString& slotName) {
    // The callback is optional: an empty std::function tests false, and the choice then does
    // nothing.
    if (const auto& add = model->inputs().onAddSomething)
        add(slotName);
}

// Until the deviation sheet is handed in: its three ways out and "Close",
// shown as a sheet of the card's window.
QDialog* standInDeviationSheet(const MealDeviationRequest& request, CatchUpMealCardModel* model,
                               QWidget* presenter) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("MealDeviationChoices"));
    content->setWindowTitle(request.slot.name);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(
        PulseLabel::label(request.slot.name, PulseFont::heavy17(), PulseColor::PulseInk, content));
    // This lambda takes locals by reference, which holds because it is called only before the
    // function returns. The action outlives that, so it is copied into the connection. With the
    // model as context, the connection ends when the model is destroyed, and the raw pointer
    // inside the actions is not used after that.
    const auto add = [&](const QString& title, CatchUpCardButton::Look look,
                         std::function<void()> action) {
        auto* button = new CatchUpCardButton(look, title, content);
        QObject::connect(button, &QAbstractButton::clicked, model, [action] { action(); });
        layout->addWidget(button);
        return button;
    };
    // Copied for the click handlers: the request is a local of the calling method and has gone by
    // the time a button is pressed.
    const QString name = request.slot.name;
    add(CatchUpMealCard::tr("Add something to this meal"), CatchUpCardButton::Look::secondary,
        [model, name] { addSomethingTo(model, name); });
    add(CatchUpMealCard::tr("Ate something else instead"), CatchUpCardButton::Look::secondary,
        [model, name] { addSomethingTo(model, name); });
    if (request.showsSkipWholeMeal)
        add(CatchUpMealCard::tr("Skipped the whole meal"), CatchUpCardButton::Look::skip,
            [model] { model->deviationSkipWholeMeal(); });
    // Tracks the content weakly, so the click looks for the surrounding sheet only while the
    // content still exists.
    QPointer<QWidget> shown(content);
    add(CatchUpMealCard::tr("Close"), CatchUpCardButton::Look::skip, [shown] {
        if (shown)
            SheetOverlay::sheetOf(shown)->close();
    });
    layout->addStretch(1);
    return SheetOverlay::present(content, presenter, QStringLiteral("MealDeviationSheet"),
                                 QSize(380, 300));
}

} // namespace

CatchUpMealCard::CatchUpMealCard(std::unique_ptr<CatchUpMealCardModel> model,
                                 MealDeviationFactory deviationSheet, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release())
    , m_factory(std::move(deviationSheet)) {
    // The unique_ptr gave the model up in the initialiser list; from here the card owns it as a Qt
    // child and deletes it with the rest of its children.
    m_model->setParent(this);
    setObjectName(QStringLiteral("CatchUpMealCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header =
        PulseLabel::label(CatchUpCards::header(m_model->inputs().slot),
                          DayPainting::catchUpEyebrowFont(), PulseColor::PulseInkSoft, this);
    header->setAccessibleName(QString()); // hidden from assistive technology
    layout->addWidget(header);
    m_empty = PulseLabel::label(tr("No planned foods for this meal."), PulseFont::regular14(),
                                PulseColor::PulseInkMute, this);
    layout->addWidget(m_empty);
    // The rows get a host widget of their own so that apply() can hide the whole list at once,
    // through the layout's parentWidget().
    auto* rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    layout->addWidget(rows);
    m_error = PulseLabel::label({}, PulseFont::regular14(), PulseColor::PulseBad, this, true);
    layout->addWidget(m_error);
    m_confirm = new CatchUpCardButton(CatchUpCardButton::Look::primary, tr("Yes it was"), this);
    m_changed = new CatchUpCardButton(CatchUpCardButton::Look::secondary, tr("Changed"), this);
    m_add = new CatchUpCardButton(CatchUpCardButton::Look::primary, tr("Add something"), this);
    m_skip = new CatchUpCardButton(CatchUpCardButton::Look::skip, tr("Skip"), this);
    layout->addWidget(m_confirm);
    layout->addWidget(m_changed);
    layout->addWidget(m_add);
    layout->addWidget(m_skip);
    layout->addStretch(1);

    connect(m_confirm, &QAbstractButton::clicked, m_model, &CatchUpMealCardModel::confirmAsPlanned);
    connect(m_changed, &QAbstractButton::clicked, m_model, &CatchUpMealCardModel::openDeviation);
    connect(m_add, &QAbstractButton::clicked, m_model, &CatchUpMealCardModel::addSomething);
    connect(m_skip, &QAbstractButton::clicked, m_model, &CatchUpMealCardModel::skipMeal);
    connect(m_model, &CatchUpMealCardModel::changed, this, &CatchUpMealCard::apply);
    Appearance::current().followColorScheme(this, [this] { apply(); });
    // Comes last because apply() touches the widgets made above. It also runs deviationChanged(),
    // so a model that already wants the deviation sheet gets it here.
    apply();
}

QString CatchUpMealCard::errorText() const {
    // isHidden() asks whether the label itself was hidden, not whether it is on screen, so the
    // text is also reported while the card's window is not shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

void CatchUpMealCard::rebuildRows() {
    // takeAt() hands over the layout item but not the widget in it, so both are deleted. It
    // returns null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* parent = m_rows->parentWidget();
    for (const CatchUpMealCardModel::Row& row :
         CatchUpMealCardModel::rows(m_model->inputs().entries)) {
        auto* line = new QWidget(parent);
        line->setObjectName(QStringLiteral("CatchUpMealRow"));
        line->setFixedHeight(32);
        auto* rowLayout = new QHBoxLayout(line);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(8);
        auto* name =
            PulseLabel::label(row.name, PulseFont::regular17(), PulseColor::PulseInk, line);
        name->setObjectName(QStringLiteral("CatchUpMealFoodName"));
        rowLayout->addWidget(name, 1);
        rowLayout->addWidget(new EntryQuantityCell(
            {row.amountG, std::nullopt, false, PulseFont::monoBold10(), 0}, line));
        // The energy column depends on the amount. An entry with an amount but no energy gets an
        // empty label that still holds its 34 pixels; an entry without an amount gets no label.
        if (row.amountG) {
            auto* kcal =
                PulseLabel::label(row.kcal ? QString::number(*row.kcal) : QString(),
                                  PulseFont::monoBold10(), PulseColor::PulseInkQuiet, line);
            kcal->setObjectName(QStringLiteral("CatchUpMealKcal"));
            kcal->setMinimumWidth(34);
            kcal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rowLayout->addWidget(kcal);
        }
        m_rows->addWidget(line);
    }
    // Remembered for the comparison in apply(); without this copy the rows would be torn down on
    // each change of busy or error state.
    m_builtEntries = m_model->inputs().entries;
}

void CatchUpMealCard::apply() {
    const bool empty = m_model->inputs().entries.isEmpty();
    if (m_builtEntries != m_model->inputs().entries || m_rows->isEmpty())
        rebuildRows();
    m_empty->setVisible(empty);
    m_rows->parentWidget()->setVisible(!empty);
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    const bool busy = m_model->inFlight();
    m_confirm->setVisible(!empty);
    m_changed->setVisible(!empty);
    m_add->setVisible(empty);
    // One request locks the four buttons together, so a skip can't be pressed while a confirmation
    // is running. Both primary buttons are set busy below, but only one of them is visible at a
    // time.
    for (CatchUpCardButton* button : {m_confirm, m_changed, m_add, m_skip})
        button->setEnabled(!busy);
    m_confirm->setBusy(busy);
    m_add->setBusy(busy);
    deviationChanged();
}

// Makes the dialog match the model's flag and can be called repeatedly: it closes a sheet no
// longer wanted, opens a missing one, and otherwise leaves things alone.
void CatchUpMealCard::deviationChanged() {
    if (!m_model->showDeviation()) {
        if (m_sheet) {
            // The member is cleared before done(), because done() emits finished and that reaches
            // the model at once. If the model's answer leads back here, the null m_sheet makes the
            // nested call return without closing the sheet twice. deleteLater() allows for a sheet
            // whose own button started all this.
            QDialog* sheet = m_sheet;
            m_sheet = nullptr;
            // The card takes its sheet down, whatever the sheet is doing.
            sheet->done(QDialog::Rejected);
            sheet->deleteLater();
        }
        return;
    }
    if (m_sheet)
        return;
    const CatchUpMealCardModel::Inputs& inputs = m_model->inputs();
    MealDeviationRequest request;
    request.slot = inputs.slot;
    request.entries = inputs.entries;
    request.date = inputs.date;
    request.showsSkipWholeMeal = true;
    QDialog* sheet = nullptr;
    if (m_factory) {
        const MealDeviationSheet::Shown shown = m_factory(request, this);
        sheet = shown.panel;
        // A factory may return a panel without a MealDeviationSheet; then only the panel's closing
        // is followed.
        if (shown.sheet) {
            CatchUpMealCardModel* model = m_model;
            connect(shown.sheet, &MealDeviationSheet::saved, model,
                    &CatchUpMealCardModel::deviationSaved);
            connect(shown.sheet, &MealDeviationSheet::addSomethingRequested, model,
                    [model](const QString& name) { addSomethingTo(model, name); });
            connect(shown.sheet, &MealDeviationSheet::ateSomethingElseRequested, model,
                    [model](const QString& name) { addSomethingTo(model, name); });
            connect(shown.sheet, &MealDeviationSheet::skipWholeMealRequested, model,
                    &CatchUpMealCardModel::deviationSkipWholeMeal);
        }
    } else {
        sheet = standInDeviationSheet(request, m_model, this);
    }
    // m_sheet stays null when no dialog was made, so the next apply() tries again if the flag is
    // still set.
    if (!sheet)
        return;
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, m_model, &CatchUpMealCardModel::deviationClosed);
}
