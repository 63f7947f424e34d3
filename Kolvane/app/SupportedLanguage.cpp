/*
 * Holds the fixed catalogue of reply languages as a list and looks records up by code. The hash is
 * built from the list on first use, so the list is the one place to edit.
 */
#include "app/SupportedLanguage.h"

const QList<SupportedLanguage>& SupportedLanguage::all() {
    // A function-local static: built on the first call, and the reference stays valid until the
    // program's static objects are destroyed.
    static const QList<SupportedLanguage> languages{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ro"), QStringLiteral("Romanian")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("uk"), QStringLiteral("Ukrainian")},
        {QStringLiteral("tr"), QStringLiteral("Turkish")},
        {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("hi"), QStringLiteral("Hindi")},
        {QStringLiteral("zh"), QStringLiteral("Chinese")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("he"), QStringLiteral("Hebrew")},
        {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("el"), QStringLiteral("Greek")},
    };
    return languages;
}

const QHash<QString, SupportedLanguage>& SupportedLanguage::byCode() {
    static const QHash<QString, SupportedLanguage> map = [] {
        QHash<QString, SupportedLanguage> byCode;
        for (const SupportedLanguage& language : all()) {
            // A code listed twice stops a debug build here; with asserts off, insert would let the
            // later record replace the earlier one.
            Q_ASSERT(!byCode.contains(language.code));
            byCode.insert(language.code, language);
        }
        return byCode;
    }();
    return map;
}

std::optional<SupportedLanguage> SupportedLanguage::find(const QString& code) {
    // constFind adds nothing for an unknown code: "de" gives German, while "DE" gives none.
    const auto it = byCode().constFind(code);
    if (it == byCode().constEnd())
        return std::nullopt;
    return *it;
}
