#pragma once

#include "chat/tools/LookupUsdaFoodOutput.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "ui/MacroPills.h"

#include <QList>

#include <functional>
#include <optional>

class PulseLabel;
class QAbstractButton;
class QVBoxLayout;

// A "lookupUsdaFood" call: the USDA candidates with their macros per 100 g,
// or "No match" with the ways forward the tool offers. A way forward hands a
// ready prompt to the caller, which puts it in the composer; the card sends
// nothing itself.
class LookupUsdaFoodCard : public CombinedToolCard {
    Q_OBJECT

public:
    enum class RecoveryOption {
        estimateMacros,
        scanLabel,
        enterManually
    };
    // The option of a key, exactly as sent ("scan_label"); none for others.
    static std::optional<RecoveryOption> optionOf(const QString& key);
    static QString buttonText(RecoveryOption option);
    static QString accessibleLabel(RecoveryOption option);
    // "Estimate the macros for apple pie." ("this food" for an empty query).
    static QString prompt(RecoveryOption option, const QString& query);

    struct Fields {
        LookupUsdaFoodOutput payload;
        bool isRecoveryHandled = false;
        bool isActionDisabled = false;
    };

    struct CandidateRow {
        QString description;
        std::optional<MacroPillsFields> pills;
    };

    struct Display {
        QString eyebrow;
        QList<CandidateRow> candidates;
        bool noMatch = false;
        QList<RecoveryOption> options; // in the tool's order, repeats kept
        bool buttonsEnabled = false;
        ThemedColor tint;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);

    explicit LookupUsdaFoodCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }
    QList<QAbstractButton*> recoveryButtons() const { return m_buttons; }

signals:
    // A way forward was chosen: `prompt` is its text for the composer.
    void recoveryRequested(const QString& prompt);

private:
    void apply();

    Fields m_fields;
    PulseLabel* m_eyebrow;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QList<QAbstractButton*> m_buttons;
    QString m_shownKey; // what the body was built for
};
