#pragma once

#include <QWidget>

#include <functional>

// The inline add-food row of a meal. Food search and manual adding are not
// part of the app yet: until they are, the row keeps its fields and shows
// nothing.
class InlineAddFoodRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString date;     // day key
        QString mealType; // the meal the food goes to
        std::function<void()> onCommitted;
    };

    explicit InlineAddFoodRow(Fields fields, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fields(std::move(fields)) {
        setObjectName(QStringLiteral("InlineAddFoodRow"));
        setFixedHeight(0);
    }
    const Fields& fields() const { return m_fields; }

private:
    Fields m_fields;
};
