#pragma once

#include "day/CoachMarkAnchors.h"

#include <QObject>
#include <QSet>

#include <optional>

class UserDefaults;

// The app's one-time tips: which one shows now, which the user has dismissed
// and whether the user has ever logged a meal. The last two survive restarts
// under "coachMarks.state.v1" in the user defaults. The chat shell builds one
// with its other stores, shows the tip overlay while a tip is active and
// dismisses it here; the up-next meal card publishes where the tip points
// (tipTarget()). GUI thread only.
class CoachMarkStore : public QObject {
    Q_OBJECT

public:
    using Step = CoachMarkStep;

    explicit CoachMarkStore(UserDefaults& defaults, QObject* parent = nullptr);

    const std::optional<Step>& activeStep() const { return m_activeStep; }
    const QSet<Step>& shown() const { return m_shown; }
    bool hasEverLogged() const { return m_hasEverLogged; }

    // The first meal log was seen; saved once.
    void noteFirstLog();
    // Shows the day-plan tip unless it was dismissed or a tip shows already.
    void activateDailyPlanTipIfNeeded();
    // Dismisses the tip on screen for good.
    void dismissActiveStep();

    // Where the tips point, as the views publish it.
    CoachMarkAnchors& anchors() { return m_anchors; }
    // What a view is handed to publish where the tips point, over this store
    // (it does nothing once the store is gone).
    CoachMarkTipTarget tipTarget();

signals:
    void activeStepChanged();
    void hasEverLoggedChanged();

private:
    UserDefaults& m_defaults;
    std::optional<Step> m_activeStep;
    QSet<Step> m_shown;
    bool m_hasEverLogged = false;
    CoachMarkAnchors m_anchors;
};

// Reads and writes the tips' record. GUI thread only.
class CoachMarkStateStore {
public:
    static inline const QString key = QStringLiteral("coachMarks.state.v1");

    struct State {
        QSet<CoachMarkStep> shown;
        bool hasEverLogged = false;
    };

    // Nothing when nothing is stored; a record that does not read is logged
    // and removed.
    static std::optional<State> load(UserDefaults& defaults);
    static void save(UserDefaults& defaults, const State& state);
    // The JSON form: {"shown":[...],"hasEverLogged":...}.
    static QByteArray encode(const State& state);
};
