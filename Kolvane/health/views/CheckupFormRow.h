#pragma once

#include "day/DayCheckupFieldDefs.h"

#include <QWidget>

#include <optional>

class PulseLabel;
class QLineEdit;
class QPlainTextEdit;
class QuickLogChip;

// One field of the checkup form: the label, a "required" mark, and a number
// box, a text box of up to four lines or Yes/No chips. The row keeps no value
// of its own: it shows `value` and reports every edit (`valueEdited`);
// setFields() never reports.
class CheckupFormRow : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        DayCheckupField field;
        QString value;
        std::optional<QString> placeholder; // the number box's prompt; "0" when none
        bool isDisabled = false;
        QWidget* trailing = nullptr; // number rows only; the row takes it over
    };

    explicit CheckupFormRow(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    // Shows a new value or placeholder without writing anything back.
    void setFields(Fields fields);

    QLineEdit* numberBox() const { return m_number; }
    QPlainTextEdit* textBox() const { return m_text; }
    QuickLogChip* noChip() const { return m_no; }
    QuickLogChip* yesChip() const { return m_yes; }
    bool showsCaption() const;

signals:
    // The user changed the field's answer to `text`.
    void valueEdited(const QString& key, const QString& text);

private:
    void apply();
    void write(const QString& text);
    void fitText();

    Fields m_fields;
    PulseLabel* m_label = nullptr;
    PulseLabel* m_caption = nullptr;
    QLineEdit* m_number = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QuickLogChip* m_no = nullptr;
    QuickLogChip* m_yes = nullptr;
    bool m_applying = false;
};
