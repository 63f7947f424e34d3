/*
 * Holds which tip is active, which tips were dismissed and whether a meal was ever logged, and
 * mirrors the last two to the user defaults as JSON. Construction loads that record;
 * noteFirstLog() and dismissActiveStep() then change the members, emit a signal and write the
 * whole record again. The active tip lives in memory only, so activating one saves nothing.
 * tipTarget() links the active tip to the anchors, publishing or withdrawing a widget whenever the
 * active tip changes.
 */
#include "day/CoachMarkStore.h"

#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>

namespace {

Q_LOGGING_CATEGORY(lcCoachMarkStateStore, "com.kolvane.app.CoachMarkStateStore")

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decoding is all or nothing: both keys must be present with the right type, and a single unknown
// step name rejects the whole record, hasEverLogged included. Other keys in the object are
// ignored.
CoachMarkStateStore::State decode(const QByteArray& data) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DecodeError("The data is not valid JSON: " + parseError.errorString().toStdString());
    if (!document.isObject())
        throw DecodeError("Expected a JSON object");
    const QJsonObject object = document.object();
    const QJsonValue shown = object.value(QStringLiteral("shown"));
    if (!shown.isArray())
        throw DecodeError("Expected an array for \"shown\"");
    const QJsonValue logged = object.value(QStringLiteral("hasEverLogged"));
    if (!logged.isBool())
        throw DecodeError("Expected a Boolean for \"hasEverLogged\"");
    CoachMarkStateStore::State state;
    for (const QJsonValue& value : shown.toArray()) {
        // An element that is not a string takes the same path as an unknown name, so both end in
        // the error below.
        const std::optional<CoachMarkStep> step =
            value.isString() ? coachMarkStepFromString(value.toString()) : std::nullopt;
        if (!step)
            throw DecodeError(
                "Cannot initialize Step from invalid value " +
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
        state.shown.insert(*step);
    }
    state.hasEverLogged = logged.toBool();
    return state;
}

} // namespace

// A missing key returns quietly, while a record that fails to decode is removed, so the next load
// finds nothing instead of failing again. Callers see the same empty result in both cases.
std::optional<CoachMarkStateStore::State> CoachMarkStateStore::load(UserDefaults& defaults) {
    if (!defaults.contains(key))
        return std::nullopt;
    try {
        const std::optional<QByteArray> data = defaults.dataValue(key);
        if (!data)
            throw DecodeError("The stored value is not data");
        State state = decode(*data);
        qCInfo(lcCoachMarkStateStore).noquote()
            << QStringLiteral("loaded: shown=%1 hasEverLogged=%2")
                   .arg(state.shown.size())
                   .arg(state.hasEverLogged ? 1 : 0);
        return state;
    } catch (const DecodeError& error) {
        qCCritical(lcCoachMarkStateStore).noquote()
            << QStringLiteral("decode failed: %1 \u2014 clearing")
                   .arg(QString::fromUtf8(error.what()));
        defaults.remove(key);
        return std::nullopt;
    }
}

QByteArray CoachMarkStateStore::encode(const State& state) {
    // Written by hand to keep the keys in their declared order; the step
    // names need no escaping.
    QStringList names;
    for (CoachMarkStep step : state.shown)
        names.append(QLatin1Char('"') + toString(step) + QLatin1Char('"'));
    // A QSet has no fixed order, so sorting makes equal states encode to equal bytes.
    names.sort();
    return QStringLiteral("{\"shown\":[%1],\"hasEverLogged\":%2}")
        .arg(names.join(QLatin1Char(',')),
             state.hasEverLogged ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

void CoachMarkStateStore::save(UserDefaults& defaults, const State& state) {
    defaults.setData(key, encode(state));
}

CoachMarkStore::CoachMarkStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    if (const std::optional<CoachMarkStateStore::State> stored =
            CoachMarkStateStore::load(defaults)) {
        m_shown = stored->shown;
        m_hasEverLogged = stored->hasEverLogged;
    }
}

// Only the first call emits and writes; later ones return at once, also after a restart, since the
// flag is loaded in the constructor.
void CoachMarkStore::noteFirstLog() {
    if (m_hasEverLogged)
        return;
    m_hasEverLogged = true;
    emit hasEverLoggedChanged();
    CoachMarkStateStore::save(m_defaults, {m_shown, m_hasEverLogged});
}

void CoachMarkStore::activateDailyPlanTipIfNeeded() {
    if (m_shown.contains(Step::dailyPlanAfterFirstLog) || m_activeStep)
        return;
    m_activeStep = Step::dailyPlanAfterFirstLog;
    emit activeStepChanged();
}

void CoachMarkStore::dismissActiveStep() {
    if (!m_activeStep)
        return;
    const Step step = *m_activeStep;
    // The step joins the shown set before the signal goes out, so a listener that calls
    // activateDailyPlanTipIfNeeded() from it cannot bring the same tip back.
    if (!m_shown.contains(step)) {
        m_shown.insert(step);
    }
    m_activeStep.reset();
    emit activeStepChanged();
    CoachMarkStateStore::save(m_defaults, {m_shown, m_hasEverLogged});
}

CoachMarkTipTarget CoachMarkStore::tipTarget() {
    // The returned function may outlive the store, so it holds a QPointer, which reads as null
    // once the store is destroyed.
    return [self = QPointer<CoachMarkStore>(this)](QObject* target) {
        CoachMarkStore* tips = self;
        if (!tips || !target)
            return;
        auto publish = [tips, target] {
            if (const std::optional<Step> step = tips->activeStep())
                tips->anchors().publish(*step, target);
            else
                tips->anchors().withdraw(target);
        };
        // The target is the context: the connection goes with it.
        connect(tips, &CoachMarkStore::activeStepChanged, target, publish);
        // The signal reports only later changes, so this call covers a tip that is already active.
        publish();
    };
}
