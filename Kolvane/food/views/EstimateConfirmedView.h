#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

// The last screen of the food-estimate flow: the food was logged, on which
// day, with the macros of the whole portion when they are known, and "Done".
class QAbstractButton;

class EstimateConfirmedView : public QWidget {
    Q_OBJECT

public:
    // Energy and macros of the whole portion, as estimated.
    struct Macros {
        double kcal = 0;
        double proteinG = 0;
        double carbsG = 0;
        double fatG = 0;
    };

    struct Fields {
        QString foodName; // as the confirm step named the food
        QString date;     // day key the entry was logged on
        std::optional<Macros> fullPortion;
    };

    struct Display {
        QString title;    // "Logged"
        QString foodName; // as received
        QString dayLine;  // "Added to your day for <date>."
        // P, F, C and kcal, each a whole number or a dash; none without a
        // portion.
        std::optional<QStringList> macros;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static Display derive(const Fields& fields);

    explicit EstimateConfirmedView(Fields fields, QWidget* parent = nullptr);
    Display display() const { return derive(m_fields); }
    QAbstractButton* doneButton() const { return m_done; }

signals:
    void doneRequested(); // "Done"

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fields m_fields;
    QAbstractButton* m_done = nullptr;
};
