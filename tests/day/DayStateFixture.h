/*
 * Supplies the shared day for the tests and the tools to change it. The JSON text is parsed into
 * an object, which is either decoded as it is or first passed through a path edit that replaces or
 * removes one value. Paths are keys and array indexes joined by slashes; the leaf walk produces
 * the same form that the edit consumes, so a path from one can go straight into the other. The
 * edits return changed copies, and each call parses the text again, so tests share no mutable
 * state. Days also get a printer here, which GoogleTest picks up for its failure messages.
 */
#pragma once

#include "day/DayState.h"
#include "net/JsonReader.h"
#include "net/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

// A realistic answer of the day-state route in which every member is present
// and every value is already in the form the encoder writes back.
inline QByteArray dayStateFixtureJson() {
    // Tests address this text by position, for example slots/2 for the training binding and
    // checkupFieldDefs/fields/2 for the training link, so new list items belong at the end, with
    // the size checks adjusted. Values must stay in written form, because one test compares the
    // encoder's output with this object key by key. The null under iron is the only one, and
    // another test counts on that. Some list items leave out optional keys, such as amountG in the
    // second plan entry.
    return QByteArray(R"json({
  "date": "2024-03-09",
  "gender": "female",
  "totals": {"kcal": 1450, "proteinG": 96.5, "carbsG": 150, "fatG": 48.2},
  "targets": {"kcal": 2050, "proteinG": 140, "carbsG": 220, "fatG": 65},
  "remainingKcal": 600,
  "streak": {"current": 3, "longest": 12, "lastPerfectDate": "2024-03-08"},
  "latestWeight": {"id": "w-91", "weightKg": 71.4, "loggedAt": "2024-03-09T06:42:10Z",
                   "source": "ble_scale", "scaleId": "sc-1", "bodyFatPct": 22.5,
                   "impedanceOhms": 512, "createdAt": "2024-03-09T06:42:12Z"},
  "recentWeights": [
    {"id": "w-91", "weightKg": 71.4, "loggedAt": "2024-03-09T06:42:10Z", "source": "ble_scale"},
    {"id": "w-90", "weightKg": 71.9, "loggedAt": "2024-03-08T07:01:00Z"}
  ],
  "training": [{"type": "Strength", "note": "legs", "id": "tr-1", "category": "gym",
                "durationMins": 55, "cardioType": "none", "label": "Leg day"}],
  "plan": {
    "date": "2024-03-09",
    "entries": [
      {"id": "me-1", "mealType": "breakfast", "amountG": 250, "verified": true,
       "food": {"id": "f-oats", "name": "Porridge oats", "brand": "Mill", "kcalPer100g": 379,
                "proteinG": 13.2, "carbsG": 67.7, "fatG": 6.5,
                "micros": {"fiberG": 10.1, "ironMg": 4.3}},
       "source": "chat"},
      {"id": "me-2", "mealType": "lunch", "verified": false,
       "food": {"name": "Chicken salad", "kcalPer100g": 145, "proteinG": 18, "carbsG": 4,
                "fatG": 6}}
    ],
    "mealBreakdown": [
      {"mealType": "breakfast", "verifiedKcal": 520, "plannedKcal": 520, "verifiedP": 22,
       "plannedP": 22, "verifiedC": 80, "plannedC": 80, "verifiedF": 12, "plannedF": 12}
    ],
    "totals": {"kcal": 1450, "proteinG": 96.5, "carbsG": 150, "fatG": 48.2},
    "unverifiedTotals": {"kcal": 430}
  },
  "micros": {
    "dailyMicros": {"fiberG": 21.5, "vitaminC": "trace",
                    "sodium": {"mg": 1200, "source": "label"}, "iron": null},
    "microTargets": {"values": {"fiberG": 30, "vitaminC": 90},
                     "units": {"fiberG": "g", "vitaminC": "mg"},
                     "directions": {"sodium": "max"}},
    "microConfidence": {"fiberG": "high"},
    "hasMealsToday": true
  },
  "activeTargetType": {"id": "tt-train", "name": "Training day", "description": "More carbs"},
  "availableTargetTypes": [
    {"id": "tt-default", "name": "Default", "description": "Everyday", "isDefault": true,
     "inferOnTraining": false},
    {"id": "tt-train", "name": "Training day", "description": "More carbs", "isDefault": false,
     "inferOnTraining": true},
    {"id": "tt-rest", "name": "Rest day", "description": "Fewer carbs", "isDefault": false,
     "inferOnTraining": false}
  ],
  "activeTargetSource": "explicit",
  "refreshOnToolCalls": ["logWeight", "addMealEntries"],
  "toolDisplay": {"proposeMealPlan": "card", "searchFoods": "row"},
  "checkup": {"pendingMandatoryKeys": ["sleep", "mood"]},
  "pendingTargetSuggestion": {"proteinG": 150, "carbsG": 210, "fatG": 60, "kcal": 2020,
                              "setOnDate": "2024-03-08", "suggestionKey": "sg-7",
                              "currentTargets": {"proteinG": 140, "carbsG": 220, "fatG": 65,
                                                 "kcal": 2050}},
  "slots": [
    {"slotId": "s-1", "slotType": "checkup", "name": "Morning checkup", "usualTime": "07:00",
     "state": "done", "checkupSlotKey": "morning"},
    {"slotId": "s-2", "slotType": "meal", "name": "Breakfast", "usualTime": "08:00",
     "state": "done", "mealType": "breakfast"},
    {"slotId": "s-3", "slotType": "training", "name": "Training", "usualTime": "18:00",
     "state": "upcoming",
     "trainingBinding": {"kind": "type", "value": "Strength", "typeId": "tt-str"}}
  ],
  "catchUpSlots": [
    {"slotId": "s-0", "slotType": "meal", "name": "Snack", "state": "skipped", "mealType": "snack"}
  ],
  "daySettled": false,
  "trainingSuggestion": {"type": "Strength", "typeId": "tt-str", "score": 0.82,
                         "reason": "Two rest days", "category": "gym",
                         "ranked": [
                           {"typeId": "tt-str", "type": "Strength", "category": "gym",
                            "score": 0.82, "reason": "Two rest days"},
                           {"typeId": "tt-run", "type": "Run", "score": 0.4,
                            "reason": "Ran yesterday"}]},
  "checkupFieldDefs": {
    "source": "sheet",
    "fields": [
      {"key": "weight", "label": "Weight", "inputKind": "number", "unit": "kg", "required": true,
       "slot": "morning", "readOnly": false},
      {"key": "sleep", "label": "Sleep", "inputKind": "number", "unit": "h", "required": true,
       "slot": "both"},
      {"key": "trained", "label": "Trained", "inputKind": "yes-no", "required": false,
       "slot": "evening",
       "trainingLink": {"typeIds": ["tt-str"], "typeNames": ["Strength"], "category": "gym"},
       "trainingLinkSuggestion": {"typeIds": [], "typeNames": [], "category": "cardio"}}
    ]
  },
  "checkupToday": {
    "values": [{"key": "weight", "value": "71.4", "filledAt": "2024-03-09T06:43:00Z"},
               {"key": "sleep", "value": "7.5"}],
    "slots": [{"slotKey": "morning", "expected": 2, "filled": 2},
              {"slotKey": "evening", "expected": 2, "filled": 0}]
  },
  "sheetSync": {"connected": true, "lastSyncedAt": "2024-03-09T05:00:00Z", "state": "ok"},
  "hasPhotoEstimates": true,
  "betaFeaturesEnabled": false,
  "frequentFoods": [{"foodId": "f-oats", "name": "Porridge oats"}]
})json");
}

