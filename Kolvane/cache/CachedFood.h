#pragma once

#include "net/JsonReader.h"

#include <QJsonObject>
#include <QString>

// A food the user recently planned or ate, remembered on the device so that
// the manual food entry can offer it without asking the backend. Nutrition
// values are per 100 g.
struct CachedFood {
    QString foodId; // the backend's food id; unique within the remembered list
    QString name;
    double kcalPer100g = 0;
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    // Recency stamp, compared only as text: a day key "yyyy-MM-dd" when it
    // came from a day's plan, the server's lastUsedAt when it came from the
    // recent-foods list.
    QString lastUsed;

    // All seven keys are required.
    static CachedFood fromJson(const JsonReader& json);
    QJsonObject toJson() const;

    // Field by field; names compare as canonically equivalent text.
    friend bool operator==(const CachedFood& lhs, const CachedFood& rhs);
};
