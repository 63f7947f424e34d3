#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

// A short message shown as a sheet inside the window (what a check for
// updates found, what the app is): a title, its text wrapped to the sheet's
// width, and "OK", which asks for the sheet to close.
class MessageSheet : public QWidget {
    Q_OBJECT

public:
    MessageSheet(const QString& title, const QString& text, QWidget* parent = nullptr);

    QAbstractButton* okButton() const { return m_ok; }

signals:
    void closeRequested();

private:
    QAbstractButton* m_ok = nullptr;
};
