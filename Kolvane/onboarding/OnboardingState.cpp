/*
 * Turns the funnel's progress into JSON and back, and keeps that JSON under one key in the user
 * defaults. Saving goes from the state through toJson() to the defaults. Loading goes the other
 * way through fromJson(), which throws on anything it cannot read; load() catches that, logs it
 * and removes the record, so its callers see either a complete state or nothing. The step and
 * answer names are part of the stored format, so renaming one makes existing records unreadable
 * unless the old name is still accepted.
 */
#include "onboarding/OnboardingState.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcOnboardingStateStore, "com.kolvane.app.OnboardingStateStore")

struct StepName {
    OnboardingStep step;
    const char* name;
};

// Both directions of the step conversion use this table, so a new step needs a row here. Without
// one, toString() gives an empty string, toJson() stores it, and the next load rejects it as
// unknown and removes the whole record.
constexpr StepName stepNames[] = {
    {OnboardingStep::welcome, "welcome"},
    {OnboardingStep::demo, "demo"},
    {OnboardingStep::weLivedThis, "weLivedThis"},
    {OnboardingStep::qualifier, "qualifier"},
    {OnboardingStep::qualifierRejected, "qualifierRejected"},
    {OnboardingStep::signIn, "signIn"},
    {OnboardingStep::notificationsRationale, "notificationsRationale"},
    {OnboardingStep::finished, "finished"},
};

// A present key that is not null.
bool hasValue(const QJsonObject& object, const char* key) {
    const auto found = object.constFind(QLatin1String(key));
    // A null counts as absent, so a null "completed" leaves the default false instead of failing
    // the whole record.
    return found != object.constEnd() && !found->isNull();
}

bool readBool(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // No conversion is tried: a stored 1 or "true" is refused just as any other value that is not
    // a JSON Boolean, and the whole record fails with it.
    if (!value.isBool())
        throw OnboardingStateDecodingError(
            QStringLiteral("Expected a Boolean for \"%1\"").arg(QLatin1String(key)).toStdString());
    return value.toBool();
}

} // namespace

