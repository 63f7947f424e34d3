#pragma once

#include "ui/InlineRow.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The four numbers a meal section's title row shows.
struct MealSubtotal {
    int p = 0;
    int f = 0;
    int c = 0;
    int kcal = 0;

    friend bool operator==(const MealSubtotal&, const MealSubtotal&) = default;
};

// A titled block of a day's meal list: a hairline, a title row with the meal's
// subtotal at its trailing end, then the caller's rows.
class MealSection : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString titleKey; // looked up in the app's strings when shown
        MealSubtotal subtotal;
    };

    struct Display {
        QString title; // the title key, translated
        InlineRow titleRow;
    };

    // The title key of a meal kind: the five known kinds by exact match, any
    // other kind capitalised word by word ("LUNCH" gives "Lunch").
    static QString mealKindTitle(const QString& kind);

    static Display derive(const Fields& fields);

    // Takes `rows` (may be null) over.
    MealSection(Fields fields, QWidget* rows, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QWidget* rows() const { return m_rows; }
    // Replaces the rows (the old ones are deleted); takes `rows` over.
    void setRows(QWidget* rows);

private:
    Fields m_fields;
    QWidget* m_titleRow;
    QPointer<QWidget> m_rows;
    QVBoxLayout* m_layout;
};
