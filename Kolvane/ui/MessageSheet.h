#pragma once

#include <QString>
#include <QWidget>

// A short message shown as a sheet inside the window (what a check for
// updates found, what the app is): a title, its text wrapped to the sheet's
// width, and "OK", which asks for the sheet to close.
class MessageSheet : public QWidget {
    Q_OBJECT

public:
    MessageSheet(const QString& title, const QString& text, QWidget* parent = nullptr);

signals:
    void closeRequested();
};