inline QJsonObject dayStateFixtureObject() {
    // Malformed text does not throw here: fromJson returns a null document and object() is then
    // empty. After editing the JSON, a sudden loss of all members points to a syntax error.
    return QJsonDocument::fromJson(dayStateFixtureJson()).object();
}

inline DayState decodeDayState(const QJsonValue& value) {
    // Starts from a value already parsed, so edited objects need not be turned into text first.
    return JsonReader(value).read<DayState>();
}

inline DayState dayStateFixture() {
    // Each call returns a new day, which the caller is free to modify.
    return decodeDayState(dayStateFixtureObject());
}

// `root` with the value at a slash-separated path ("slots/0/name") replaced,
// or removed when `value` is none. Numeric steps index arrays.
inline QJsonValue withValueAt(const QJsonValue& root, QStringList path,
                              const std::optional<QJsonValue>& value) {
    // The path is taken by value, so removing its first step here leaves the rest for the
    // recursive call and does not touch the list of the caller. The path must not be empty; split
    // always yields at least one step.
    const QString step = path.takeFirst();
    if (root.isArray()) {
        QJsonArray array = root.toArray();
        // A step that reaches an array must be a number within its bounds, since toInt turns other
        // text into 0.
        const int index = step.toInt();
        if (path.isEmpty()) {
            // Replacing keeps the positions, while removing moves the later elements down by one.
            if (value)
                array[index] = *value;
            else
                array.removeAt(index);
        } else {
            // Qt's JSON containers are values, so the changed child has to be stored back at each
            // level. For "slots/0/name" the calls go from the root object to the array to the
            // slot, and the new copies are put together on the way back.
            array[index] = withValueAt(array.at(index), path, value);
        }
        return array;
    }
    // A value that is not an object yields an empty one here, so a path through a missing key
    // builds new objects and reports no error.
    QJsonObject object = root.toObject();
    if (path.isEmpty()) {
        // Assigning to a key that does not exist inserts it, which is how the unknown top-level
        // key is added in the decoding test.
        if (value)
            object[step] = *value;
        else
            object.remove(step);
    } else {
        object[step] = withValueAt(object.value(step), path, value);
    }
    return object;
}

inline QJsonObject fixtureWith(const QString& path, const QJsonValue& value) {
    // The root of the fixture is an object and stays one after an edit below it, so toObject loses
    // nothing.
    return withValueAt(dayStateFixtureObject(), path.split(u'/'), value).toObject();
}

inline QJsonObject fixtureWithout(const QString& path) {
    // None as the value is what asks for removal; a JSON null would be stored as a value instead.
    return withValueAt(dayStateFixtureObject(), path.split(u'/'), std::nullopt).toObject();
}

// Every scalar in `value` with its path, nulls included.
inline void forEachLeaf(const QJsonValue& value, const QString& path,
                        const std::function<void(const QString&, const QJsonValue&)>& visit) {
    if (value.isObject()) {
        // The named copy keeps the object alive for as long as the iterators below are in use.
        const QJsonObject object = value.toObject();
        // The first level has no leading slash, giving "date" and then "totals/kcal". A leading
        // slash would add an empty first step when the path is split.
        for (auto it = object.begin(); it != object.end(); ++it)
            forEachLeaf(it.value(), path.isEmpty() ? it.key() : path + u'/' + it.key(), visit);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // Containers are walked but not reported themselves, so an empty list such as typeIds in
        // the link suggestion produces no visit.
        for (qsizetype i = 0; i < array.size(); ++i)
            forEachLeaf(array.at(i), path + u'/' + QString::number(i), visit);
    } else {
        visit(path, value);
    }
}

// Failure messages show a day as the JSON it encodes to.
inline void PrintTo(const DayState& state, std::ostream* out) {
    *out << JsonWriter::encode(state.toJson()).toStdString();
}
