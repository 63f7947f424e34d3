/*
 * Edits the request body of the flow in place: dish name, plate weight, four values per 100 g and
 * a variable list of ingredients. User edits go to the model at once, and payloadChanged brings
 * refresh(), which copies the payload back into the widgets. The number fields are matched to the
 * payload by their position in m_numbers, the ingredient rows by their index in the list. Rows are
 * rebuilt only when their number changes, so editing a row's text leaves its widgets and the focus
 * alone.
 */
#include "food/views/EstimateIngredientsForm.h"

#include "food/EstimateFlowModel.h"
#include "food/views/EstimateNumberField.h"
#include "food/views/EstimateViewPieces.h"
#include "food/views/FoodViewPieces.h"
#include "ui/PulseFont.h"
#include "ui/PulseLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One number field per 100 g. The member pointer names the payload value it edits, so a single
// loop can build and connect all the fields.
struct NumberRow {
    const char* label;
    const char* suffix;
    PulseColor accent;
    double EstimateRequestBody::*member;
};

// The order is the order on screen and also the one refresh() relies on after the weight: protein,
// fat, carbs, kcal. Labels are only marked for translation here; tr() looks them up when the form
// is built.
const NumberRow kPer100g[] = {
    {QT_TRANSLATE_NOOP("EstimateIngredientsForm", "Protein"), "g", PulseColor::PulseBlue,
     &EstimateRequestBody::proteinPer100g},
    {QT_TRANSLATE_NOOP("EstimateIngredientsForm", "Fat"), "g", PulseColor::PulseFat,
     &EstimateRequestBody::fatPer100g},
    {QT_TRANSLATE_NOOP("EstimateIngredientsForm", "Carbs"), "g", PulseColor::PulseCarb,
     &EstimateRequestBody::carbsPer100g},
    {QT_TRANSLATE_NOOP("EstimateIngredientsForm", "Calories"), "kcal", PulseColor::PulseInk,
     &EstimateRequestBody::kcalPer100g},
};

// Hands back the box and, through the reference, the layout inside it, where the caller adds its
// content.
QWidget* boxed(QWidget* parent, QVBoxLayout*& inner) {
    auto* box = new EstimateBox({}, parent);
    inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 4, 12, 4);
    inner->setSpacing(0);
    return box;
}

} // namespace

EstimateIngredientsForm::EstimateIngredientsForm(EstimateFlowModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("EstimateIngredientsForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // What did you eat?
    auto* nameGroup = new QVBoxLayout;
    nameGroup->setSpacing(8);
    nameGroup->addWidget(EstimateViewPieces::eyebrow(tr("What did you eat?"), this));
    QVBoxLayout* nameInner = nullptr;
    QWidget* nameBox = boxed(this, nameInner);
    nameInner->setContentsMargins(12, 12, 12, 12);
    m_name = new QLineEdit(nameBox);
    m_name->setPlaceholderText(tr("Dish or food name"));
    m_name->setAccessibleName(tr("Dish or food name"));
    m_name->setFont(PulseFont::regular17());
    FoodViewPieces::themeField(m_name);
    nameInner->addWidget(m_name);
    nameGroup->addWidget(nameBox);
    column->addLayout(nameGroup);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The first letter of a sentence is capitalised as it is typed.
        QString name = text;
        // Only a text of exactly one character is changed: "s" is stored as "S", while "Sa" or a
        // pasted "salad" is stored as it is. The field itself shows the capital when refresh()
        // next runs.
        if (name.size() == 1)
            name = name.toUpper();
        m_model->editPayload([&](EstimateRequestBody& body) { body.name = name; });
    });

    // Full plate weight.
    QVBoxLayout* weightInner = nullptr;
    QWidget* weightBox = boxed(this, weightInner);
    auto* weight = new EstimateNumberField(
        {tr("Full plate weight"), 0, QStringLiteral("g"), PulseColor::PulseInk}, weightBox);
    weightInner->addWidget(weight);
    // The weight must be appended first, since refresh() reads it at index 0.
    m_numbers.append(weight);
    connect(weight, &EstimateNumberField::valueEdited, this, [this](double value) {
        m_model->editPayload([&](EstimateRequestBody& body) { body.fullQuantityG = value; });
    });
    column->addWidget(weightBox);

    // Per 100 g.
    auto* per100 = new QVBoxLayout;
    per100->setSpacing(8);
    per100->addWidget(EstimateViewPieces::eyebrow(tr("PER 100g"), this));
    QVBoxLayout* per100Inner = nullptr;
    QWidget* per100Box = boxed(this, per100Inner);
    bool first = true;
    for (const NumberRow& row : kPer100g) {
        // Dividers go between rows, so the first row has none above it.
        if (!first)
            per100Inner->addWidget(EstimateViewPieces::divider(per100Box));
        first = false;
        auto* field = new EstimateNumberField(
            {tr(row.label), 0, QString::fromLatin1(row.suffix), row.accent}, per100Box);
        per100Inner->addWidget(field);
        m_numbers.append(field);
        // A copy for the lambda, so that each field's handler carries the payload value it writes.
        const auto member = row.member;
        connect(field, &EstimateNumberField::valueEdited, this, [this, member](double value) {
            m_model->editPayload([&](EstimateRequestBody& body) { body.*member = value; });
        });
    }
    per100->addWidget(per100Box);
    per100->addWidget(
        PulseLabel::label(tr("Rough numbers are fine. You can fix anything on the next screen."),
                          PulseFont::medium10(), PulseColor::PulseInkMute, this, true));
    column->addLayout(per100);

    // Ingredients.
    auto* ingredients = new QVBoxLayout;
    ingredients->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(EstimateViewPieces::eyebrow(tr("INGREDIENTS (OPTIONAL)"), this));
    header->addStretch(1);
    auto* add = new FoodSymbolButton(
        EstimateViewPieces::symbolLook(FoodViewPieces::symbolPath(QStringLiteral("plus.circle")),
                                       18, PulseColor::PulseBlue),
        this);
    add->setObjectName(QStringLiteral("addIngredient"));
    add->setAccessibleName(tr("Add ingredient"));
    // Only the model is told; the row's widgets are made in refresh().
    connect(add, &QAbstractButton::clicked, this, [this] { m_model->addIngredient(); });
    header->addWidget(add);
    ingredients->addLayout(header);
    // Sets m_rowsLayout through the reference, so it has to come before the refresh() at the end
    // of the constructor.
    m_rowsBox = boxed(this, m_rowsLayout);
    m_rowsBox->setObjectName(QStringLiteral("ingredientRows"));
    ingredients->addWidget(m_rowsBox);
    column->addLayout(ingredients);

    // Room to spare goes below the form.
    column->addStretch(1);

    connect(m_model, &EstimateFlowModel::payloadChanged, this, &EstimateIngredientsForm::refresh);
    refresh();
}

