#pragma once

#include "net/Endpoint.h"
#include "net/GoogleConnectPrepareResponse.h"
#include "net/GoogleTokenResponse.h"
#include "net/MentorSheetStatus.h"
#include "net/SheetMapping.h"

#include <QJsonObject>

#include <optional>

// Connecting Google, choosing and mapping the coach's spreadsheet, the
// backend's sync into it, and answering target suggestions read from it. None
// of these answers is in a tool envelope.

struct GoogleConfirmFileBody {
    QString fileId; // Drive file id of the picked spreadsheet
    QString fileName;
    QJsonObject toJson() const;
};

// Each hint is written only when present and not empty.
struct AnalyzeSheetBody {
    std::optional<QString> hint;
    std::optional<QString> tabName;
    std::optional<QString> regionRange;
    QJsonObject toJson() const;
};

struct AnalyzeSheetResponse {
    SheetMapping mapping;

    static AnalyzeSheetResponse fromJson(const JsonReader& json) {
        return {json.read<SheetMapping>(QStringLiteral("mapping"))};
    }
    friend bool operator==(const AnalyzeSheetResponse&, const AnalyzeSheetResponse&) = default;
};

struct ConfirmSheetMappingBody {
    SheetMapping mapping;
    QJsonObject toJson() const { return {{QStringLiteral("mapping"), mapping.toJson()}}; }
};

struct SyncMentorSheetResponse {
    bool ok = false;
    QString status;      // the backend's sync state, e.g. "paused"
    qint64 inserted = 0; // rows added
    qint64 wroteCells = 0;

    static SyncMentorSheetResponse fromJson(const JsonReader& json) {
        return {json.read<bool>(QStringLiteral("ok")), json.read<QString>(QStringLiteral("status")),
                json.read<qint64>(QStringLiteral("inserted")),
                json.read<qint64>(QStringLiteral("wroteCells"))};
    }
    friend bool operator==(const SyncMentorSheetResponse&,
                           const SyncMentorSheetResponse&) = default;
};

// The suggestion's targets, date and identity; its current targets are not
// sent.
struct ConfirmTargetSuggestionBody {
    double proteinG = 0;
    double carbsG = 0;
    double fatG = 0;
    double kcal = 0;
    QString setOnDate;
    QString suggestionKey;

    QJsonObject toJson() const;
};

struct RejectTargetSuggestionBody {
    QString suggestionKey;
    QJsonObject toJson() const { return {{QStringLiteral("suggestionKey"), suggestionKey}}; }
};

namespace Endpoints {

// POST /api/google/prepare?state=<state>, no body. The backend's flow ends on
// a "kolvane:" callback that carries `state` back, so that the app can tell
// the callback of its own attempt from any other link. Open only
// GoogleConnectPrepareResponse::consentURL().
Endpoint<GoogleConnectPrepareResponse> googlePrepare(const QString& state);

// POST /api/google/token, no body.
Endpoint<GoogleTokenResponse> googleToken();

// POST /api/google/confirm-file {fileId, fileName}
Endpoint<EmptyResponse> googleConfirmFile(const QString& fileId, const QString& fileName);

// GET /api/google/status
Endpoint<MentorSheetStatus> googleStatus();

// POST /api/tools/analyze-sheet; empty hints count as absent.
Endpoint<AnalyzeSheetResponse>
analyzeSheet(const std::optional<QString>& hint,
             const std::optional<QString>& tabName = std::nullopt,
             const std::optional<QString>& regionRange = std::nullopt);

// POST /api/tools/confirm-sheet-mapping {mapping}
Endpoint<EmptyResponse> confirmSheetMapping(const SheetMapping& mapping);

// POST /api/tools/sync-mentor-sheet "{}"
Endpoint<SyncMentorSheetResponse> syncMentorSheet();

// POST /api/tools/disconnect-mentor-sheet "{}"
Endpoint<EmptyResponse> disconnectMentorSheet();

// POST /api/sync/target-suggestion/confirm; the day builds the body from its
// pending suggestion.
Endpoint<EmptyResponse> confirmTargetSuggestion(const ConfirmTargetSuggestionBody& body);

// POST /api/sync/target-suggestion/reject {suggestionKey}
Endpoint<EmptyResponse> rejectTargetSuggestion(const QString& suggestionKey);

} // namespace Endpoints
