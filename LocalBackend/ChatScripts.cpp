/*
 * Turns a JSON description of scripted replies into Script values and chooses the one that answers
 * a message. fromJson is the single way in for data: builtIn feeds it the bundled resource, and
 * readScript and readStep build the values it stores. After that the object is read-only, and pick
 * walks the scripts in file order, so the order in the JSON decides which of two matching scripts
 * wins. pick relies on barcodeIn and macroGramsIn, which are pure text scanners that callers can
 * also use without an instance.
 */
#include "ChatScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>

#include <stdexcept>

// The resource lives in a static library: register it before first use.
static void initScriptsResource() {
    // The macro declares an external function, so it must be expanded outside any namespace; that
    // is why this helper sits above localbackend.
    Q_INIT_RESOURCE(LocalBackend);
}

namespace localbackend {

namespace {

// The kind follows from which key is present, tested in the order tool, error, text. An object
// with none of these keys becomes a text step with empty text.
ChatScripts::Step readStep(const QJsonObject& json) {
    ChatScripts::Step step;
    if (json.contains(QStringLiteral("tool"))) {
        step.kind = ChatScripts::Step::Kind::tool;
        step.toolName = json.value(QStringLiteral("tool")).toString();
        step.toolInput = json.value(QStringLiteral("input")).toObject();
        // Presence is tested rather than the value, so "output": null still counts as a fixed
        // output that holds null.
        if (json.contains(QStringLiteral("output")))
            step.fixedOutput = json.value(QStringLiteral("output"));
        if (json.contains(QStringLiteral("outputError")))
            step.outputError = json.value(QStringLiteral("outputError")).toString();
        if (json.contains(QStringLiteral("pauseMs")))
            step.pauseMs = json.value(QStringLiteral("pauseMs")).toInt();
    } else if (json.contains(QStringLiteral("error"))) {
        step.kind = ChatScripts::Step::Kind::error;
        step.text = json.value(QStringLiteral("error")).toString();
    } else {
        step.text = json.value(QStringLiteral("text")).toString();
        if (json.contains(QStringLiteral("ifOutput"))) {
            // Both conditions share the ifOutput path, and unlessOutput merely inverts it. A step
            // that has both keys keeps "ifOutput".
            step.ifOutput = json.value(QStringLiteral("ifOutput")).toString();
        } else if (json.contains(QStringLiteral("unlessOutput"))) {
            step.ifOutput = json.value(QStringLiteral("unlessOutput")).toString();
            step.unlessOutput = true;
        }
    }
    return step;
}

ChatScripts::Script readScript(const QJsonObject& json) {
    ChatScripts::Script script;
    script.name = json.value(QStringLiteral("name")).toString();
    for (const QJsonValue& keyword : json.value(QStringLiteral("keywords")).toArray())
        script.keywords.append(keyword.toString().toLower());
    script.match = json.value(QStringLiteral("match")).toString();
    script.reasoning = json.value(QStringLiteral("reasoning")).toString();
    script.failFirstTry = json.value(QStringLiteral("failFirstTry")).toBool();
    script.effect = json.value(QStringLiteral("effect")).toString();
    if (json.contains(QStringLiteral("pauseMs")))
        script.pauseMs = json.value(QStringLiteral("pauseMs")).toInt();
    for (const QJsonValue& step : json.value(QStringLiteral("steps")).toArray())
        script.steps.append(readStep(step.toObject()));
    return script;
}

} // namespace

// A JSON object without "scripts" gives an empty list, and one without "fallback" gives a fallback
// with no steps; neither is an error. Bad syntax or a top-level value that is not an object
// throws.
ChatScripts ChatScripts::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error("scripts: " + error.errorString().toStdString());
    ChatScripts scripts;
    for (const QJsonValue& value : document.object().value(QStringLiteral("scripts")).toArray())
        scripts.m_scripts.append(readScript(value.toObject()));
    scripts.m_fallback = readScript(document.object().value(QStringLiteral("fallback")).toObject());
    return scripts;
}

