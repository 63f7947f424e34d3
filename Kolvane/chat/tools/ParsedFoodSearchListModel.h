#pragma once

#include "day/MealEntryEndpoints.h"
#include "net/ParseFoodSearchOutput.h"
#include "platform/OwnedTask.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class APIClient;

// The terms of an AI food search as a list the user corrects and then adds
// to one meal of one day in a single request. Each term keeps the food the
// user chose, the grams as typed and whether its alternatives are open; the
// states are made from the terms once and addressed by position.
class ParsedFoodSearchListModel : public QObject {
    Q_OBJECT

public:
    using Term = ParseFoodSearchOutput::Term;
    using Candidate = ParseFoodSearchOutput::Candidate;

    struct TermState {
        QString chosenFoodId;
        QString amount;
        bool expanded = false;
        friend bool operator==(const TermState&, const TermState&) = default;
    };

    static inline const QString nothingToAdd = QStringLiteral("Nothing to add.");
    static inline const QString addFailed = QStringLiteral("Could not add these foods. Try again.");

    ParsedFoodSearchListModel(QList<Term> terms, QString mealType, QString date,
                              std::function<void()> onCommitted, APIClient* api,
                              QObject* parent = nullptr);

    const QList<Term>& terms() const { return m_terms; }
    const QList<TermState>& states() const { return m_states; }
    bool committing() const { return m_committing; }
    const std::optional<QString>& errorText() const { return m_errorText; }

    // "Add food" for one term, "Add all foods" for any other number.
    QString addTitle() const;

    // The food a row shows and adds; nothing for a term without candidates.
    std::optional<Candidate> chosen(qsizetype index) const;
    // The candidates other than the one the row shows, in the server's order.
    QList<Candidate> alternatives(qsizetype index) const;

    void toggleExpanded(qsizetype index);
    void choose(qsizetype index, const QString& foodId);
    // Keeps what the field may hold of `text`; gives back the stored amount.
    QString setAmountText(qsizetype index, const QString& text);

    // The entries an add sends, in term order.
    QList<AddMealEntryInput> entries() const;
    OwnedTask add();

    static TermState initialState(const Term& term);
    static std::optional<Candidate> chosenCandidate(const Term& term, const TermState& state);
    // The characters Unicode classes as numbers, at most the first four.
    static QString numericCharacters(const QString& text);
    // The grams an amount stands for: ASCII digits after an optional sign,
    // within 64 bits, at least 1; nothing otherwise.
    static std::optional<double> amountGrams(const QString& amount);

signals:
    void changed();

private:
    bool valid(qsizetype index) const { return index >= 0 && index < m_states.size(); }

    QList<Term> m_terms;
    QString m_mealType;
    QString m_date;
    std::function<void()> m_onCommitted;
    QPointer<APIClient> m_api;
    QList<TermState> m_states;
    bool m_committing = false;
    std::optional<QString> m_errorText;
};
