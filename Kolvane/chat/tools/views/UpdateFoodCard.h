#pragma once

#include "chat/tools/UpdateFoodOutput.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QList>

class PulseLabel;
class QVBoxLayout;
class ToolCardText;

// An "updateFood" call: whether the food was renamed or only changed, its
// name now, and one label-and-value row per changed field.
class UpdateFoodCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        UpdateFoodOutput payload;
    };

    struct Row {
        QString id;
        QString label; // translated
        QString value; // shown as is
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Display {
        QString header;
        QString foodName;
        QList<Row> rows;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);
    static Row rowOf(const UpdateFoodOutput::Change& change);

    explicit UpdateFoodCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_header;
    ToolCardText* m_name;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
};
