#pragma once

#include <QObject>
#include <QString>

// Where the user stands in the onboarding funnel, as the window's root routes
// on it: the funnel's coordinator implements it, and the root shows the chat
// shell only to a signed-in user whose funnel is finished.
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
