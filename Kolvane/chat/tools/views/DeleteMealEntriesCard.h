#pragma once

#include "chat/tools/DeleteMealEntriesOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QList>

class PulseLabel;
class QVBoxLayout;

// A "deleteMealEntries" call as a receipt: one struck-through row per
// removed entry with its amount and meal, or a hint when the tool named no
// entries. Nothing can be undone from it. Its children stay reachable one by
// one under the heading's label.
class DeleteMealEntriesCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        DeleteMealEntriesOutput payload;
    };

    struct Row {
        QString id;
        QString name;   // "—" for an entry without a name
        QString amount; // "150 g · Lunch"
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Display {
        QString heading;
        std::optional<QString> hint; // instead of rows
        QList<Row> rows;
    };

    static Display derive(const Fields& fields);
    // "150 g · Lunch": one decimal unless the grams are whole; the meal's
    // first letter in capitals, the rest unchanged.
    static QString amountText(const DeleteMealEntriesOutput::Entry& entry);

    explicit DeleteMealEntriesCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_heading;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
};
