/*
 * Recognises a refused food change and words it for the user. `fromToolOutput` takes the presence
 * of `error` as the mark of a refusal and rounds the two calorie figures, and `message` then picks
 * a sentence by the error code. The code is kept as sent, so one without a sentence of its own can
 * still be carried and compared.
 */
#include "chat/tools/FoodToolRefusal.h"

#include "chat/tools/ToolJson.h"

namespace {

struct Payload {
    std::optional<QString> error;
    std::optional<double> stated;
    std::optional<double> computed;
    std::optional<QString> crossColumnHint;

    static Payload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("error")),
                json.readIfPresent<double>(QStringLiteral("stated")),
                json.readIfPresent<double>(QStringLiteral("computed")),
                json.readIfPresent<QString>(QStringLiteral("crossColumnHint"))};
    }
};

// Rounds a present figure; false when it has no whole-number form.
bool roundInto(const std::optional<double>& value, std::optional<qint64>& into) {
    // An absent figure is a success that leaves `into` empty, which sets it apart from a figure
    // that cannot be rounded.
    if (!value)
        return true;
    into = ToolJson::wholeNumber(*value);
    return into.has_value();
}

} // namespace

std::optional<FoodToolRefusal> FoodToolRefusal::fromToolOutput(const JSONValue& output) {
    const auto payload =
        ToolJson::read(output, [](const JsonReader& json) { return Payload::fromJson(json); });
    if (!payload || !payload->error)
        return std::nullopt;
    FoodToolRefusal refusal;
    refusal.error = *payload->error;
    // One figure without a whole-number form drops the refusal altogether, even when its code is
    // readable.
    if (!roundInto(payload->stated, refusal.stated) ||
        !roundInto(payload->computed, refusal.computed))
        return std::nullopt;
    // Comparing the optional with a text is false when it is empty, so a missing hint and any
    // other hint both give false.
    refusal.crossColumnHint =
        payload->crossColumnHint == QStringLiteral("kcal_per100g_macros_per_serving");
    return refusal;
}

QString FoodToolRefusal::message() const {
    const QString notSaved = QStringLiteral("This change was not saved.");
    if (error == QLatin1String("caloric_inconsistency")) {
        // The detailed sentence needs both figures: 200 stated and 249.6 computed, rounded on
        // reading, give "Stated 200 kcal but the macros compute to 250 kcal." With one missing,
        // the general sentence is used.
        QString text = stated && computed
                           ? QStringLiteral("Change not saved. Stated %1 kcal but the macros "
                                            "compute to %2 kcal.")
                                 .arg(QString::number(*stated), QString::number(*computed))
                           : notSaved;
        // The hint does not depend on the figures and is added to either sentence.
        if (crossColumnHint)
            text += QStringLiteral(" The calories look like the per 100 g column and the macros "
                                   "like the per serving column. Check the label.");
        return text;
    }
    if (error == QLatin1String("label_basis_required"))
        return QStringLiteral("Waiting for the label column choice, per 100 g or per serving.");
    if (error == QLatin1String("serving_size_required_for_per_serving"))
        return QStringLiteral("Serving size is needed to convert per serving values.");
    if (error == QLatin1String("not_found") || error == QLatin1String("cross_user_edit_refused"))
        return QStringLiteral("This food cannot be edited from here.");
    // A code not matched above still gets a sentence, only a less specific one.
    return notSaved;
}
