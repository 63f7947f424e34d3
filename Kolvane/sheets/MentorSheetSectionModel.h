#pragma once

#include "day/DelayScheduler.h"
#include "sheets/MentorSheetStore.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

class Clock;
class MentorSheetSetupModel;
class SheetScreens;
class SpreadsheetPickerModel;

// The account sheet's "MENTOR SHEET" block: what it shows follows the link
// store; its buttons start the store's flows; it clears a result banner three
// seconds after showing it (a "paused" banner stays), and only if the store
// still holds that same banner. It owns the removal question's flag.
class MentorSheetSectionModel : public QObject {
    Q_OBJECT

public:
    enum class Content {
        loadFailed,
        loading,
        notConnected,
        pick,
        linked
    };
    enum class Actions {
        confirmSetup, // "Confirm setup" and "Remove"
        reconnect,    // "Reconnect Google" and "Remove"
        syncRow       // "Sync now" and "Remove"
    };
    enum class Tone {
        mute,
        good,
        warn,
        bad
    };
    struct Banner {
        QString symbol;
        QString text;
        Tone tone = Tone::good;
        friend bool operator==(const Banner&, const Banner&) = default;
    };
    // Display data of the section.
    struct Fields {
        Content content = Content::loading;
        bool scopeBanner = false;
        bool connecting = false;
        bool picking = false;
        std::optional<QString> errorText; // under "Connect Google" / "Pick spreadsheet"
        QString fileName;                 // "—" when absent
        std::optional<QUrl> openURL;
        QString statusText;
        Tone statusTone = Tone::mute;
        std::optional<QString> lastSyncLabel;
        std::optional<QString> errorDetail;
        std::optional<Banner> banner;
        Actions actions = Actions::syncRow;
        bool syncing = false;
        bool removing = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    static constexpr int bannerSeconds = 3;

    MentorSheetSectionModel(MentorSheetStore* store, const Clock* clock, QUrl sheetsOrigin,
                            const SheetScreens* screens = nullptr, QObject* parent = nullptr);
    ~MentorSheetSectionModel() override;

    // Runs the banners' three-second waits; none: timers of its own.
    void setScheduler(DelayScheduler* scheduler);

    static Fields derive(const MentorSheetStore& store, const QUrl& sheetsOrigin,
                         const QDateTime& now);
    // The spreadsheet's page: the Sheets origin, "/spreadsheets/d/", the id
    // as one path segment, "/edit"; none for an empty id or an origin that is
    // not https (or http on this machine).
    static std::optional<QUrl> sheetAddress(const QUrl& sheetsOrigin, const QString& spreadsheetId);

    Fields fields() const;
    MentorSheetStore* store() const { return m_store; }
    bool confirmRemove() const { return m_confirmRemove; }

    // When the section comes on screen, and when the app is active again
    // while it is shown: reads the link's status.
    void shown();
    // The picker for the store's current list session, and the review for
    // its mapping session (nothing without them).
    std::unique_ptr<SpreadsheetPickerModel> makePicker() const;
    std::unique_ptr<MentorSheetSetupModel> makeSetup() const;

    void connectGoogle();
    void cancelConnect();
    void pickSheet();
    void confirmSetup();
    void syncNow();
    // "Remove": asks first.
    void requestRemove();
    // The question's answer: remove, or leave everything as it is.
    void answerRemove(bool remove);

    // The picker is shown while this holds a session id; the review while
    // `reviewOpen()`; the browser wait while `awaitingBrowser()`.
    std::optional<QUuid> pickerSession() const;
    bool reviewOpen() const;
    bool awaitingBrowser() const;
    void cancelPick();
    void confirmPick(const QString& fileId, const QString& fileName);
    void cancelReview();

signals:
    void changed();
    void pickerSessionChanged();
    void reviewOpenChanged();
    void awaitingBrowserChanged();
    void confirmRemoveChanged(bool shown);

private:
    void bannerChanged();

    QPointer<MentorSheetStore> m_store;
    const Clock* m_clock;
    const SheetScreens* m_screens;
    QUrl m_sheetsOrigin;
    bool m_confirmRemove = false;
    std::unique_ptr<DelayScheduler> m_ownScheduler;
    DelayScheduler* m_scheduler = nullptr;
    std::optional<DelayScheduler::Ticket> m_bannerWait;
    std::optional<MentorSheetStore::SyncBanner> m_timedBanner;
};
