#pragma once

#include "chat/tools/CheckupCardData.h"
#include "chat/tools/views/ToolCardFrame.h"

#include <QList>

class QVBoxLayout;

// A "logCheckup" call as a read-only card headed "Checkup": one line per
// logged field with its label and value, formatted by the field's type. A
// check-in without a usable definition is left off; with no line left the
// card draws nothing at all.
class CheckupCard : public ToolCardFrame {
    Q_OBJECT

public:
    struct Fields {
        CheckupCardData payload;
    };

    struct Row {
        QString fieldKey;
        QString label;
        std::optional<QString> formatted; // none: nothing was logged
        CheckupFieldType type = CheckupFieldType::text;
        friend bool operator==(const Row&, const Row&) = default;
    };

    static QList<Row> makeRows(const CheckupCardData& payload);
    static std::optional<QString> formatValue(const QString& value, const CheckupFieldDef& def);

    explicit CheckupCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    bool drawsNothing() const { return m_rowsShown == 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    QWidget* m_rowsHost;
    QVBoxLayout* m_rows;
    int m_rowsShown = 0;
};
