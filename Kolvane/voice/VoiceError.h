#pragma once

#include <QString>

#include <exception>

// The one error of recording and capture; each case has one user-facing
// message. Only `unknown` shows its payload; the others keep theirs for logs.
class VoiceError : public std::exception {
public:
    enum class Case {
        sessionActivationFailed,
        recorderInitFailed,
        recorderStartFailed,
        unknown,
        permissionDenied,
        failedToResume
    };

    static VoiceError sessionActivationFailed(QString detail) {
        return {Case::sessionActivationFailed, std::move(detail)};
    }
    static VoiceError recorderInitFailed(QString detail) {
        return {Case::recorderInitFailed, std::move(detail)};
    }
    static VoiceError recorderStartFailed(QString detail) {
        return {Case::recorderStartFailed, std::move(detail)};
    }
    static VoiceError unknown(QString detail) { return {Case::unknown, std::move(detail)}; }
    static VoiceError permissionDenied() { return {Case::permissionDenied, {}}; }
    static VoiceError failedToResume() { return {Case::failedToResume, {}}; }

    Case kind() const { return m_kind; }
    const QString& detail() const { return m_detail; }
    QString message() const;
    const char* what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const VoiceError& a, const VoiceError& b) {
        return a.m_kind == b.m_kind && a.m_detail == b.m_detail;
    }

private:
    VoiceError(Case kind, QString detail);

    Case m_kind;
    QString m_detail;
    QByteArray m_what;
};

// Why a push-to-talk recording is paused.
enum class PauseReason {
    systemInterruption
};
