#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace localbackend {

// The scripted assistant's repertoire, read from one JSON file (scripts.json,
// built into the program). Each script names the words that select it, the
// reasoning and text it streams, and at most one tool call with its input.
// The first script whose keyword occurs in the user's words wins; the
// fallback answers everything else.
class ChatScripts {
public:
    struct Script {
        QString name;
        QStringList keywords; // lower case; matched as substrings
        QString reasoning;
        QString before; // text ahead of the tool call
        std::optional<QString> toolName;
        QJsonObject toolInput;
        // Text after the tool call; "{output.a.b}" is replaced by that value
        // of the tool's output.
        QString after;
    };

    // Reads a scripts file. Throws std::runtime_error when it does not read.
    static ChatScripts fromJson(const QByteArray& json);
    // The scripts built into the program.
    static ChatScripts builtIn();

    const Script& pick(const QString& userText) const;
    const QList<Script>& scripts() const { return m_scripts; }

private:
    QList<Script> m_scripts;
    Script m_fallback;
};

} // namespace localbackend
