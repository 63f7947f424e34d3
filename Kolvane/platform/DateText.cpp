#include "platform/DateText.h"

#include <QHash>
#include <QMutex>

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace {

struct StyleForm {
    const char* skeleton;  // the fields, in ICU's skeleton letters; none for the medium date
    const char* inCLocale; // the same fields as a Qt pattern, in the order named
};

StyleForm form(DateText::Style style) {
    switch (style) {
    case DateText::Style::weekdayDayMonth:
        return {"EEEdMMM", "ddd d MMM"};
    case DateText::Style::dayMonth:
        return {"dMMM", "d MMM"};
    case DateText::Style::dayMonthShortYear:
        return {"dMMMyy", "d MMM yy"};
    case DateText::Style::dayMonthYear:
        return {"dMMMy", "d MMM yyyy"};
    case DateText::Style::weekdayDayMonthYear:
        return {"EEEdMMMy", "ddd d MMM yyyy"};
    case DateText::Style::medium:
        return {nullptr, "d MMM yyyy"};
    }
    return {"dMMMy", "d MMM yyyy"};
}

bool isPatternLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// One run of an ICU pattern letter as the Qt field that writes the same
// thing; a field a date-only pattern has no use for (an era, a time) is
// left out.
QString qtField(char16_t letter, qsizetype count) {
    switch (letter) {
    case u'E':
    case u'c':
    case u'e':
        return count == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case u'd':
        return count == 1 ? QStringLiteral("d") : QStringLiteral("dd");
    case u'M':
    case u'L':
        switch (count) {
        case 1:
            return QStringLiteral("M");
        case 2:
            return QStringLiteral("MM");
        case 4:
            return QStringLiteral("MMMM");
        default:
            return QStringLiteral("MMM");
        }
    case u'y':
    case u'Y':
    case u'u':
    case u'U':
    case u'r':
        return count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    default:
        return {};
    }
}

// ICU's pattern syntax in Qt's: fields mapped, and every literal that holds
// a letter or a quote quoted, so that Qt never reads it as a field.
QString toQtPattern(const QString& icu) {
    QString out;
    QString literal;
    const auto flush = [&] {
        if (literal.isEmpty())
            return;
        bool quote = false;
        for (const QChar c : literal)
            quote = quote || c.isLetter() || c == u'\'';
        if (quote)
            out += QLatin1Char('\'') + QString(literal).replace(u'\'', QStringLiteral("''")) +
                   QLatin1Char('\'');
        else
            out += literal;
        literal.clear();
    };
    for (qsizetype i = 0; i < icu.size();) {
        const QChar c = icu[i];
        if (c == u'\'') {
            if (i + 1 < icu.size() && icu[i + 1] == u'\'') {
                literal += u'\'';
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            while (j < icu.size()) {
                if (icu[j] == u'\'') {
                    if (j + 1 < icu.size() && icu[j + 1] == u'\'') {
                        literal += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += icu[j++];
            }
            i = j + 1;
            continue;
        }
        if (isPatternLetter(c)) {
            qsizetype count = 1;
            while (i + count < icu.size() && icu[i + count] == c)
                ++count;
            flush();
            out += qtField(c.unicode(), count);
            i += count;
            continue;
        }
        literal += c;
        ++i;
    }
    flush();
    return out;
}

QString fromUnicodeString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The locale's medium date pattern in the Gregorian calendar; empty when ICU
// has none.
QString mediumPattern(const icu::Locale& locale) {
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return fromUnicodeString(pattern);
}

// The locale's best pattern for the skeleton (the medium date without one)
// in the Gregorian calendar (the calendar Qt writes dates in); empty when
// ICU has none.
QString localePattern(const QLocale& locale, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1() + "-u-ca-gregory";
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status))
        return {};
    if (!skeleton)
        return mediumPattern(icuLocale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString best =
        generator->getBestPattern(icu::UnicodeString(skeleton, -1, US_INV), status);
    if (U_FAILURE(status))
        return {};
    return fromUnicodeString(best);
}

} // namespace

QString DateText::pattern(Style style, const QLocale& locale) {
    const StyleForm styleForm = form(style);
    if (locale.language() == QLocale::C)
        return QString::fromLatin1(styleForm.inCLocale);
    // A pattern generator takes a while to load; each locale's patterns are
    // worked out once and kept (a handful of short strings per locale).
    static QMutex mutex;
    static QHash<QString, QString> known;
    const QString key = locale.bcp47Name() + u'/' + QString::number(int(style));
    {
        const QMutexLocker lock(&mutex);
        const auto found = known.constFind(key);
        if (found != known.constEnd())
            return *found;
    }
    QString qtPattern = toQtPattern(localePattern(locale, styleForm.skeleton));
    if (qtPattern.isEmpty())
        qtPattern = QString::fromLatin1(styleForm.inCLocale);
    const QMutexLocker lock(&mutex);
    known.insert(key, qtPattern);
    return qtPattern;
}

QString DateText::format(const QDate& date, Style style, const QLocale& locale) {
    return locale.toString(date, pattern(style, locale));
}

QString DateText::dayKey(const QString& key, Style style, const QLocale& locale) {
    const QDate date = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || key.size() != 10)
        return key;
    return format(date, style, locale);
}
