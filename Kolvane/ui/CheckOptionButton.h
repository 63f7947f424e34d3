#pragma once

#include <QAbstractButton>

// One choice of a short list: its label and, when marked, a check mark, on a
// rounded rectangle that is filled and outlined in blue when marked. The
// owner marks it (a click only reports); it takes the keyboard focus and
// shows it with the blue outline.
class CheckOptionButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CheckOptionButton(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;
};