QString toString(OnboardingStep step) {
    for (const StepName& entry : stepNames) {
        if (entry.step == step)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

std::optional<OnboardingStep> onboardingStepFromString(const QString& text) {
    for (const StepName& entry : stepNames) {
        // The comparison is case-sensitive, so "Demo" is not read as "demo".
        if (text == QLatin1String(entry.name))
            return entry.step;
    }
    // Older builds named the story step after its earlier screens.
    if (text == QLatin1String("painMirror") || text == QLatin1String("founder"))
        return OnboardingStep::weLivedThis;
    return std::nullopt;
}

QString toString(QualifierResult result) {
    switch (result) {
    case QualifierResult::passed:
        return QStringLiteral("passed");
    case QualifierResult::rejected:
        return QStringLiteral("rejected");
    case QualifierResult::skipped:
        return QStringLiteral("skipped");
    }
    return {};
}

std::optional<QualifierResult> qualifierResultFromString(const QString& text) {
    // Reads by comparing with what toString() writes, so the two directions cannot drift apart. A
    // new answer must be added to this list as well as to the switch above.
    for (QualifierResult result :
         {QualifierResult::passed, QualifierResult::rejected, QualifierResult::skipped}) {
        if (text == toString(result))
            return result;
    }
    return std::nullopt;
}

OnboardingState OnboardingState::fresh(const QDateTime& now) {
    OnboardingState state;
    // A default-constructed state has an invalid seenAt, which save() refuses; this is what makes
    // a new record storable.
    state.seenAt = now.toUTC();
    return state;
}

QByteArray OnboardingState::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("furthestStep"), toString(furthestStep));
    object.insert(QStringLiteral("weLivedThisSeen"), weLivedThisSeen);
    // The key is left out when no answer was given, and fromJson() reads its absence back as no
    // answer.
    if (qualifierResult)
        object.insert(QStringLiteral("qualifierResult"), toString(*qualifierResult));
    // Milliseconds since the Unix epoch become seconds since 2001, with the fraction kept. Ten
    // seconds into 2001 is 978307210000 ms, so 978307210 - 978307200 = 10 is stored. An earlier
    // date gives a negative number.
    object.insert(QStringLiteral("seenAt"),
                  double(seenAt.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateOffset));
    object.insert(QStringLiteral("completed"), completed);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

OnboardingState OnboardingState::fromJson(const QByteArray& json, const QDateTime& now) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw OnboardingStateDecodingError(QStringLiteral("The data is not valid JSON: %1")
                                               .arg(parseError.errorString())
                                               .toStdString());
    if (!document.isObject())
        throw OnboardingStateDecodingError("Expected a JSON object");
    const QJsonObject object = document.object();

    OnboardingState state;
    const QJsonValue step = object.value(QStringLiteral("furthestStep"));
    // This is the one required key; the others fall back to a default or to `now`.
    if (step.isUndefined() || step.isNull())
        throw OnboardingStateDecodingError("No value for the key \"furthestStep\"");
    if (!step.isString())
        throw OnboardingStateDecodingError("Expected a string for \"furthestStep\"");
    const std::optional<OnboardingStep> known = onboardingStepFromString(step.toString());
    if (!known)
        throw OnboardingStateDecodingError(
            (QStringLiteral("Unknown StepKey raw value: ") + step.toString()).toStdString());
    // An older step name is replaced by its present case here, so a record read as "painMirror" is
    // written as "weLivedThis" at the next save.
    state.furthestStep = *known;

    // The newer key wins when both are present. If it holds something other than a Boolean,
    // reading fails and the older key is not tried.
    if (hasValue(object, "weLivedThisSeen"))
        state.weLivedThisSeen = readBool(object, "weLivedThisSeen");
    else if (hasValue(object, "painMirrorAllConfirmed"))
        state.weLivedThisSeen = readBool(object, "painMirrorAllConfirmed");

    if (hasValue(object, "qualifierResult")) {
        const QJsonValue value = object.value(QStringLiteral("qualifierResult"));
        // A value that is not a string and a string that is not a known answer both end up as
        // nullopt, so one check below rejects them.
        const std::optional<QualifierResult> result =
            value.isString() ? qualifierResultFromString(value.toString()) : std::nullopt;
        if (!result)
            throw OnboardingStateDecodingError(
                "Cannot read \"qualifierResult\": expected passed, rejected or skipped");
        state.qualifierResult = result;
    }

    if (hasValue(object, "seenAt")) {
        const QJsonValue value = object.value(QStringLiteral("seenAt"));
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            throw OnboardingStateDecodingError("Expected a number for \"seenAt\"");
        // Undoes the shift made in toJson(): a stored 10.25 becomes 978307210.25 s and then
        // 978307210250 ms. Rounding matters because a decimal fraction is rarely exact in a
        // double, and cutting it off could lose a millisecond.
        const double seconds = value.toDouble() + double(referenceDateOffset);
        state.seenAt =
            QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
    } else {
        state.seenAt = now.toUTC();
    }

    if (hasValue(object, "completed"))
        state.completed = readBool(object, "completed");
    return state;
}

OnboardingStateStore::OnboardingStateStore(UserDefaults& defaults, const Clock& clock)
    : m_defaults(defaults)
    , m_clock(clock) {}

std::optional<OnboardingState> OnboardingStateStore::load() const {
    // Having no record is the normal first start, so it is neither logged nor treated as an error.
    if (!m_defaults.contains(key))
        return std::nullopt;
    try {
        const std::optional<QByteArray> data = m_defaults.dataValue(key);
        // Throwing here sends a value of the wrong type down the same path as bad JSON: logged,
        // removed, nothing returned.
        if (!data)
            throw OnboardingStateDecodingError("The stored value is not data");
        OnboardingState state = OnboardingState::fromJson(*data, m_clock.now());
        qCInfo(lcOnboardingStateStore).noquote()
            << QStringLiteral("loaded onboarding state: step=%1 completed=%2")
                   .arg(toString(state.furthestStep),
                        state.completed ? QStringLiteral("1") : QStringLiteral("0"));
        return state;
    } catch (const OnboardingStateDecodingError& error) {
        qCCritical(lcOnboardingStateStore).noquote()
            << QStringLiteral("decode failed: %1 \u2014 clearing")
                   .arg(QString::fromUtf8(error.what()));
        // Without the removal the same record would fail again at each load.
        m_defaults.remove(key);
        return std::nullopt;
    }
}

void OnboardingStateStore::save(const OnboardingState& state) const {
    // An invalid date has no meaningful number to store. The save is dropped before anything is
    // written, so the record stored earlier stays as it was.
    if (!state.seenAt.isValid()) {
        qCCritical(lcOnboardingStateStore).noquote()
            << QStringLiteral("encode failed: %1")
                   .arg(QStringLiteral("seenAt is not a valid date"));
        return;
    }
    m_defaults.setData(key, state.toJson());
}

void OnboardingStateStore::clear() const {
    m_defaults.remove(key);
    qCInfo(lcOnboardingStateStore).noquote() << QStringLiteral("onboarding state cleared");
}
