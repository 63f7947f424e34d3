#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class DayStateStore;
class QPushButton;

// The checkup form. Stand-in until the checkups' own form replaces it under
// this name with these fields: a page with the slot's name, a close button
// and, in catch-up mode, "Skip today" (which awaits `onSkip`, showing that it
// is busy meanwhile).
class CheckupFormSheet : public QWidget {
    Q_OBJECT

public:
    struct CatchUpConfig {
        std::function<void()> onClose;
        std::function<QCoro::Task<>()> onSkip;
        std::function<void()> onComplete;
    };

    struct Fields {
        DayStateStore* dayState = nullptr;
        QString date;
        std::optional<QString> slotKey;
        std::optional<QString> slotName;
        std::function<void()> onSaved;
        std::optional<CatchUpConfig> catchUp;
    };

    explicit CheckupFormSheet(Fields fields, QWidget* parent = nullptr);
    const Fields& fields() const { return m_fields; }
    QPushButton* skipButton() const { return m_skip; }
    QPushButton* closeButton() const { return m_close; }
    bool busy() const { return m_busy; }

private:
    QCoro::Task<> skip();

    Fields m_fields;
    QPushButton* m_close;
    QPushButton* m_skip = nullptr;
    bool m_busy = false;
};
