#pragma once

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractButton;

// The checkup form. Checkups are not part of the app yet: until they are,
// this page keeps the form's fields and shows the slot's name with a close
// button and, in catch-up mode, "Skip today", which awaits the flow's skip.
class CheckupFormSheet : public QWidget {
    Q_OBJECT

public:
    struct CatchUpConfig {
        std::function<void()> onClose;
        std::function<QCoro::Task<>()> onSkip;
        std::function<void()> onComplete;
    };

    struct Fields {
        QString date; // day key
        std::optional<QString> slotKey;
        std::optional<QString> slotName;
        std::function<void()> onSaved;
        std::optional<CatchUpConfig> catchUp;
    };

    explicit CheckupFormSheet(Fields fields, QWidget* parent = nullptr);
    ~CheckupFormSheet() override;

    const Fields& fields() const { return m_fields; }
    bool busy() const { return *m_busy; }
    QAbstractButton* closeButton() const { return m_close; }
    QAbstractButton* skipButton() const { return m_skip; } // catch-up mode only

private:
    void closeForm();
    void skip();
    void apply();

    Fields m_fields;
    // Shared with a running skip, which may outlive the page.
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
    QAbstractButton* m_close;
    QAbstractButton* m_skip = nullptr;
};
