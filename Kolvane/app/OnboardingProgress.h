#pragma once

#include <QObject>
#include <QString>

// Where the user stands in the onboarding funnel, as the root view routes on
// it. The onboarding screens fill this in; until they exist the app uses
// FinishedOnboarding, so a signed-in user goes straight to the shell.
class OnboardingProgress : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The case name of the step the funnel stands at; "finished" once done.
    virtual QString stepName() const = 0;
    bool isFinished() const { return stepName() == QLatin1String("finished"); }

signals:
    void stepChanged();
};

// Onboarding that is always done.
class FinishedOnboarding final : public OnboardingProgress {
    Q_OBJECT

public:
    using OnboardingProgress::OnboardingProgress;
    QString stepName() const override { return QStringLiteral("finished"); }
};
