#pragma once

#include <QObject>

// The shared store of in-app tips. Stand-in until onboarding's store lands:
// the day screen only hands it on to the meal card, unchanged.
class CoachMarkStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
};
