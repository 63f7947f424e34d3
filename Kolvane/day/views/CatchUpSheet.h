#pragma once

#include <QWidget>

#include <functional>

class DayStateStore;

// Steps through the day's catch-up slots. Stand-in for the catch-up views'
// own sheet, which replaces it: it lists the slots and offers to add food
// through the chat.
class CatchUpSheet : public QWidget {
    Q_OBJECT

public:
    CatchUpSheet(DayStateStore* dayState, QString date,
                 std::function<void(const QString&)> onAddSomething, QWidget* parent = nullptr);
};
