#include "day/views/CatchUpMealCard.h"

#include "day/views/CatchUpCardButton.h"
#include "day/views/DayPainting.h"
#include "day/views/EntryQuantityCell.h"
#include "day/views/MealDeviationSheet.h"
#include "ui/Appearance.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont headerFont() {
    QFont font = PulseFont::monoBold10();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

// Until the deviation sheet is handed in: its three ways out, nothing else.
MealDeviationDialog* standInDeviationSheet(const MealDeviationRequest& request, QWidget* parent) {
    auto* dialog = new MealDeviationDialog(parent);
    dialog->setObjectName(QStringLiteral("MealDeviationSheet"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(
        PulseLabel::label(request.slot.name, PulseFont::heavy17(), PulseColor::PulseInk, dialog));
    const auto add = [&](const QString& title, std::function<void()> action) {
        auto* button = new QPushButton(title, dialog);
        QObject::connect(button, &QPushButton::clicked, dialog, [action] { action(); });
        layout->addWidget(button);
    };
    const QString name = request.slot.name;
    add(QDialog::tr("Add something to this meal"),
        [dialog, name] { emit dialog->addSomethingRequested(name); });
    add(QDialog::tr("Ate something else instead"),
        [dialog, name] { emit dialog->ateSomethingElseRequested(name); });
    if (request.offersSkipWholeMeal)
        add(QDialog::tr("Skipped the whole meal"),
            [dialog] { emit dialog->skipWholeMealRequested(); });
    add(QDialog::tr("Close"), [dialog] { dialog->reject(); });
    return dialog;
}

} // namespace

CatchUpMealCard::CatchUpMealCard(std::unique_ptr<CatchUpMealCardModel> model,
                                 MealDeviationFactory deviationSheet, QWidget* parent)
    : QWidget(parent)
    , m_model(model.release())
    , m_factory(std::move(deviationSheet)) {
    m_model->setParent(this);
    setObjectName(QStringLiteral("CatchUpMealCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header = PulseLabel::label(CatchUpCards::header(m_model->inputs().slot), headerFont(),
                                     PulseColor::PulseInkSoft, this);
    header->setAccessibleName(QString()); // hidden from assistive technology
    layout->addWidget(header);
    m_empty = PulseLabel::label(tr("No planned foods for this meal."), PulseFont::regular14(),
                                PulseColor::PulseInkMute, this);
    layout->addWidget(m_empty);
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
    apply();
}

QString CatchUpMealCard::errorText() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

void CatchUpMealCard::rebuildRows() {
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
    for (CatchUpCardButton* button : {m_confirm, m_changed, m_add, m_skip})
        button->setEnabled(!busy);
    m_confirm->setBusy(busy);
    m_add->setBusy(busy);
    deviationChanged();
}

void CatchUpMealCard::deviationChanged() {
    if (!m_model->showDeviation()) {
        if (m_sheet) {
            QDialog* sheet = m_sheet;
            m_sheet = nullptr;
            sheet->close();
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
    request.offersSkipWholeMeal = true;
    MealDeviationDialog* sheet =
        m_factory ? m_factory(request, this) : standInDeviationSheet(request, this);
    if (!sheet)
        return;
    // Both ways to the chat add something to the meal.
    const auto addSomething = [model = m_model](const QString& slotName) {
        if (const auto add = model->inputs().onAddSomething)
            add(slotName);
    };
    connect(sheet, &MealDeviationDialog::saved, m_model, &CatchUpMealCardModel::deviationSaved);
    connect(sheet, &MealDeviationDialog::addSomethingRequested, m_model, addSomething);
    connect(sheet, &MealDeviationDialog::ateSomethingElseRequested, m_model, addSomething);
    connect(sheet, &MealDeviationDialog::skipWholeMealRequested, m_model,
            &CatchUpMealCardModel::deviationSkipWholeMeal);
    m_sheet = sheet;
    connect(sheet, &QDialog::finished, m_model, &CatchUpMealCardModel::deviationClosed);
    sheet->open();
}
