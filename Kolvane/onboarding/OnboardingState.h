#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

class Clock;
class UserDefaults;

// The funnel's steps, in the order that decides the direction of a move.
enum class OnboardingStep {
    welcome,
    demo,
    weLivedThis,
    qualifier,
    qualifierRejected,
    signIn,
    notificationsRationale,
    finished
};

// The steps as stored: the same cases.
using StepKey = OnboardingStep;

QString toString(OnboardingStep step);
// The stored names, the two older names of the story step included.
std::optional<OnboardingStep> onboardingStepFromString(const QString& text);

// The answer given at the qualifier.
enum class QualifierResult {
    passed,
    rejected,
    skipped
};

QString toString(QualifierResult result);
std::optional<QualifierResult> qualifierResultFromString(const QString& text);

// Thrown when a stored record cannot be read; what() says why.
class OnboardingStateDecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The funnel's progress as it survives a restart.
struct OnboardingState {
    // The step last moved to; the step to resume at (not a high-water mark).
    StepKey furthestStep = StepKey::welcome;
    bool weLivedThisSeen = false;
    std::optional<QualifierResult> qualifierResult;
    // When this record was started: the first start or the last reset.
    QDateTime seenAt;
    bool completed = false;

    friend bool operator==(const OnboardingState&, const OnboardingState&) = default;

    // A new record at `now`.
    static OnboardingState fresh(const QDateTime& now);

    // The JSON form: "seenAt" is seconds since 2001-01-01T00:00:00Z.
    QByteArray toJson() const;
    // Reads the JSON form leniently (older names and keys, absent optional
    // keys); `now` stands in for an absent "seenAt". Throws
    // OnboardingStateDecodingError.
    static OnboardingState fromJson(const QByteArray& json, const QDateTime& now);

    // Seconds between the Unix epoch and 2001-01-01T00:00:00Z.
    static constexpr qint64 referenceDateOffset = 978307200;
};

// Loads, saves and clears the record under "onboarding.state.v1" in the user
// defaults. Keeps nothing of its own. GUI thread only.
class OnboardingStateStore {
public:
    static inline const QString key = QStringLiteral("onboarding.state.v1");

    OnboardingStateStore(UserDefaults& defaults, const Clock& clock);

    // Nothing when nothing is stored; a record that does not read is logged
    // and removed, and gives nothing as well.
    std::optional<OnboardingState> load() const;
    void save(const OnboardingState& state) const;
    void clear() const;

private:
    UserDefaults& m_defaults;
    const Clock& m_clock;
};
