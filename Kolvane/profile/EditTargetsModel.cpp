/*
 * Edits three macro amounts as text and saves them for one day. prefill() fills the texts from the
 * day state, setText() changes them, and computedKcal(), canSave() and save() each parse them
 * through parseGrams(), so they agree on what is valid. save() hands copies to commit(), which
 * sends them and runs the saved callback; save() then shows the outcome and asks the sheet to
 * close on success.
 */
#include "profile/EditTargetsModel.h"

#include "chat/tools/ToolJson.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "day/RelativeDayFormat.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/MemoryEndpoints.h"
#include "platform/Clock.h"
#include "platform/Haptics.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace {

enum class Outcome {
    saved,
    refused, // the envelope carried an error
    failed   // the request threw
};

struct Result {
    Outcome outcome = Outcome::saved;
    QString text; // the line for a failure
};

// Sends the targets and on success runs `onSaved`; runs to its end whether or
// not the sheet is still there.
QCoro::Task<Result> commit(APIClient* api, SetMacroTargetsBody body,
                           std::function<void()> onSaved) {
    // Starts as saved; an error in the envelope or an exception overwrites it.
    Result result;
    try {
        const auto envelope = co_await api->request(Endpoints::setMacroTargets(body));
        if (envelope.error) {
            result = {Outcome::refused,
                      QCoreApplication::translate("EditTargetsModel",
                                                  "Could not save. Please try again.")};
        }
    } catch (const std::exception& error) {
        // Input the API layer rejects gets the hint about grams, and other exceptions get the
        // connection line.
        result.outcome = Outcome::failed;
        result.text =
            APIError::rejectsInput(error)
                ? QCoreApplication::translate("EditTargetsModel",
                                              "Enter your protein, carbs and fat in grams.")
                : QCoreApplication::translate(
                      "QuickLogSupport", "Could not save. Check your connection and try again.");
    }
    // Stands outside the try block, so an exception from the callback is not reported as a failed
    // request.
    if (result.outcome == Outcome::saved && onSaved)
        onSaved();
    co_return result;
}

} // namespace

std::optional<double> EditTargetsModel::parseGrams(const QString& text, double max) {
    QString trimmed = text;
    // Each comma becomes a point: "12,5" gives 12.5, while "1,200.5" turns into "1.200.5", which
    // is no number and is refused.
    trimmed.replace(u',', u'.');
    qsizetype start = 0;
    qsizetype end = trimmed.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(trimmed[start]))
        ++start;
    while (end > start && blank(trimmed[end - 1]))
        --end;
    trimmed = trimmed.mid(start, end - start);
    // Only spaces and tabs are forgiven; the C locale would skip other blanks.
    if (trimmed.isEmpty() || trimmed.front().isSpace() || trimmed.back().isSpace())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // NaN compares false with both bounds, so it needs its own test. Infinity falls to the upper
    // bound when that is finite, as the default 1000 is.
    if (!ok || std::isnan(value) || value < 0 || value > max)
        return std::nullopt;
    return value;
}

EditTargetsModel::EditTargetsModel(DayStateStore* dayState, APIClient* api, const Clock* clock,
                                   QString date, std::function<void()> onSaved, QObject* parent)
    : QObject(parent)
    , m_dayState(dayState)
    , m_api(api)
    , m_clock(clock)
    , m_date(std::move(date))
    , m_onSaved(std::move(onSaved)) {}

QString& EditTargetsModel::textOf(Field field) {
    switch (field) {
    case Field::protein:
        return m_protein;
    case Field::carbs:
        return m_carbs;
    // Fat is returned after the switch, so every path returns a field without a default case.
    case Field::fat:
        break;
    }
    return m_fat;
}

QString EditTargetsModel::text(Field field) const {
    // The cast lets both accessors share one switch; textOf() changes nothing, and the caller gets
    // a copy.
    return const_cast<EditTargetsModel*>(this)->textOf(field);
}

void EditTargetsModel::setText(Field field, const QString& text) {
    QString& held = textOf(field);
    // Setting the same text emits nothing, so a field that writes back what it was given starts no
    // loop of signals.
    if (held == text)
        return;
    held = text;
    emit changed();
}

std::optional<qint64> EditTargetsModel::computedKcal() const {
    const auto protein = parseGrams(m_protein);
    const auto carbs = parseGrams(m_carbs);
    const auto fat = parseGrams(m_fat);
    // One invalid field withholds the total, so a partial sum is never shown as the whole.
    if (!protein || !carbs || !fat)
        return std::nullopt;
    // Rounded once, on the sum: 150, 200 and 65 grams give 600 + 800 + 585 = 1985. Half a gram of
    // fat alone gives 4.5, which becomes 5.
    return qint64(std::round(*protein * 4 + *carbs * 4 + *fat * 9));
}

bool EditTargetsModel::canSave() const {
    const auto protein = parseGrams(m_protein);
    const auto carbs = parseGrams(m_carbs);
    const auto fat = parseGrams(m_fat);
    // Single zeros are fine: 0, 0 and 10 can be saved, but 0, 0 and 0 cannot, although
    // computedKcal() gives 0 for them.
    return protein && carbs && fat && *protein + *carbs + *fat > 0;
}

QString EditTargetsModel::dayLine() const {
    const QDateTime now = m_clock->now();
    // Both sides are day keys, and the clock is read on each call, so the line can appear once
    // midnight passes.
    if (m_date == DayKey::fromInstant(now))
        return {};
    return tr("Applies to %1").arg(RelativeDayFormat::titleUppercased(m_date, now));
}

void EditTargetsModel::prefill() {
    if (m_dayState && m_dayState->state() && m_dayState->state()->targets) {
        const DayMacros& targets = *m_dayState->state()->targets;
        const auto fill = [](QString& text, const std::optional<double>& grams) {
            // A target the day lacks leaves its field's text as it was.
            if (!grams)
                return;
            // A value that is no whole number of any size leaves the field
            // empty rather than inventing one.
            const std::optional<qint64> whole = ToolJson::wholeNumber(*grams);
            text = whole ? QString::number(*whole) : QString();
        };
        fill(m_protein, targets.proteinG);
        fill(m_carbs, targets.carbsG);
        fill(m_fat, targets.fatG);
        emit changed();
    }
    // Sent even when there was nothing to fill in.
    emit focusRequested(Field::protein);
}

OwnedTask EditTargetsModel::save() {
    const auto protein = parseGrams(m_protein);
    const auto carbs = parseGrams(m_carbs);
    const auto fat = parseGrams(m_fat);
    if (!protein || !carbs || !fat || m_busy)
        co_return;
    // Set before the first wait, so a second save() during the request returns at once.
    m_busy = true;
    m_errorText.reset();
    emit changed();

    SetMacroTargetsBody body;
    body.proteinG = *protein;
    body.carbsG = *carbs;
    body.fatG = *fat;
    body.effectiveDate = m_date;
    // Read from the day state when saving, not when the sheet opened; without an active type the
    // id is left unset.
    if (m_dayState && m_dayState->state() && m_dayState->state()->activeTargetType)
        body.targetTypeId = m_dayState->state()->activeTargetType->id;
    const Result result = co_await commit(m_api, body, m_onSaved);
    // After a failure the sheet stays open with its texts untouched, so the user can save again.
    if (result.outcome != Outcome::saved)
        m_errorText = result.text;
    else
        Haptics::impact(HapticImpactStyle::light);
    // Idle first: a busy sheet refuses to close.
    m_busy = false;
    emit changed();
    if (result.outcome == Outcome::saved)
        emit dismissRequested();
}