// Texts are compared first because setText() would move the cursor to the end while the user edits
// in the middle.
void EstimateIngredientsForm::refresh() {
    const EstimateRequestBody& body = m_model->payload();
    if (m_name->text() != body.name)
        m_name->setText(body.name);
    // Must match the order in which the constructor filled m_numbers. Carbs, for example, is the
    // third entry of kPer100g and so field 3 after the weight, which is values[3] here. A new
    // number field needs an entry here and a higher loop limit.
    const double values[] = {body.fullQuantityG, body.proteinPer100g, body.fatPer100g,
                             body.carbsPer100g, body.kcalPer100g};
    for (int i = 0; i < 5; ++i)
        m_numbers.at(i)->setValue(values[i]);
    // A body without an ingredient list is treated like one with an empty list.
    const QList<EstimateIngredient> rows = body.ingredients.value_or(QList<EstimateIngredient>());
    // After this both row lists are as long as the payload's, so the indexing below stays in
    // range. Removing the middle one of three ingredients gives 2 against 3: two empty rows are
    // built, and the loop fills them with the former first and third.
    if (rows.size() != m_rowNames.size())
        rebuildRows(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (m_rowNames.at(i)->text() != rows.at(i).name)
            m_rowNames.at(i)->setText(rows.at(i).name);
        const QString amount = rows.at(i).amountDescription.value_or(QString());
        if (m_rowAmounts.at(i)->text() != amount)
            m_rowAmounts.at(i)->setText(amount);
    }
    // With no ingredients the box would remain as an empty frame.
    m_rowsBox->setVisible(!rows.isEmpty());
}

// Builds empty rows; refresh() puts the texts in right afterwards.
void EstimateIngredientsForm::rebuildRows(qsizetype count) {
    // takeAt() gives up the layout item but not its widget, so both are deleted, dividers
    // included. The widgets die at once, which is why this must not run inside a signal of one of
    // them.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The fields these lists point to have just been deleted with their rows.
    m_rowNames.clear();
    m_rowAmounts.clear();
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            m_rowsLayout->addWidget(EstimateViewPieces::divider(m_rowsBox));
        auto* row = new QWidget(m_rowsBox);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto* name = new QLineEdit(row);
        name->setPlaceholderText(tr("Ingredient"));
        name->setAccessibleName(tr("Ingredient"));
        name->setFont(PulseFont::regular14());
        FoodViewPieces::themeField(name);
        auto* amount = new QLineEdit(row);
        amount->setPlaceholderText(tr("Amount"));
        amount->setAccessibleName(tr("Amount"));
        amount->setFont(PulseFont::makeSystem(12, QFont::Normal));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setMaximumWidth(90);
        FoodViewPieces::themeField(amount);
        auto* remove = new FoodSymbolButton(
            EstimateViewPieces::symbolLook(
                FoodViewPieces::symbolPath(QStringLiteral("minus.circle.fill")), 15,
                PulseColor::PulseInkMute),
            row);
        remove->setAccessibleName(tr("Remove ingredient"));
        line->addWidget(name, 1);
        line->addWidget(amount);
        line->addWidget(remove);
        // The index is fixed when the row is built. It stays right because a change in the number
        // of ingredients rebuilds all rows.
        connect(name, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { m_model->setIngredientName(i, text); });
        connect(amount, &QLineEdit::textEdited, this,
                [this, i](const QString& text) { m_model->setIngredientAmount(i, text); });
        // Removal rebuilds the rows: leave the button's own handler first.
        connect(remove, &QAbstractButton::clicked, this, [this, i] {
            // With the form as context the queued call is dropped if the form is destroyed before
            // it runs.
            QMetaObject::invokeMethod(
                this, [this, i] { m_model->removeIngredient(i); }, Qt::QueuedConnection);
        });
        m_rowsLayout->addWidget(row);
        m_rowNames.append(name);
        m_rowAmounts.append(amount);
    }
}
