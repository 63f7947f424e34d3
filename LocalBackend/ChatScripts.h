#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace localbackend {

// The scripted assistant's repertoire, read from one JSON file (scripts.json,
// built into the program). Each script names the words that select it, the
// reasoning it streams, and its steps: text blocks, tool calls (run against
// the user's data, or with a fixed output or error) and stream errors.
// A message with images picks the "images" script, one holding a barcode
// (8 to 14 digits) the "barcode" script; otherwise the first script whose
// keyword occurs in the user's words wins, and the fallback answers the rest.
class ChatScripts {
public:
    struct Step {
        enum class Kind {
            text,
            tool,
            error
        };
        Kind kind = Kind::text;
        // text: "{output.a.b}" is replaced by that value of the last tool's
        // output, "{imageCount}" and "{barcode}" by what the message held;
        // "{output.a.b:food:foods}" and "{imageCount:image:images}" by the
        // word for that count; "{day}", "{theDay}" and "{Day}" name the
        // turn's day ("today", "tomorrow", "yesterday", else its date: "on
        // Monday 21 December" and "Monday 21 December").
        // error: the stream error's text.
        QString text;
        // text: said only when the last tool's output holds true at this
        // dotted path ("current.isDefault"), or with `unlessOutput` only when
        // it does not.
        std::optional<QString> ifOutput;
        bool unlessOutput = false;
        QString toolName;
        QJsonObject toolInput;
        std::optional<QJsonValue> fixedOutput; // sent as is, the tool is not run
        std::optional<QString> outputError;    // sent as the tool's error
        std::optional<int> pauseMs;            // before the tool's output
    };

    struct Script {
        QString name;
        QStringList keywords; // lower case; matched as substrings
        QString match;        // "images", "barcode" or "macros" for the special scripts
        QString reasoning;
        QList<Step> steps;
        std::optional<int> pauseMs; // between frames, instead of the setting
        bool failFirstTry = false;  // the first try of a message ends in an error
        QString effect;             // "settleDay"
    };

    // Reads a scripts file. Throws std::runtime_error when it does not read.
    static ChatScripts fromJson(const QByteArray& json);
    // The scripts built into the program.
    static ChatScripts builtIn();

    const Script& pick(const QString& userText, int imageCount = 0) const;
    const QList<Script>& scripts() const { return m_scripts; }

    // The first run of 8 to 14 digits in `text`, empty when there is none.
    static QString barcodeIn(const QString& text);

    // Protein, fat and carbohydrate in grams, read from three gram figures in
    // `text` ("160g protein, 70g fat, 200g carbs"): a figure next to a
    // macro's name is that macro's; figures without a name fill the others
    // in the order protein, fat, carbs. None when `text` holds fewer than
    // three gram figures.
    struct MacroGrams {
        double proteinG = 0;
        double fatG = 0;
        double carbsG = 0;
        bool named = false; // some figure was next to a macro's name
    };
    static std::optional<MacroGrams> macroGramsIn(const QString& text);

private:
    QList<Script> m_scripts;
    Script m_fallback;
};

} // namespace localbackend
