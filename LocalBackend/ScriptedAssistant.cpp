/*
 * Plays a scripted chat answer for one turn. answerTurn picks a script for the last user message,
 * walks its steps, runs tool steps against the day services through runTool, and records the
 * result twice: as frames to stream and as message parts to store. The output or failure of the
 * latest tool step is carried forward, so later text steps can fill placeholders from it. The
 * turn's Delivery stores the conversation once, when the last frame is sent or the delivery stops,
 * and partsSent rebuilds a cut-off answer from its frames. A scripted first-try failure returns
 * before any tool runs and stores nothing.
 */
#include "ScriptedAssistant.h"

#include "BackendStore.h"
#include "ChatService.h"
#include "DayRules.h"
#include "DayService.h"
#include "FoodService.h"
#include "MealEntryService.h"
#include "MealPlanService.h"
#include "MemoryService.h"
#include "RouteError.h"
#include "TargetService.h"
#include "WeightService.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <utility>

namespace localbackend {

namespace {

// The type goes in last, so it replaces any "type" already among the fields.
QJsonObject frame(const QString& type, QJsonObject fields = {}) {
    fields.insert(QStringLiteral("type"), type);
    return fields;
}

// The first whole number in the user's words ("log 2 eggs"), 1 without one.
int countIn(const QString& text) {
    // The word boundaries allow one or two digits standing alone: "log 2 eggs" gives 2, while
    // "200" has no match and so counts as 1.
    static const QRegularExpression number(QStringLiteral("\\b(\\d{1,2})\\b"));
    const QRegularExpressionMatch match = number.match(text);
    const int n = match.hasMatch() ? match.captured(1).toInt() : 1;
    // A zero in the text also becomes 1, so an amount multiplied by this count cannot vanish.
    return n >= 1 ? n : 1;
}

// Whole numbers print without decimals and others with one: 4.0 reads "4" and 11.3 reads "11.3".
// Booleans, null, arrays, objects and missing values give an empty string, which fill takes as "no
// value here".
QString textOf(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number == std::floor(number))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'f', 1);
    }
    if (value.isString())
        return value.toString();
    return {};
}

} // namespace

// m_memories and m_checkupLog are not set here. The code that uses them tests them first, so an
// assistant without them still answers.
ScriptedAssistant::ScriptedAssistant(ChatScripts scripts, DayServices day, ChatService& chat)
    : m_scripts(std::move(scripts))
    , m_day(day)
    , m_chat(chat) {}

// Walks backwards to the newest message with the role "user" and joins its text parts with spaces.
// If that message has no text, the result is empty; older messages are not searched.
QString ScriptedAssistant::lastUserText(const QJsonObject& body) {
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() != QLatin1String("user"))
            continue;
        QStringList texts;
        for (const QJsonValue& part : message.value(QStringLiteral("parts")).toArray()) {
            if (part.toObject().value(QStringLiteral("type")).toString() == QLatin1String("text"))
                texts.append(part.toObject().value(QStringLiteral("text")).toString());
        }
        return texts.join(u' ');
    }
    return {};
}

