#pragma once

#include <QWidget>

class APIClient;
class AppStore;
class DayStateStore;
class DayTypeChipRow;
class PulseLabel;

// The day header above the day screen: the viewed day and its energy, with
// the day type chip row. Stand-in for the chat chrome's own header (gauge,
// quick entries, drawer toggle), which replaces it; the chip row is the
// real one.
class ChatHeader : public QWidget {
    Q_OBJECT

public:
    ChatHeader(AppStore* app, DayStateStore* dayState, APIClient* api, QWidget* parent = nullptr);
    DayTypeChipRow* chipRow() const { return m_chips; }

private:
    void refresh();

    AppStore* m_app;
    DayStateStore* m_dayState;
    PulseLabel* m_title;
    PulseLabel* m_detail;
    DayTypeChipRow* m_chips;
};
