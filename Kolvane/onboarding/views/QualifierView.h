#pragma once

#include "onboarding/views/FunnelScrollScreen.h"

#include <QStringList>

class OnboardingPrimaryButton;
class QAbstractButton;

// The qualifier: who the app is for and who it is not for, and the two
// answers, "This is me" and "This isn't for me", pinned at the bottom.
class QualifierView : public FunnelScrollScreen {
    Q_OBJECT

public:
    struct Fields {
        bool preHighlight = false;
        QStringList isMe;
        QStringList isntMe;
    };

    // The lists the funnel shows.
    static const QStringList& defaultIsMe();
    static const QStringList& defaultIsntMe();

    explicit QualifierView(Fields fields, QWidget* parent = nullptr);

    OnboardingPrimaryButton* acceptButton() const { return m_accept; }
    QAbstractButton* rejectButton() const { return m_reject; }

signals:
    void accepted();
    void rejected();

private:
    Fields m_fields;
    OnboardingPrimaryButton* m_accept;
    QAbstractButton* m_reject;
};

// The farewell after "This isn't for me": "Back to start" starts over.
class QualifierGoodbyeView : public QWidget {
    Q_OBJECT

public:
    explicit QualifierGoodbyeView(QWidget* parent = nullptr);

    OnboardingPrimaryButton* backButton() const { return m_back; }

signals:
    void backToStartRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OnboardingPrimaryButton* m_back;
};
