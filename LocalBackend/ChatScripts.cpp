#include "ChatScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

// The resource lives in a static library: register it before first use.
static void initScriptsResource() {
    Q_INIT_RESOURCE(LocalBackend);
}

namespace localbackend {

namespace {

ChatScripts::Script readScript(const QJsonObject& json) {
    ChatScripts::Script script;
    script.name = json.value(QStringLiteral("name")).toString();
    for (const QJsonValue& keyword : json.value(QStringLiteral("keywords")).toArray())
        script.keywords.append(keyword.toString().toLower());
    script.reasoning = json.value(QStringLiteral("reasoning")).toString();
    script.before = json.value(QStringLiteral("before")).toString();
    const QJsonObject tool = json.value(QStringLiteral("tool")).toObject();
    if (tool.contains(QStringLiteral("name"))) {
        script.toolName = tool.value(QStringLiteral("name")).toString();
        script.toolInput = tool.value(QStringLiteral("input")).toObject();
    }
    script.after = json.value(QStringLiteral("after")).toString();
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

const ChatScripts::Script& ChatScripts::pick(const QString& userText) const {
    const QString text = userText.toLower();
    for (const Script& script : m_scripts) {
        for (const QString& keyword : script.keywords) {
            if (!keyword.isEmpty() && text.contains(keyword))
                return script;
        }
    }
    return m_fallback;
}

} // namespace localbackend