ChatScripts ChatScripts::builtIn() {
    initScriptsResource();
    QFile file(QStringLiteral(":/localbackend/scripts.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("scripts: the built-in scripts file is missing");
    return fromJson(file.readAll());
}

QString ChatScripts::barcodeIn(const QString& text) {
    // The lookarounds make the whole run of digits count: a run of 15 digits gives no match at
    // all, instead of its first 14.
    static const QRegularExpression digits(QStringLiteral("(?<!\\d)\\d{8,14}(?!\\d)"));
    return digits.match(text).captured(0);
}

// The returned reference points into this object, so it must not outlive it or a change to its
// scripts.
const ChatScripts::Script& ChatScripts::pick(const QString& userText, int imageCount) const {
    // Images take precedence over a barcode in the same message. If no script carries the chosen
    // tag, the search goes on with macros and keywords as for plain text.
    const QString special = imageCount > 0                   ? QStringLiteral("images")
                            : !barcodeIn(userText).isEmpty() ? QStringLiteral("barcode")
                                                             : QString();
    for (const Script& script : m_scripts) {
        if (!special.isEmpty() && script.match == special)
            return script;
    }
    // Macros in grams, the answer to the demo's greeting, plan a day to them:
    // before any keyword when a macro is named, else before the fallback.
    const std::optional<MacroGrams> macros = macroGramsIn(userText);
    // The loop does not stop at a hit, so the last script tagged "macros" is the one used.
    const Script* macroScript = nullptr;
    for (const Script& script : m_scripts) {
        if (script.match == QLatin1String("macros"))
            macroScript = &script;
    }
    if (macros && macros->named && macroScript)
        return *macroScript;
    const QString text = userText.toLower();
    for (const Script& script : m_scripts) {
        // A script with a match tag is never chosen through its keywords, even if it lists some.
        if (!script.match.isEmpty())
            continue;
        for (const QString& keyword : script.keywords) {
            // Every string contains the empty string, so without this test an empty keyword would
            // capture all messages. Keywords were lowered in readScript to fit the lowered text
            // here.
            if (!keyword.isEmpty() && text.contains(keyword))
                return script;
        }
    }
    if (macros && macroScript)
        return *macroScript;
    return m_fallback;
}

std::optional<ChatScripts::MacroGrams> ChatScripts::macroGramsIn(const QString& text) {
    // A figure in grams ("160g", "160 grams"), or a bare number that names
    // its macro ("160 protein", "protein 160"), as a person writes them.
    static const QRegularExpression figure(
        QStringLiteral("(?<![\\d.,])(\\d+(?:[.,]\\d+)?)(?:\\s*(g|grams?)\\b)?"),
        QRegularExpression::CaseInsensitiveOption);
    // Anchored to the start of the text after a figure, so a name further on, past a comma or
    // another word, is not taken.
    static const QRegularExpression nameAfter(
        QStringLiteral("^\\s*(?:of\\s+)?(protein|fats?|carb\\w*)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nameBefore(
        QStringLiteral("(protein|fats?|carb\\w*)\\s*[:=]?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    struct Figure {
        double grams;
        QString name; // "protein", "fat", "carbs" or empty
    };
    QList<Figure> figures;
    qsizetype previousEnd = 0;
    // Names stand either after their figures ("160g protein") or before them
    // ("protein 160g"); the first figure tells which.
    std::optional<bool> namesBefore;
    auto it = figure.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const bool inGrams = match.hasCaptured(2);
        // Starts at the end of the last accepted figure; a skipped bare number does not move that
        // point.
        const QString before = text.mid(previousEnd, match.capturedStart() - previousEnd);
        const QString after = text.mid(match.capturedEnd());
        std::optional<bool> side = namesBefore;
        if (!side) {
            if (nameBefore.match(before).hasMatch())
                side = true;
            else if (inGrams || nameAfter.match(after).hasMatch())
                side = false;
        }
        const QRegularExpressionMatch name =
            !side ? QRegularExpressionMatch()
                  : (*side ? nameBefore.match(before) : nameAfter.match(after));
        const bool named = side && name.hasMatch();
        // A bare number that names no macro is something else ("2 eggs").
        if (!inGrams && !named)
            continue;
        // Fixing the side matters in "160g protein 70g fat": the text before 70 ends in "protein",
        // so looking both ways again would give protein to the 70. The first figure set the side
        // to "after", so 70 becomes fat.
        namesBefore = side;
        Figure found{match.captured(1).replace(u',', u'.').toDouble(), {}};
        if (named) {
            const QString word = name.captured(1).toLower();
            found.name = word.startsWith(QLatin1String("carb"))  ? QStringLiteral("carbs")
                         : word.startsWith(QLatin1String("fat")) ? QStringLiteral("fat")
                                                                 : QStringLiteral("protein");
        }
        figures.append(found);
        previousEnd = match.capturedEnd();
    }
    if (figures.size() < 3)
        return std::nullopt;
    MacroGrams grams;
    QMap<QString, double> byName;
    QList<double> unnamed;
    for (const Figure& f : figures) {
        // A second figure for a macro that already has one does not replace it; it joins the
        // unnamed figures.
        if (!f.name.isEmpty() && !byName.contains(f.name))
            byName.insert(f.name, f.grams);
        else
            unnamed.append(f.grams);
    }
    // Must be read before the loop below, which puts names on unnamed figures too.
    grams.named = !byName.isEmpty();
    // "160g, 70g fat, 200g" leaves 160 and 200 unnamed: protein takes 160, fat keeps 70, carbs
    // takes 200. With at least three figures each macro ends up with a value, and figures left
    // over are dropped.
    for (const QString& name :
         {QStringLiteral("protein"), QStringLiteral("fat"), QStringLiteral("carbs")}) {
        if (!byName.contains(name) && !unnamed.isEmpty())
            byName.insert(name, unnamed.takeFirst());
    }
    grams.proteinG = byName.value(QStringLiteral("protein"));
    grams.fatG = byName.value(QStringLiteral("fat"));
    grams.carbsG = byName.value(QStringLiteral("carbs"));
    return grams;
}

} // namespace localbackend
