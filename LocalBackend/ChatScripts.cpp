#include "ChatScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

// The resource lives in a static library: register it before first use.
static void initScriptsResource() {
    Q_INIT_RESOURCE(LocalBackend);
}

namespace localbackend {

namespace {

ChatScripts::Step readStep(const QJsonObject& json) {
    ChatScripts::Step step;
    if (json.contains(QStringLiteral("tool"))) {
        step.kind = ChatScripts::Step::Kind::tool;
        step.toolName = json.value(QStringLiteral("tool")).toString();
        step.toolInput = json.value(QStringLiteral("input")).toObject();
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
    static const QRegularExpression digits(QStringLiteral("(?<!\\d)\\d{8,14}(?!\\d)"));
    return digits.match(text).captured(0);
}

const ChatScripts::Script& ChatScripts::pick(const QString& userText, int imageCount) const {
    const QString special = imageCount > 0                   ? QStringLiteral("images")
                            : !barcodeIn(userText).isEmpty() ? QStringLiteral("barcode")
                                                             : QString();
    for (const Script& script : m_scripts) {
        if (!special.isEmpty() && script.match == special)
            return script;
    }
    const QString text = userText.toLower();
    for (const Script& script : m_scripts) {
        if (!script.match.isEmpty())
            continue;
        for (const QString& keyword : script.keywords) {
            if (!keyword.isEmpty() && text.contains(keyword))
                return script;
        }
    }
    return m_fallback;
}

} // namespace localbackend
