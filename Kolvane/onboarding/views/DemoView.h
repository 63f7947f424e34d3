#pragma once

#include "chat/views/StandaloneChatView.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DemoModel;
class QAbstractButton;
class QStackedLayout;

// The guest demo: a bar with "Demo · save your plan to keep going" and Skip
// over the chat of the demo's own stores; while the guest session starts, a
// spinner; when it could not start, the reason and Continue.
class DemoView : public QWidget {
    Q_OBJECT

public:
    explicit DemoView(std::unique_ptr<DemoModel> model, QWidget* parent = nullptr);
    ~DemoView() override;

    DemoModel& model() const { return *m_model; }
    QAbstractButton* skipButton() const { return m_skip; }
    // The chat, once the guest session is ready.
    StandaloneChatView* chat() const { return m_chat; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    std::unique_ptr<DemoModel> m_model;
    QAbstractButton* m_banner;
    QAbstractButton* m_skip;
    QAbstractButton* m_errorContinue;
    QStackedLayout* m_content;
    QWidget* m_starting;
    QWidget* m_failed;
    class PulseLabel* m_failedText;
    QPointer<StandaloneChatView> m_chat;
};
