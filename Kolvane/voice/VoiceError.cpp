/*
 * Builds the two texts of a recording error: a sentence for the user, and UTF-8 bytes kept in the
 * object because what() hands out a pointer into them.
 */
#include "voice/VoiceError.h"

VoiceError::VoiceError(Case kind, QString detail)
    : m_kind(kind)
    , m_detail(std::move(detail)) {
    // Logs read the diagnostic payload, the user reads message().
    m_what = (m_detail.isEmpty() ? message() : m_detail).toUtf8();
}

QString VoiceError::message() const {
    switch (m_kind) {
    case Case::sessionActivationFailed:
        return QStringLiteral("Couldn't start the audio session.");
    case Case::recorderInitFailed:
        return QStringLiteral("Couldn't prepare the recorder.");
    case Case::recorderStartFailed:
        return QStringLiteral("Couldn't start recording.");
    case Case::unknown:
        return QStringLiteral("Something went wrong: ") + m_detail;
    case Case::permissionDenied:
        return QStringLiteral("Microphone access denied.");
    case Case::failedToResume:
        return QStringLiteral("Couldn't resume recording.");
    }
    // Reached only by a value outside the enum, as each case returns above.
    return {};
}
