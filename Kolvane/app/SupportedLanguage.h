#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A language the assistant can reply in: its two-letter code, which is stored
// and sent, and its English name, which is shown. Its identity is its code;
// two records are equal only when code and name both are.
struct SupportedLanguage {
    QString code;
    QString name;

    QString id() const { return code; }
    friend bool operator==(const SupportedLanguage&, const SupportedLanguage&) = default;

    // The twenty languages, in the order pickers list them (English first).
    static const QList<SupportedLanguage>& all();
    // The catalogue by code, built once.
    static const QHash<QString, SupportedLanguage>& byCode();
    // The record of `code`, compared exactly (case and blanks count).
    static std::optional<SupportedLanguage> find(const QString& code);
};

inline size_t qHash(const SupportedLanguage& language, size_t seed = 0) {
    return qHashMulti(seed, language.code, language.name);
}
