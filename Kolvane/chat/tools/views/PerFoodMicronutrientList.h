#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

// One food's micronutrients grouped as the catalogue groups them: each group
// with a value shows its title and a two-column grid of name, amount and
// unit. Keys the catalogue does not know are not shown.
class PerFoodMicronutrientList : public QWidget {
    Q_OBJECT

public:
    struct Row {
        QString key;
        QString name;
        qint64 amount = 0; // rounded, halves away from zero
        QString unit;      // empty: none shown
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Section {
        QString title;
        QList<Row> rows;
        friend bool operator==(const Section&, const Section&) = default;
    };

    static QList<Section> sections(const QMap<QString, double>& values,
                                   const std::optional<QMap<QString, QString>>& units);

    PerFoodMicronutrientList(const QMap<QString, double>& values,
                             const std::optional<QMap<QString, QString>>& units,
                             QWidget* parent = nullptr);
};