QStringList ScriptedAssistant::pieces(const QString& text) {
    QStringList out;
    QString current;
    int words = 0;
    for (const QChar c : text) {
        current.append(c);
        if (c == u' ' && ++words == 3) {
            out.append(current);
            current.clear();
            words = 0;
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// Copies the text between matches unchanged and puts each placeholder's value in its place. A path
// that leads to no number or string leaves the placeholder standing as written.
QString ScriptedAssistant::fill(const QString& text, const QJsonObject& output) {
    // "{output.a.b}" is the value; "{output.a.b:food:foods}" is the word for
    // that count, so a count reads "1 food" and "3 foods";
    // "{output.a.b|g to go|g over}" is the amount without its sign and the
    // words for its side, so -11.3 reads "11.3 g over" and 4 "4 g to go".
    static const QRegularExpression placeholder(QStringLiteral(
        "\\{output((?:\\.\\w+)+)(?::([^:{}|]+):([^:{}|]+)|\\|([^{}|]+)\\|([^{}|]+))?\\}"));
    // last marks the end of the text already copied; the remainder after the final match is added
    // on return.
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        QJsonValue value = output;
        // Group 1 is ".a.b", so the leading dot is dropped before the split. A missing key gives
        // an undefined value whose toObject() is empty, so a wrong path falls through without an
        // error.
        for (const QString& key : match.captured(1).mid(1).split(u'.'))
            value = value.toObject().value(key);
        QString filled = textOf(value);
        // The singular and plural form yields the word alone, so a script writes the number with a
        // placeholder of its own beside it.
        if (!filled.isEmpty() && match.hasCaptured(2))
            filled = pluralWord(value.toDouble(), match.captured(2), match.captured(3));
        // The sign picks the words and is then dropped, and zero takes the first wording: 0 reads
        // "0 g to go". A value that is not a number keeps its plain text.
        if (value.isDouble() && match.hasCaptured(4))
            filled = textOf(std::abs(value.toDouble())) + u' ' +
                     (value.toDouble() < 0 ? match.captured(5) : match.captured(4));
        result += filled.isEmpty() ? match.captured(0) : filled;
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// Fills "{name}" with the count and "{name:one:many}" with the matching word. With a count of 2,
// "{imageCount} {imageCount:photo:photos}" reads "2 photos".
QString ScriptedAssistant::fillCount(const QString& text, const QString& name, int count) {
    static const QRegularExpression placeholder(
        QStringLiteral("\\{(\\w+)(?::([^:{}]+):([^:{}]+))?\\}"));
    QString result;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Skipping leaves last where it was, so a placeholder with another name is copied
        // unchanged along with the text around it.
        if (match.captured(1) != name)
            continue;
        result += text.mid(last, match.capturedStart() - last);
        result += match.hasCaptured(2) ? pluralWord(count, match.captured(2), match.captured(3))
                                       : QString::number(count);
        last = match.capturedEnd();
    }
    return result + text.mid(last);
}

// Puts the turn's day into words relative to today. Yesterday, today and tomorrow stand alone,
// while other days read as a weekday with day and month, and "{day}" then adds "on " in front.
QString ScriptedAssistant::fillDay(const QString& text, const QString& date, const QString& today) {
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    // daysTo gives 0 when either date cannot be parsed, so such input reads as "today". That also
    // keeps noun from being empty, which the access to its first character below needs.
    const qint64 fromToday = QDate::fromString(today, QStringLiteral("yyyy-MM-dd")).daysTo(day);
    // Names of days and months in English, as the scripts are written.
    const QString named = QLocale::c().toString(day, QStringLiteral("dddd d MMMM"));
    QString noun = fromToday == 0    ? QStringLiteral("today")
                   : fromToday == 1  ? QStringLiteral("tomorrow")
                   : fromToday == -1 ? QStringLiteral("yesterday")
                                     : named;
    const bool relative = fromToday >= -1 && fromToday <= 1;
    QString capital = noun;
    capital[0] = capital[0].toUpper();
    QString out = text;
    // The replacements are case-sensitive, so "{day}" and "{Day}" stay apart. Only "{day}" gets
    // the "on "; the other two take the bare name.
    out.replace(QStringLiteral("{day}"), relative ? noun : QStringLiteral("on ") + named);
    out.replace(QStringLiteral("{theDay}"), noun);
    out.replace(QStringLiteral("{Day}"), capital);
    return out;
}

// Only exactly 1 is singular: 0, 1.5 and -1 take the plural word.
QString ScriptedAssistant::pluralWord(double count, const QString& one, const QString& many) {
    return count == 1 ? one : many;
}

// Looks at the same message as lastUserText and counts its parts of type "file". The count helps
// to pick the script and fills "{imageCount}".
int ScriptedAssistant::lastUserImageCount(const QJsonObject& body) {
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value(QStringLiteral("role")).toString() != QLatin1String("user"))
            continue;
        int count = 0;
        for (const QJsonValue& part : message.value(QStringLiteral("parts")).toArray()) {
            if (part.toObject().value(QStringLiteral("type")).toString() == QLatin1String("file"))
                ++count;
        }
        return count;
    }
    return 0;
}

// Works out gram amounts for a plan in one of two ways: from macros written in the user's text, or
// from a share of what is left of the day. The second way does not look at closed meals, so
// openMeals filters the result afterwards.
QJsonArray ScriptedAssistant::sizedMeals(const QJsonObject& input, const QString& userId,
                                         const QString& date, const QString& userText) {
    // The catalogue's values per 100 g of the foods a sized plan uses.
    struct Per100 {
        // Zeros stand for a food that was not found. The divisions below test for them before they
        // use a value as a divisor.
        double proteinG = 0, fatG = 0, carbsG = 0, kcal = 0;
    };
    const auto per100 = [&](const QString& foodId, const QString& name) {
        // The search goes by name and may return several foods, so the id decides which one's
        // values are used.
        for (const QJsonValue& found :
             m_day.foods.searchFoods(userId, name).value(QStringLiteral("results")).toArray()) {
            if (found[QStringLiteral("id")].toString() == foodId)
                return Per100{found[QStringLiteral("proteinG")].toDouble(),
                              found[QStringLiteral("fatG")].toDouble(),
                              found[QStringLiteral("carbsG")].toDouble(),
                              found[QStringLiteral("kcalPer100g")].toDouble()};
        }
        return Per100{};
    };
    const Per100 chicken = per100(QStringLiteral("food-chicken"), QStringLiteral("Chicken"));
    const Per100 rice = per100(QStringLiteral("food-rice"), QStringLiteral("rice"));
    const Per100 oil = per100(QStringLiteral("food-olive-oil"), QStringLiteral("Olive oil"));
    const Per100 oats = per100(QStringLiteral("food-oats"), QStringLiteral("oats"));

    QJsonArray meals;
    const auto add = [&](const QString& mealType, const char* foodId, double grams) {
        // Amounts are rounded to whole grams before the test, so 0.4 g is dropped and 0.6 g
        // becomes 1 g. A food with nothing to give therefore leaves no empty entry in the plan.
        grams = std::round(grams);
        if (grams >= 1)
            meals.append(QJsonObject{{QStringLiteral("mealType"), mealType},
                                     {QStringLiteral("foodId"), QString::fromLatin1(foodId)},
                                     {QStringLiteral("amountG"), grams}});
    };
    // Rice brings the carbohydrate, chicken the protein the rice leaves, oil
    // the fat the two leave: the macros come out as asked, to the gram.
    const auto solve = [&](double proteinG, double fatG, double carbsG) {
        // The order matters, as each food is reckoned from what the earlier ones leave. Suppose
        // rice holds 25 g carbohydrate and 3 g protein per 100 g, chicken 30 g protein and 3 g
        // fat, oil 100 g fat. For 36 g protein, 10 g fat and 50 g carbohydrate, rice is 200 g,
        // chicken (36 - 6) / 30 * 100 = 100 g, and oil (10 - 3) / 100 * 100 = 7 g.
        const double riceG = rice.carbsG > 0 ? std::max(0.0, carbsG / rice.carbsG * 100) : 0.0;
        const double chickenG =
            chicken.proteinG > 0
                ? std::max(0.0, (proteinG - rice.proteinG * riceG / 100) / chicken.proteinG * 100)
                : 0.0;
        const double oilG =
            oil.fatG > 0
                ? std::max(0.0, (fatG - rice.fatG * riceG / 100 - chicken.fatG * chickenG / 100) /
                                    oil.fatG * 100)
                : 0.0;
        // The order chicken, rice, oil is shared by kcalOf and by the places that unpack the
        // result; a change here must be made there too.
        return std::array<double, 3>{chickenG, riceG, oilG};
    };
    const auto kcalOf = [&](const std::array<double, 3>& grams) {
        return (chicken.kcal * grams[0] + rice.kcal * grams[1] + oil.kcal * grams[2]) / 100;
    };
    // The macros asked for, within `budgetKcal`. The foods carry calories of
    // their own, more than their macros count (4 kcal a gram of protein and
    // carbohydrate, 9 of fat), so amounts that hit the macros to the gram
    // can overshoot calories reckoned from the macros. Then every macro gives
    // way in proportion to the calories a gram of it costs in these foods,
    // the least change in grams that meets the budget; whole grams are
    // rounded down, so the calories stay within it.
    const auto fit = [&](double proteinG, double fatG, double carbsG, double budgetKcal) {
        // Amounts that already meet the budget keep their macros and are only rounded down below.
        std::array<double, 3> grams = solve(proteinG, fatG, carbsG);
        const double over = kcalOf(grams) - budgetKcal;
        if (over > 0) {
            // What a gram of each macro costs: oil holds fat alone, chicken
            // protein and its fat, rice carbohydrate and the other two.
            const double fatCost = oil.fatG > 0 ? oil.kcal / oil.fatG : 9;
            // The fat's calories are taken out first, so fatCost must be known by now. Chicken
            // with 150 kcal, 3 g fat and 30 g protein, at 9 kcal a gram of fat, gives (150 - 27) /
            // 30 = 4.1 kcal a gram of protein.
            const double proteinCost =
                chicken.proteinG > 0 ? (chicken.kcal - chicken.fatG * fatCost) / chicken.proteinG
                                     : 4;
            const double carbsCost =
                rice.carbsG > 0
                    ? (rice.kcal - rice.proteinG * proteinCost - rice.fatG * fatCost) / rice.carbsG
                    : 4;
            const double norm =
                proteinCost * proteinCost + fatCost * fatCost + carbsCost * carbsCost;
            // Each macro drops by step times its own cost, which lowers the calories by step times
            // norm, and that is exactly the excess. With costs of 4, 9 and 4 the norm is 16 + 81 +
            // 16 = 113, so 113 kcal too many give a step of 1: 4 g less protein, 9 g less fat and
            // 4 g less carbohydrate.
            const double step = norm > 0 ? over / norm : 0;
            // The sum above holds while no macro or food is held at zero. Where one is, the plan
            // can still exceed the budget, and the scaling below deals with that.
            grams = solve(std::max(0.0, proteinG - step * proteinCost),
                          std::max(0.0, fatG - step * fatCost),
                          std::max(0.0, carbsG - step * carbsCost));
        }
        // Rounding down can only lower the calories; rounding to the nearest gram could push a
        // plan that just fits over its budget.
        for (double& g : grams)
            g = std::floor(g);
        // Foods the solution had to leave at nothing: all of them give way.
        const double kcal = kcalOf(grams);
        if (kcal > budgetKcal) {
            // All three amounts shrink by one factor: 500 kcal against a budget of 400 gives 0.8.
            // A budget of zero empties the plan.
            const double scale = budgetKcal > 0 ? budgetKcal / kcal : 0;
            for (double& g : grams)
                g = std::floor(g * scale);
        }
        return grams;
    };

    // Meals already eaten or skipped today take nothing: saving the plan
    // would leave them alone.
    const QSet<QString> closed = m_day.plans.closedMealTypes(userId, date);
    const auto open = [&](const QString& mealType) { return !closed.contains(mealType); };

    if (input.value(QStringLiteral("sizedTo")).toString() == QLatin1String("userMacros")) {
        // The macros the user gave: oats for breakfast, then lunch and dinner
        // share the rest (the one of them still open takes all of it).
        const std::optional<ChatScripts::MacroGrams> asked = ChatScripts::macroGramsIn(userText);
        double proteinG = asked ? asked->proteinG : 0;
        double fatG = asked ? asked->fatG : 0;
        double carbsG = asked ? asked->carbsG : 0;
        const double oatsG = 80;
        // Breakfast is added only if 80 g of oats fit within all three macros. That keeps the
        // amounts passed on to solve from going negative.
        if (open(QStringLiteral("breakfast")) && proteinG >= oats.proteinG * oatsG / 100 &&
            fatG >= oats.fatG * oatsG / 100 && carbsG >= oats.carbsG * oatsG / 100) {
            add(QStringLiteral("breakfast"), "food-oats", oatsG);
            proteinG -= oats.proteinG * oatsG / 100;
            fatG -= oats.fatG * oatsG / 100;
            carbsG -= oats.carbsG * oatsG / 100;
        }
        const auto [chickenG, riceG, oilG] = solve(proteinG, fatG, carbsG);
        // With just one of the two meals open nothing is split; with neither open, the loop adds
        // nothing.
        const bool both = open(QStringLiteral("lunch")) && open(QStringLiteral("dinner"));
        for (const QString& meal : {QStringLiteral("lunch"), QStringLiteral("dinner")}) {
            if (!open(meal))
                continue;
            const bool lunch = meal == QLatin1String("lunch");
            const auto half = [&](double grams) {
                if (!both)
                    return grams;
                // Dinner takes what lunch leaves, so the halves add up to the total. 101 g splits
                // into 51 and 50, where rounding each half by itself would give 51 twice.
                return lunch ? std::round(grams / 2) : grams - std::round(grams / 2);
            };
            add(meal, "food-chicken", half(chickenG));
            add(meal, "food-rice", half(riceG));
            add(meal, "food-olive-oil", half(oilG));
        }
    } else {
        // A share of what is left of the day's targets, as the day counts it.
        const QString meal = input.value(QStringLiteral("meal")).toString(QStringLiteral("dinner"));
        const double share = input.value(QStringLiteral("share")).toDouble(1);
        const QJsonObject day = m_day.days.todayTotals(userId, date);
        const QJsonObject left = day.value(QStringLiteral("remaining")).toObject();
        const auto part = [&](const char* key) {
            // A macro already exceeded counts as nothing left: -10 g gives 0, while 40 g with a
            // share of 0.5 gives 20 g.
            return std::max(0.0, left.value(QLatin1String(key)).toDouble() * share);
        };
        // The calories too: the plan stays within its share of what is left,
        // as the day counts it (whole target less whole eaten).
        const double budgetKcal =
            std::max(0.0, day.value(QStringLiteral("remainingKcal")).toDouble() * share);
        const auto [chickenG, riceG, oilG] =
            fit(part("proteinG"), part("fatG"), part("carbsG"), budgetKcal);
        add(meal, "food-chicken", chickenG);
        add(meal, "food-rice", riceG);
        add(meal, "food-olive-oil", oilG);
        // Nothing left to fill but a few calories: a light plate of
        // vegetables, no more than they allow.
        if (meals.isEmpty()) {
            const double kcal =
                per100(QStringLiteral("food-broccoli"), QStringLiteral("Broccoli")).kcal;
            // At 35 kcal per 100 g, 21 kcal left allow 60 g, and the plate stops at 150 g. When
            // less than a gram fits, add drops it and the plan stays empty.
            add(meal, "food-broccoli",
                kcal > 0 ? std::min(150.0, std::floor(budgetKcal / kcal * 100)) : 150.0);
        }
        // Returning here keeps this plan away from the fixed 150 g plate below, which takes no
        // account of the calorie budget.
        return meals;
    }
    // Nothing left to fill: a light plate of vegetables.
    if (meals.isEmpty())
        add(input.value(QStringLiteral("meal")).toString(QStringLiteral("dinner")), "food-broccoli",
            150);
    return meals;
}

// Gets the meals from sizedMeals when the input asks for sizing, or else as the script lists them,
// and drops those whose meal type is closed. plansNothing and runTool both go through here, so the
// choice of script and the plan follow the same rule.
QJsonArray ScriptedAssistant::openMeals(const QJsonObject& input, const QString& userId,
                                        const QString& date, const QString& userText) {
    const QJsonArray meals = input.contains(QStringLiteral("sizedTo"))
                                 ? sizedMeals(input, userId, date, userText)
                                 : input.value(QStringLiteral("meals")).toArray();
    const QSet<QString> closed = m_day.plans.closedMealTypes(userId, date);
    QJsonArray open;
    for (const QJsonValue& meal : meals) {
        if (!closed.contains(meal[QStringLiteral("mealType")].toString()))
            open.append(meal);
    }
    return open;
}

// Runs one tool by name and returns its output. input is changed in place wherever the tool works
// with something other than the scripted values, because answerTurn streams and stores it
// afterwards as the call's input. Failures leave as a RouteError, whose code answerTurn reports.
QJsonObject ScriptedAssistant::runTool(const QString& name, QJsonObject& input,
                                       const QString& userId, const QString& date,
                                       const QString& userText) {
    if (name == QLatin1String("proposeMealPlan")) {
        // A plan proposes only the meals still open, so that what a user
        // saves is what lands in the day.
        const bool toUserMacros =
            input.value(QStringLiteral("sizedTo")).toString() == QLatin1String("userMacros");
        input = {{QStringLiteral("meals"), openMeals(input, userId, date, userText)}};
        // A plan sized to the macros the user gave is measured against them:
        // what is left is left of the numbers it was planned to.
        const std::optional<ChatScripts::MacroGrams> asked =
            toUserMacros ? ChatScripts::macroGramsIn(userText) : std::nullopt;
        // Stays empty unless the plan was sized to the user's own macros. The calories are
        // reckoned at 4, 4 and 9 per gram: 150 g protein, 200 g carbohydrate and 60 g fat make 600
        // + 800 + 540 = 1940.
        QJsonObject against;
        if (asked)
            against = {{QStringLiteral("kcal"),
                        static_cast<qint64>(std::llround(4 * asked->proteinG + 4 * asked->carbsG +
                                                         9 * asked->fatG))},
                       {QStringLiteral("proteinG"), asked->proteinG},
                       {QStringLiteral("carbsG"), asked->carbsG},
                       {QStringLiteral("fatG"), asked->fatG}};
        return m_day.plans.proposeMealPlan(userId, date,
                                           input.value(QStringLiteral("meals")).toArray(), against);
    }
    if (name == QLatin1String("getTodayTotals"))
        return m_day.days.todayTotals(userId, date);
    if (name == QLatin1String("getMealPlan"))
        return m_day.plans.mealPlan(userId, date);
    if (name == QLatin1String("searchFoods"))
        return m_day.foods.searchFoods(userId, input.value(QStringLiteral("query")).toString());
    if (name == QLatin1String("logWeight")) {
        // "I weigh 72.4 kg": the first number in the user's words.
        if (input.contains(QStringLiteral("fromText"))) {
            // Accepts a comma as the decimal sign too: "72,4" becomes 72.4. Text without a number
            // passes 0 on to logWeight.
            static const QRegularExpression number(QStringLiteral("(\\d+(?:[.,]\\d+)?)"));
            const QRegularExpressionMatch match = number.match(userText);
            input = {{QStringLiteral("weightKg"),
                      match.hasMatch() ? match.captured(1).replace(u',', u'.').toDouble() : 0.0}};
        }
        return m_day.weights.logWeight(userId, date,
                                       input.value(QStringLiteral("weightKg")).toDouble());
    }
    if (name == QLatin1String("updateFood"))
        return m_day.foods.updateFood(userId, input.value(QStringLiteral("id")).toString(),
                                      input.value(QStringLiteral("changes")).toObject());
    if (name == QLatin1String("deleteMealEntries"))
        return m_day.entries.deleteFirstPlannedEntry(userId, date);
    if (name == QLatin1String("setDayType")) {
        // The turn's date goes into the input so that the streamed call names the day it acted on.
        input.insert(QStringLiteral("date"), date);
        return m_day.targets.setDayType(
            userId, input.value(QStringLiteral("targetTypeId")).toString(), date);
    }
    if (name == QLatin1String("setMacroTargets")) {
        // Works on a copy, so the effective date reaches the service while the streamed input
        // keeps the scripted fields.
        QJsonObject body = input;
        body.insert(QStringLiteral("effectiveDate"), date);
        QJsonObject output = m_day.targets.setMacroTargets(userId, body);
        output.insert(QStringLiteral("ok"), true);
        return output;
    }
    if (name == QLatin1String("commitMealPlan")) {
        input.insert(QStringLiteral("planDate"), date);
        return m_day.plans.commitMealPlan(userId, date,
                                          input.value(QStringLiteral("meals")).toArray(), false);
    }
    if (name == QLatin1String("updateMealEntries") || name == QLatin1String("verifyMealEntries")) {
        // The day's first planned entry: moved to another meal, or eaten.
        const QJsonArray entries = m_day.days.dayState(userId, date)
                                       .value(QStringLiteral("plan"))
                                       .toObject()
                                       .value(QStringLiteral("entries"))
                                       .toArray();
        QJsonObject planned;
        for (const QJsonValue& entry : entries) {
            // Entries already verified count as eaten and are passed over; the first unverified
            // one is used.
            if (!entry.toObject().value(QStringLiteral("verified")).toBool()) {
                planned = entry.toObject();
                break;
            }
        }
        // The exception ends this call only: answerTurn turns it into a tool error and goes on
        // with the script.
        if (planned.isEmpty())
            throw RouteError::toolError(QStringLiteral("no_planned_entries"));
        const QString id = planned.value(QStringLiteral("id")).toString();
        if (name == QLatin1String("verifyMealEntries")) {
            input = {{QStringLiteral("ids"), QJsonArray{id}}};
            return m_day.entries.verifyMealEntries(userId, QJsonArray{id});
        }
        // A snack moves to dinner and anything else to snack, so the edit changes the meal type
        // whichever entry comes first.
        const QString to =
            planned.value(QStringLiteral("mealType")).toString() == QLatin1String("snack")
                ? QStringLiteral("dinner")
                : QStringLiteral("snack");
        const QJsonArray edits{QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("changes"), QJsonObject{{QStringLiteral("mealType"), to}}}}};
        input = {{QStringLiteral("edits"), edits}};
        return m_day.entries.updateMealEntries(userId, edits);
    }
    if (name == QLatin1String("autoAddUsdaFood")) {
        QString term = input.value(QStringLiteral("userTerm")).toString().trimmed();
        // The check follows the trimming, so a term of blanks is refused as well, and it must come
        // before the first character is accessed below.
        if (term.isEmpty())
            throw RouteError::toolError(QStringLiteral("missing_term"));
        // "broccoli" is stored as "Broccoli, raw".
        term[0] = term[0].toUpper();
        const QString foodName = term + QStringLiteral(", raw");
        const QString id = m_day.foods.addFood(userId, foodName,
                                               input.value(QStringLiteral("per100g")).toObject());
        return {{QStringLiteral("status"), QStringLiteral("added")},
                {QStringLiteral("foodId"), id},
                {QStringLiteral("name"), foodName},
                {QStringLiteral("fdcId"), input.value(QStringLiteral("fdcId")).toInt()},
                {QStringLiteral("reason"), QStringLiteral("One clear match in the USDA data.")}};
    }
    if (name == QLatin1String("commitFoodEstimate")) {
        const QString foodName = input.value(QStringLiteral("name")).toString();
        const QJsonObject per100g{
            {QStringLiteral("kcal"), input.value(QStringLiteral("kcalPer100g"))},
            {QStringLiteral("proteinG"), input.value(QStringLiteral("proteinPer100g"))},
            {QStringLiteral("carbsG"), input.value(QStringLiteral("carbsPer100g"))},
            {QStringLiteral("fatG"), input.value(QStringLiteral("fatPer100g"))}};
        // The food has to exist before the entry, which refers to it by the id returned here.
        const QString foodId = m_day.foods.addFood(userId, foodName, per100g);
        input.insert(QStringLiteral("date"), date);
        m_day.entries.addMealEntries(
            userId,
            QJsonArray{QJsonObject{
                {QStringLiteral("foodId"), foodId},
                {QStringLiteral("mealType"), input.value(QStringLiteral("mealType"))},
                {QStringLiteral("amountG"), input.value(QStringLiteral("fullQuantityG"))}}},
            date, true, QStringLiteral("estimate"));
        return {{QStringLiteral("foodId"), foodId},
                {QStringLiteral("foodName"), foodName},
                {QStringLiteral("created"), true},
                {QStringLiteral("date"), date}};
    }
    if (name == QLatin1String("commitRecipe")) {
        const QString recipeName = input.value(QStringLiteral("name")).toString();
        // A recipe is saved as a single food, with the values per 100 g that the script gives for
        // the whole dish.
        const QString id = m_day.foods.addFood(
            userId, recipeName, input.value(QStringLiteral("derivedPer100g")).toObject());
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), recipeName},
                {QStringLiteral("created"), true}};
    }
    if (name == QLatin1String("addMealEntries")) {
        // Amounts per unit become the amount for the number the user named.
        QJsonArray entries;
        for (const QJsonValue& value : input.value(QStringLiteral("entries")).toArray()) {
            QJsonObject entry = value.toObject();
            if (entry.contains(QStringLiteral("gramsPerUnit"))) {
                // take removes gramsPerUnit as it reads it, so the service sees just the final
                // amount. With 50 g per unit, "log 2 eggs" becomes 100 g. Entries without the key
                // keep their scripted amount.
                entry.insert(QStringLiteral("amountG"),
                             entry.take(QStringLiteral("gramsPerUnit")).toDouble() *
                                 countIn(userText));
            }
            entries.append(entry);
        }
        input.insert(QStringLiteral("entries"), entries);
        input.insert(QStringLiteral("date"), date);
        return m_day.entries.addMealEntries(userId, entries, date, true, QStringLiteral("chat"));
    }
    if (name == QLatin1String("confirmFoodAdd")) {
        // A guest changes no foods: the tool answers with a refusal.
        if (m_day.foods.isGuest(userId))
            return {{QStringLiteral("error"), QStringLiteral("guest_read_only")}};
        return m_day.foods.confirmFoodAdd(userId, input);
    }
    if (name == QLatin1String("getMacroTargets"))
        return m_day.targets.macroTargets(userId, date);
    // Without a memory service the name falls through to unknown_tool.
    if (name == QLatin1String("confirmMemory") && m_memories) {
        // Saves what the input says, then reports it with its new id.
        const QJsonObject saved = m_memories->confirm(userId, input);
        return {{QStringLiteral("memoryId"), saved.value(QStringLiteral("memoryId"))},
                {QStringLiteral("value"), input.value(QStringLiteral("value"))},
                {QStringLiteral("persisted"), true}};
    }
    throw RouteError::toolError(QStringLiteral("unknown_tool"));
}

