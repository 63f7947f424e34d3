#pragma once

#include <QWidget>

class ActivitySpinner;
class QAbstractButton;

// The one-line bar shown after a slot was answered or skipped: a check mark,
// the owner's text on one line, and "UNDO" (a spinner while the owner's undo
// runs). It holds no timer: its owner shows it, removes it and runs the undo.
class SlotUndoToast : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString text;
        bool isUndoing = false;
    };

    static constexpr int toastHeight = 46;

    explicit SlotUndoToast(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    QAbstractButton* undoButton() const { return m_undo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // "UNDO" was pressed while no undo was running.
    void undoRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    Fields m_fields;
    QAbstractButton* m_undo;
    ActivitySpinner* m_spinner;
};
