#pragma once

#include <QWidget>

class PulseLabel;

// The profile screen's "EMAIL" row: the account's address, shown as it is on
// one line, elided in the middle when too long. Display only.
class EmailRow : public QWidget {
    Q_OBJECT

public:
    explicit EmailRow(QWidget* parent = nullptr);

    void setEmail(const QString& email);
    const QString& email() const { return m_email; }
    // What the row shows at its current width.
    QString shownText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_email;
    PulseLabel* m_address;
};
