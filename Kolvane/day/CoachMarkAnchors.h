#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// The one-time tips.
enum class CoachMarkStep {
    dailyPlanAfterFirstLog
};

QString toString(CoachMarkStep step);
std::optional<CoachMarkStep> coachMarkStepFromString(const QString& text);
inline size_t qHash(CoachMarkStep step, size_t seed = 0) {
    return ::qHash(int(step), seed);
}

// Points the active tip at `target`: now, and again whenever another tip
// becomes active, until `target` goes. An empty one: the screen shows no tips.
using CoachMarkTipTarget = std::function<void(QObject* target)>;

// Where each tip points: the widget (as a QObject, since this layer knows no
// widgets) that a view published for a step. The host of the tip overlay
// maps the widget into its own coordinates. A widget that goes away
// withdraws itself. GUI thread only.
class CoachMarkAnchors : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Publishes `target` for `step`; the later publication wins.
    void publish(CoachMarkStep step, QObject* target);
    // Withdraws `target` from every step it was published for.
    void withdraw(QObject* target);
    QObject* target(CoachMarkStep step) const;
    bool isEmpty() const;

signals:
    void changed();

private:
    QHash<CoachMarkStep, QPointer<QObject>> m_targets;
};