// Swaps the script for the one named "today-totals" when a plan step would come out empty. If
// there is no script of that name, the picked one stands.
const ChatScripts::Script& ScriptedAssistant::plansNothing(const ChatScripts::Script& script,
                                                           const QString& userId,
                                                           const QString& date,
                                                           const QString& userText) {
    // A plan for meals that are all eaten or skipped already proposes
    // nothing: the answer tells how the day stands instead.
    for (const ChatScripts::Step& step : script.steps) {
        // Steps with a canned output or a scripted error do not compute a plan, so they have no
        // say in the swap.
        if (step.kind != ChatScripts::Step::Kind::tool ||
            step.toolName != QLatin1String("proposeMealPlan") || step.fixedOutput ||
            step.outputError)
            continue;
        if (!openMeals(step.toolInput, userId, date, userText).isEmpty())
            return script;
        for (const ChatScripts::Script& other : m_scripts.scripts()) {
            if (other.name == QLatin1String("today-totals"))
                return other;
        }
    }
    return script;
}

// Builds the whole turn up front: the frames, a pause for each, and the Delivery that stores the
// result later. Tools run and change the day's data here, before the caller has sent a single
// frame.
ScriptedAssistant::Turn ScriptedAssistant::answerTurn(const QString& userId,
                                                      const QJsonObject& body) {
    const QString requested = body.value(QStringLiteral("date")).toString();
    // A missing or malformed date falls back to the service's own today.
    const QString date = dayrules::isDayKey(requested) ? requested : m_day.days.todayKey();
    const QString userText = lastUserText(body);
    const int imageCount = lastUserImageCount(body);
    const ChatScripts::Script& script =
        plansNothing(m_scripts.pick(userText, imageCount), userId, date, userText);
    const QString messageId = QStringLiteral("msg-") + BackendStore::newId();
    // -1 is passed along for a script that sets no pause of its own.
    const int framePause = script.pauseMs.value_or(-1);

    Turn turn;
    QJsonArray parts;
    // Adds a frame and its pause together, which keeps the two lists the same length. The default
    // of -2 stands for "use the script's pause", so a caller can still pass -1 as a value.
    auto send = [&](const QString& type, QJsonObject fields = {}, int pauseMs = -2) {
        turn.frames.append(frame(type, std::move(fields)));
        turn.pausesMs.append(pauseMs == -2 ? framePause : pauseMs);
    };
    // Streams a text or reasoning block as start, deltas and end, and records it whole as one
    // part. Empty text leaves no frames and no part.
    auto streamBlock = [&](const QString& kind, const QString& id, const QString& text) {
        if (text.isEmpty())
            return;
        send(kind + QStringLiteral("-start"), {{QStringLiteral("id"), id}});
        for (const QString& piece : pieces(text))
            send(kind + QStringLiteral("-delta"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("delta"), piece}});
        send(kind + QStringLiteral("-end"), {{QStringLiteral("id"), id}});
        QJsonObject part{{QStringLiteral("type"), kind}, {QStringLiteral("text"), text}};
        if (kind == QLatin1String("reasoning"))
            part.insert(QStringLiteral("state"), QStringLiteral("done"));
        parts.append(part);
    };

    // A script that fails its first try: the retry of the same message works.
    bool failNow = false;
    if (script.failFirstTry) {
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        const QString lastId =
            messages.isEmpty()
                ? userText
                : messages.last().toObject().value(QStringLiteral("id")).toString(userText);
        // The set is shared between calls, so the test and the insert happen under one lock. The
        // first try finds no key and fails; a second try with the same user and message id finds
        // it and goes through. A message without an id is known by the user's text.
        std::lock_guard lock(m_mutex);
        const QString key = userId + u'/' + lastId;
        failNow = !m_failedOnce.contains(key);
        m_failedOnce.insert(key);
    }

    send(QStringLiteral("start"), {{QStringLiteral("messageId"), messageId}});
    send(QStringLiteral("start-step"));
    streamBlock(QStringLiteral("reasoning"), QStringLiteral("reasoning-0"), script.reasoning);
    if (failNow) {
        send(QStringLiteral("error"),
             {{QStringLiteral("errorText"),
               QStringLiteral("The assistant could not finish this answer. Try again.")}});
        return turn; // nothing is stored: the retry sends the turn again
    }
    // Settled before the steps run, so their tools see the day as it stands afterwards.
    if (script.effect == QLatin1String("settleDay"))
        m_day.days.settleDay(userId, date);

    // These carry the latest tool step's result to the texts after it. A success clears the
    // failure, and a failure clears the output.
    QJsonObject lastOutput;
    std::optional<QString> lastFailure;
    int textBlocks = 0;
    bool afterTool = false;
    const QString barcode = ChatScripts::barcodeIn(userText);
    for (const ChatScripts::Step& step : script.steps) {
        if (step.kind == ChatScripts::Step::Kind::error) {
            // The script goes on after an error frame. The error adds no part, so it does not
            // appear in the stored answer.
            send(QStringLiteral("error"), {{QStringLiteral("errorText"), step.text}});
            continue;
        }
        if (step.kind == ChatScripts::Step::Kind::text) {
            if (step.ifOutput) {
                QJsonValue value = lastOutput;
                for (const QString& key : step.ifOutput->split(u'.'))
                    value = value.toObject().value(key);
                // Without unlessOutput the text is shown when the value is true, and with it when
                // the value is not. toBool accepts only a JSON boolean, so a number, a string or a
                // missing path counts as false.
                if (value.toBool() == step.unlessOutput)
                    continue;
            }
            // The first text after one or more tool calls opens a new step. Calls in a row stay in
            // one step, and so do texts in a row.
            if (afterTool) {
                send(QStringLiteral("finish-step"));
                send(QStringLiteral("start-step"));
                afterTool = false;
            }
            // After a failed tool, a text that needs its output is replaced by a short notice with
            // the error code; other texts are sent as scripted. The day is filled before the
            // output, so braces within an output value are not taken for day placeholders.
            QString text = lastFailure && step.text.contains(QLatin1String("{output"))
                               ? QStringLiteral("That didn't work (%1).").arg(*lastFailure)
                               : fill(fillDay(step.text, date, m_day.days.todayKey()), lastOutput);
            text = fillCount(text, QStringLiteral("imageCount"), imageCount);
            text.replace(QStringLiteral("{barcode}"), barcode);
            streamBlock(QStringLiteral("text"), QStringLiteral("text-%1").arg(textBlocks++), text);
            continue;
        }
        afterTool = true;
        const QString& name = step.toolName;
        const QString callId = QStringLiteral("call_") + BackendStore::newId().remove(u'-');
        QJsonObject input = step.toolInput;
        send(QStringLiteral("tool-input-start"),
             {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("toolName"), name}});
        // A canned output skips runTool, so such a step changes nothing through the services
        // there.
        std::optional<QJsonValue> output = step.fixedOutput;
        // A canned checkup is logged on the turn's day: the card says what
        // the day now holds.
        if (output && name == QLatin1String("logCheckup") && output->isObject()) {
            QJsonObject logged = output->toObject();
            logged.insert(QStringLiteral("localDate"), date);
            QJsonArray checkins;
            for (const QJsonValue& checkin : logged.value(QStringLiteral("checkins")).toArray()) {
                const QJsonValue value = checkin[QStringLiteral("value")];
                // Only check-ins with a string value go to the log. The output shown keeps the
                // full list, with its date replaced by the turn's day.
                if (value.isString())
                    checkins.append(QJsonObject{
                        {QStringLiteral("fieldKey"), checkin[QStringLiteral("fieldKey")]},
                        {QStringLiteral("value"), value}});
            }
            if (m_checkupLog && !checkins.isEmpty())
                m_checkupLog(userId, {{QStringLiteral("localDate"), date},
                                      {QStringLiteral("checkins"), checkins}});
            output = logged;
        }
        // A scripted error wins even when the step also has a canned output, since failure is
        // tested first below.
        std::optional<QString> failure = step.outputError;
        if (!output && !failure) {
            // Only a RouteError becomes a tool error; other exceptions leave answerTurn. After
            // this block either output or failure is set, and the branches below depend on that.
            try {
                output = runTool(name, input, userId, date, userText);
            } catch (const RouteError& error) {
                failure = error.code();
            }
        }
        // Sent after the tool has run, because runTool may have rewritten the input. Sent earlier,
        // the stream would show the scripted fields instead of the values used.
        send(QStringLiteral("tool-input-available"),
             {{QStringLiteral("toolCallId"), callId},
              {QStringLiteral("toolName"), name},
              {QStringLiteral("input"), input}},
             step.pauseMs.value_or(-2));
        QJsonObject part{{QStringLiteral("type"), QStringLiteral("tool-") + name},
                         {QStringLiteral("toolCallId"), callId},
                         {QStringLiteral("input"), input}};
        if (failure) {
            send(QStringLiteral("tool-output-error"),
                 {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("errorText"), *failure}});
            part.insert(QStringLiteral("state"), QStringLiteral("output-error"));
            part.insert(QStringLiteral("errorText"), *failure);
            lastOutput = {};
            lastFailure = failure;
        } else {
            send(QStringLiteral("tool-output-available"),
                 {{QStringLiteral("toolCallId"), callId}, {QStringLiteral("output"), *output}});
            part.insert(QStringLiteral("state"), QStringLiteral("output-available"));
            part.insert(QStringLiteral("output"), *output);
            // An output that is not an object becomes an empty one, so placeholders that refer to
            // it stay unfilled.
            lastOutput = output->toObject();
            lastFailure.reset();
        }
        parts.append(part);
    }
    send(QStringLiteral("finish-step"));
    send(QStringLiteral("finish"));

    // "send it back" with images: the stored answer also holds the user's
    // images (the stream has no frame for them), so the day's history shows
    // assistant image rows once the app loads it again.
    if (script.match == QLatin1String("images") &&
        userText.toLower().contains(QLatin1String("send it back"))) {
        const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
        for (qsizetype i = messages.size() - 1; i >= 0; --i) {
            const QJsonObject message = messages.at(i).toObject();
            if (message.value(QStringLiteral("role")).toString() != QLatin1String("user"))
                continue;
            for (const QJsonValue& part : message.value(QStringLiteral("parts")).toArray()) {
                // These parts have no frames, so they are stored only when the whole answer was
                // sent; partsSent cannot bring them back for a stopped one.
                if (part.toObject().value(QStringLiteral("type")).toString() ==
                    QLatin1String("file"))
                    parts.append(part);
            }
            break;
        }
    }

    // The user's messages and the answer as far as it was sent: a stopped
    // answer keeps what the user saw, as a backend that stops generating
    // keeps what it had produced.
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    const QList<QJsonObject> frames = turn.frames;
    // The callback holds this reference but copies of everything else, so the chat service must
    // outlive each Delivery while the turn itself may go away sooner.
    ChatService& chat = m_chat;
    turn.delivery =
        std::make_shared<Delivery>(frames.size(), [&chat, userId, date, messages, messageId, parts,
                                                   frames](qsizetype framesSent) {
            QJsonArray stored = messages;
            // A complete answer uses the recorded parts, and a partial one is rebuilt from the
            // frames sent. If those hold no part yet, the user's messages are stored without an
            // answer.
            const QJsonArray sentParts =
                framesSent >= frames.size() ? parts : partsSent(frames, framesSent);
            if (!sentParts.isEmpty())
                stored.append(QJsonObject{{QStringLiteral("id"), messageId},
                                          {QStringLiteral("role"), QStringLiteral("assistant")},
                                          {QStringLiteral("parts"), sentParts}});
            chat.storeMessages(userId, date, stored);
        });
    return turn;
}

