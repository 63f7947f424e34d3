#pragma once

#include <QString>

namespace localbackend {

// The stand-in's settings, kept as "settings.json" in its data folder (owner
// only). The first start writes the file with a freshly generated password
// for the review account; later starts read it back, and keys missing from an
// older file are filled in and written back.
struct BackendSettings {
    QString reviewEmail = QStringLiteral("review@kolvane.local");
    QString reviewPassword;
    int guestSessionMinutes = 60;
    // Answers every guest-session request 429 "rate_limited", as a busy
    // backend would, so the guest demo's busy message can be seen.
    bool guestSessionRateLimited = false;
    int userSessionDays = 90;
    int codeMinutes = 15;
    // Pause between two frames of a streamed answer.
    int streamPauseMs = 40;
    // Gives each new account a lived-in week: today's slots in every state,
    // planned and eaten meals, training, weights, past threads and a streak.
    bool seedDemoDays = true;
    // Makes the day state's "toolDisplay" show the card tools as cards.
    bool toolDisplayCards = false;
    // Gives the demo days the coach sheet's checkup fields; false keeps the
    // default field list.
    bool checkupSheetFields = true;
    // Make creating a scale fail with a 500, and the weight log refuse every
    // weigh-in in its envelope ("error"), to try the scales' offline paths.
    bool scaleCreateFails = false;
    bool logWeightRefuses = false;
    // What dictation hears: the realtime socket's words and the uploaded
    // recording's transcript.
    QString dictationPhrase = QStringLiteral("log 2 eggs");
    // Makes the realtime socket answer with an error, so that dictation falls
    // back to uploading the recording.
    bool realtimeFails = false;

    // Creates the data folder when needed (0700) and reads or creates the
    // settings file in it. `created` tells whether a new password was made.
    // Throws std::runtime_error when the folder or file cannot be used.
    static BackendSettings loadOrCreate(const QString& dataDir, bool* created = nullptr);

    // Creates `path` (and its parents) when missing; the folder itself is
    // made owner-only.
    static void preparePrivateFolder(const QString& path);
};

} // namespace localbackend
