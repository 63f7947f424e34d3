/*
 * Builds the summary of an added food and words its serving line. `fromTool` takes the identity
 * from the output and the nutrition from the input, and returns nothing as soon as a required
 * member is missing. `servingLine` works on its own from a size and a label, using the two text
 * helpers: the label is trimmed first, because the test for a leading number looks at its first
 * character only.
 */
#include "chat/tools/ConfirmFoodAddOutput.h"

#include "chat/tools/ToolJson.h"

#include <unicode/uchar.h>

namespace {

struct OutputPayload {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> created; // read, never consulted
    std::optional<QString> error;
    std::optional<bool> isPublic;

    static OutputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("id")),
                json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<bool>(QStringLiteral("created")),
                json.readIfPresent<QString>(QStringLiteral("error")),
                json.readIfPresent<bool>(QStringLiteral("isPublic"))};
    }
};

struct InputPayload {
    std::optional<QString> name; // read, not used: the output names the food
    std::optional<QString> brand;
    std::optional<double> proteinG;
    std::optional<double> carbsG;
    std::optional<double> fatG;
    std::optional<double> calories;
    std::optional<double> servingSizeG;
    std::optional<QString> servingLabel;
    std::optional<QString> barcode;
    std::optional<bool> isPublic;

    static InputPayload fromJson(const JsonReader& json) {
        return {json.readIfPresent<QString>(QStringLiteral("name")),
                json.readIfPresent<QString>(QStringLiteral("brand")),
                json.readIfPresent<double>(QStringLiteral("proteinG")),
                json.readIfPresent<double>(QStringLiteral("carbsG")),
                json.readIfPresent<double>(QStringLiteral("fatG")),
                json.readIfPresent<double>(QStringLiteral("calories")),
                json.readIfPresent<double>(QStringLiteral("servingSizeG")),
                json.readIfPresent<QString>(QStringLiteral("servingLabel")),
                json.readIfPresent<QString>(QStringLiteral("barcode")),
                json.readIfPresent<bool>(QStringLiteral("isPublic"))};
    }
};

// Horizontal white space: the Unicode space separators and the tab. Line
// breaks are kept.
bool isHorizontalSpace(char32_t c) {
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Works on whole code points, so a character stored as two UTF-16 units is classified as one. A
// tab, "cup" and a space give "cup"; a text of blanks alone moves `begin` up to `end`, and the
// result is empty.
QString trimmedHorizontally(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = codes.size();
    while (begin < end && isHorizontalSpace(codes.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(codes.at(end - 1)))
        --end;
    const QList<uint> kept = codes.mid(begin, end - begin);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// A digit or any character with a Unicode numeric value: "½", "三".
bool startsWithNumber(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    if (codes.isEmpty())
        return false;
    return u_getIntPropertyValue(static_cast<UChar32>(codes.first()), UCHAR_NUMERIC_TYPE) !=
           U_NT_NONE;
}

} // namespace

std::optional<ConfirmFoodAddOutput>
ConfirmFoodAddOutput::fromTool(const std::optional<JSONValue>& toolInput, const JSONValue& output) {
    const auto out = ToolJson::read(
        output, [](const JsonReader& json) { return OutputPayload::fromJson(json); });
    // The presence of `error` is what counts, not its text. The input is checked here too, because
    // the next read dereferences it.
    if (!out || out->error || !out->id || !out->name || !toolInput)
        return std::nullopt;
    const auto in = ToolJson::read(
        *toolInput, [](const JsonReader& json) { return InputPayload::fromJson(json); });
    if (!in || !in->proteinG || !in->carbsG || !in->fatG || !in->calories)
        return std::nullopt;
    // Unlike a clamped figure, calories that do not fit 64 bits refuse the whole result, so no
    // false number is shown. 249.5 gives 250.
    const std::optional<qint64> calories = ToolJson::wholeNumber(*in->calories);
    if (!calories)
        return std::nullopt;
    ConfirmFoodAddOutput model;
    model.foodId = *out->id;
    model.name = *out->name;
    model.brand = in->brand;
    model.proteinG = *in->proteinG;
    model.carbsG = *in->carbsG;
    model.fatG = *in->fatG;
    model.calories = *calories;
    model.servingSizeG = in->servingSizeG;
    model.servingLabel = in->servingLabel;
    model.barcode = in->barcode;
    // Chosen by presence, not by value: an output of false wins over an input of true, and the
    // input counts only when the output says nothing. With neither, the visibility stays unknown.
    model.isPublic = out->isPublic ? out->isPublic : in->isPublic;
    return model;
}

std::optional<QString>
ConfirmFoodAddOutput::servingLine(const std::optional<double>& servingSizeG,
                                  const std::optional<QString>& servingLabel) {
    std::optional<QString> grams;
    // The size is shown in whole grams: 240.4 gives "240g".
    if (servingSizeG)
        grams = QString::number(ToolJson::clampedWholeNumber(*servingSizeG)) + QLatin1Char('g');
    const QString label = servingLabel ? trimmedHorizontally(*servingLabel) : QString();
    // A label of blanks alone counts as no label, so with a size of 30 the line reads "30g per
    // serving".
    if (label.isEmpty()) {
        if (!grams)
            return std::nullopt;
        return *grams + QStringLiteral(" per serving");
    }
    // A label without a number of its own is taken as one unit: "cup" becomes "1 cup", while "½
    // cup" and "2 slices" stay as they are.
    const QString named = startsWithNumber(label) ? label : QStringLiteral("1 ") + label;
    // Keeps the size from appearing twice: "2 slices (60g)" with a size of 60 already contains
    // "60g" and is returned unchanged. "1 cup" with 240 goes on to become "1 cup · 240g".
    if (!grams || named.contains(*grams, Qt::CaseSensitive))
        return named;
    return named + QStringLiteral(" \u00B7 ") + *grams;
}