ScriptedAssistant::Delivery::Delivery(qsizetype frameCount, Store store)
    : m_frameCount(frameCount)
    , m_store(std::move(store)) {}

// Dropping the delivery counts as stopping, so a stream that is cut off still stores what was
// sent.
ScriptedAssistant::Delivery::~Delivery() {
    stopped();
}

// count is the total sent so far, not an increment. The larger value is kept, so a late, smaller
// report cannot move it back, and it is capped at the frame count. Reaching that count stores the
// answer at once.
void ScriptedAssistant::Delivery::sent(qsizetype count) {
    {
        std::lock_guard lock(m_mutex);
        m_sent = std::max(m_sent, std::min(count, m_frameCount));
        if (m_sent < m_frameCount)
            return;
    }
    // The lock's scope has ended by now, because stopped takes the same mutex.
    stopped();
}

void ScriptedAssistant::Delivery::stopped() {
    Store store;
    qsizetype sent = 0;
    {
        std::lock_guard lock(m_mutex);
        // Taking the callback out under the lock makes it run at most once, even if sent, stopped
        // and the destructor overlap. It is called after the lock is released, so storing does not
        // hold up other callers.
        store = std::exchange(m_store, Store());
        sent = m_sent;
    }
    if (store)
        store(sent);
}

// Replays the first count frames into message parts. After "start", "start-step", "text-start" and
// one delta "You have eaten ", a count of 4 gives one text part with just those words. Frames that
// belong to no part, such as errors and step marks, are passed over.
QJsonArray ScriptedAssistant::partsSent(const QList<QJsonObject>& frames, qsizetype count) {
    QJsonArray parts;
    QHash<QString, qsizetype> blocks; // "text/text-0" and the like, to its part
    QHash<QString, qsizetype> tools;  // tool call id, to its part
    // Reading an element of the array gives a copy, so the changed part has to be put back at its
    // index. Parts are only appended, which keeps the indexes in the two maps valid.
    const auto update = [&parts](qsizetype at, const std::function<void(QJsonObject&)>& change) {
        QJsonObject part = parts.at(at).toObject();
        change(part);
        parts.replace(at, part);
    };
    for (qsizetype i = 0; i < std::min(count, frames.size()); ++i) {
        const QJsonObject& frame = frames[i];
        const QString type = frame.value(QStringLiteral("type")).toString();
        const QString id = frame.value(QStringLiteral("id")).toString();
        const QString callId = frame.value(QStringLiteral("toolCallId")).toString();
        for (const QString& kind : {QStringLiteral("text"), QStringLiteral("reasoning")}) {
            const QString key = kind + u'/' + id;
            if (type == kind + QStringLiteral("-start")) {
                blocks.insert(key, parts.size());
                parts.append(QJsonObject{{QStringLiteral("type"), kind},
                                         {QStringLiteral("text"), QString()}});
            } else if (type == kind + QStringLiteral("-delta") && blocks.contains(key)) {
                update(blocks.value(key), [&](QJsonObject& part) {
                    part.insert(QStringLiteral("text"),
                                part.value(QStringLiteral("text")).toString() +
                                    frame.value(QStringLiteral("delta")).toString());
                });
            } else if (type == kind + QStringLiteral("-end") && blocks.contains(key) &&
                       kind == QLatin1String("reasoning")) {
                update(blocks.value(key), [](QJsonObject& part) {
                    part.insert(QStringLiteral("state"), QStringLiteral("done"));
                });
            }
        }
        // The part starts here and not at "tool-input-start", which carries no input yet. A call
        // cut off before its result stays at "input-available".
        if (type == QLatin1String("tool-input-available")) {
            tools.insert(callId, parts.size());
            parts.append(QJsonObject{
                {QStringLiteral("type"),
                 QStringLiteral("tool-") + frame.value(QStringLiteral("toolName")).toString()},
                {QStringLiteral("toolCallId"), callId},
                {QStringLiteral("input"), frame.value(QStringLiteral("input"))},
                {QStringLiteral("state"), QStringLiteral("input-available")}});
        } else if (type == QLatin1String("tool-output-available") && tools.contains(callId)) {
            update(tools.value(callId), [&](QJsonObject& part) {
                part.insert(QStringLiteral("state"), QStringLiteral("output-available"));
                part.insert(QStringLiteral("output"), frame.value(QStringLiteral("output")));
            });
        } else if (type == QLatin1String("tool-output-error") && tools.contains(callId)) {
            update(tools.value(callId), [&](QJsonObject& part) {
                part.insert(QStringLiteral("state"), QStringLiteral("output-error"));
                part.insert(QStringLiteral("errorText"), frame.value(QStringLiteral("errorText")));
            });
        }
    }
    return parts;
}

} // namespace localbackend
