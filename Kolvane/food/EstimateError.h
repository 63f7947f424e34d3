#pragma once

#include <QString>

#include <exception>
#include <optional>

// What went wrong in the food-estimate flow, as the user is told: one of
// four fixed messages, or a ready text of its own (`generic`).
class EstimateError {
public:
    enum class Case {
        generic,
        invalidInput,
        analysisFailed,
        noTargets,
        signInRequired
    };

    static EstimateError generic(QString message) { return {Case::generic, std::move(message)}; }
    static EstimateError invalidInput() { return {Case::invalidInput, {}}; }
    static EstimateError analysisFailed() { return {Case::analysisFailed, {}}; }
    static EstimateError noTargets() { return {Case::noTargets, {}}; }
    static EstimateError signInRequired() { return {Case::signInRequired, {}}; }

    // A tool envelope's error code, compared exactly.
    static EstimateError fromServerCode(const QString& code);
    // Any error a step threw: a HandledEstimateError passes through, an
    // APIError maps by its case, anything else is the generic text.
    static EstimateError from(const std::exception& error);
    static EstimateError fromUnknown();

    Case kind() const { return m_kind; }
    // The text the generic case carries; empty for the others.
    const QString& carried() const { return m_message; }
    // The message the error banner shows.
    QString message() const;
    // The banner's action title: "Close and set targets" or "Close" for the
    // two errors that end the flow; nothing for the others.
    std::optional<QString> actionTitle() const;
    // For logs: the case, and the generic text.
    QString description() const;

    friend bool operator==(const EstimateError&, const EstimateError&) = default;

private:
    EstimateError(Case kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message)) {}

    Case m_kind;
    QString m_message;
};

// Thrown by a step of the estimate store that has already decided what the
// user sees.
class HandledEstimateError : public std::exception {
public:
    explicit HandledEstimateError(EstimateError mapped)
        : m_mapped(std::move(mapped)) {}
    const EstimateError& mapped() const { return m_mapped; }
    const char* what() const noexcept override { return "handled estimate error"; }

private:
    EstimateError m_mapped;
};
