#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps the window a sheet sits in open while the sheet is busy: the close
// button of the window and Escape do nothing while `busy` holds. Installed on
// the sheet's window when the sheet is shown (the sheet may sit in a dialog
// its presenter made), so the presenter needs to know nothing of it.
class BusyDismissGuard : public QObject {
    Q_OBJECT

public:
    BusyDismissGuard(QWidget* sheet, std::function<bool()> busy);
    ~BusyDismissGuard() override;

    // Watches the sheet's current window; called again when it may have
    // moved into another one.
    void attach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_window;
    std::function<bool()> m_busy;
};
