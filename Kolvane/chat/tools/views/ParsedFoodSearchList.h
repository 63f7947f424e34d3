#pragma once

#include "chat/tools/ParsedFoodSearchListModel.h"

#include <QList>
#include <QWidget>

class CardButton;
class QLineEdit;
class ToolCardText;

// The terms of an AI food search, one row each (the food kept, its grams,
// the other candidates on request), and the button that adds them all to one
// meal. Its owner is the manual-add sheet, which shows it in place of its
// search results. The rows are made once from the terms and kept.
class ParsedFoodSearchList : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QList<ParseFoodSearchOutput::Term> terms;
        QString mealType;
        QString date;
        std::function<void()> onCommitted;
        APIClient* api = nullptr;
    };

    struct RowDisplay {
        QString term;     // in capitals
        QString foodName; // or "No match found"
        QString amount;
        std::optional<QString> toggle; // "2 alternatives" / "Hide alternatives"
        bool expanded = false;
        QStringList alternatives; // "name", brands apart
        QString amountAccessibleLabel;
    };

    static RowDisplay deriveRow(const ParsedFoodSearchListModel& model, qsizetype index);

    explicit ParsedFoodSearchList(Fields fields, QWidget* parent = nullptr);
    // Over a model that someone else owns (the manual-add sheet's).
    explicit ParsedFoodSearchList(ParsedFoodSearchListModel* model, QWidget* parent = nullptr);

    ParsedFoodSearchListModel* model() const { return m_model; }
    CardButton* addButton() const { return m_add; }
    QLineEdit* amountField(qsizetype index) const;
    ToolCardText* errorLabel() const { return m_error; }
    // The row widget of a term: its toggle is "toggle", alternatives "alternative".
    QWidget* row(qsizetype index) const { return m_rows.value(index); }

private:
    void build();
    void apply();

    ParsedFoodSearchListModel* m_model;
    QList<QWidget*> m_rows;
    ToolCardText* m_error;
    CardButton* m_add;
};
