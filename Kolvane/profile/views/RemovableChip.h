#pragma once

#include <QWidget>

class QAbstractButton;

// One preferred food: its name and a small remove button on a capsule. Only
// the button removes; the chip itself has no action.
class RemovableChip : public QWidget {
    Q_OBJECT

public:
    explicit RemovableChip(const QString& label, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    QAbstractButton* removeButton() const { return m_remove; }
    QSize sizeHint() const override;

signals:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_label;
    QAbstractButton* m_remove;
};
