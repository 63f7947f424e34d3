#pragma once

#include "net/JSONValue.h"

#include <QString>

#include <optional>

// A "proposeLanguagePreference" call: the language the user writes in, as a
// code for the backend and a name for the texts.
struct LanguagePromptOutput {
    QString detectedCode;
    QString detectedName;
    QString userMessage; // required, never shown

    // Nothing when the output is not an object or one of the three keys is
    // missing or not a string.
    static std::optional<LanguagePromptOutput> fromToolOutput(const JSONValue& output);

    friend bool operator==(const LanguagePromptOutput&, const LanguagePromptOutput&) = default;
};
