#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;

// One chosen training type as a token: its name, a minutes field when the
// type takes minutes, and a remove control.
class TrainingTokenView : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString name;
        bool showDuration = false;
        QString durationText;
        // The two-way binding of the minutes text: called on every edit.
        std::function<void(const QString&)> onDurationTextChanged;
        std::function<void()> onRemove;
    };

    explicit TrainingTokenView(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    QLineEdit* durationField() const { return m_duration; }
    QWidget* removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    QWidget* m_label;
    QLineEdit* m_duration;
    QWidget* m_remove;
};
