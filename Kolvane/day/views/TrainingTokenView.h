#pragma once

#include "health/views/TrainingTypeListSheet.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

// One chosen training type: its name, a minutes field when the type is
// counted in minutes, and a button that takes it out of the choice.
class TrainingTokenView : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString name;
        bool showDuration = false;
        ValueBinding<QString> durationText;
    };

    explicit TrainingTokenView(Fields fields, QWidget* parent = nullptr);

    QLineEdit* durationField() const { return m_duration; }
    QToolButton* removeButton() const { return m_remove; }

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    QLabel* m_name = nullptr;
    QLineEdit* m_duration = nullptr;
    QToolButton* m_remove;
};
