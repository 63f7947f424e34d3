#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class APIClient;
class AuthCoordinator;
class Clock;
class DayStateStore;
class URLOpener;
class UserDefaults;

// The account and settings sheet without its widgets: what each section
// shows, the sheet's own interaction state (the advanced section, the
// deletion, the reply language, the targets editor) and its actions. The
// sheet's requests run as tasks that outlive it: a deletion or a language
// change that finishes after the sheet has closed still signs out or stores
// the code. GUI thread only.
class AccountSheetModel : public QObject {
    Q_OBJECT

public:
    // What the sheet reaches of the app-wide UI state, when the shell has
    // one: the viewed day, and the two day sheets it can hand off to.
    struct AppHooks {
        std::function<QString()> currentDate; // the viewed day's key
        std::function<void()> openFoodEstimate;
        std::function<void()> openMyDay;
    };

    struct Collaborators {
        AuthCoordinator* auth = nullptr;
        APIClient* api = nullptr;
        DayStateStore* dayState = nullptr;
        UserDefaults* defaults = nullptr;
        URLOpener* opener = nullptr;  // web addresses the sheet opens
        const Clock* clock = nullptr; // required: the day when no day is shown or loaded
    };

    struct ProfileRow {
        QString displayName;
        std::optional<QString> email;
        QString initials;
        friend bool operator==(const ProfileRow&, const ProfileRow&) = default;
    };

    enum class Target {
        protein,
        fat,
        carbs,
        calories
    };

    struct TargetRow {
        Target target;
        QString label; // "Proteins", "Fats", "Carbs", "Calories"
        qint64 value;
        QString unit; // "g" or "kcal"
        QString text; // "150 g"
        friend bool operator==(const TargetRow&, const TargetRow&) = default;
    };

    struct LanguageItem {
        QString code;
        QString name;
        bool checked;
        friend bool operator==(const LanguageItem&, const LanguageItem&) = default;
    };

    struct Fields {
        ProfileRow profile;
        bool showsFoodEstimate = false;
        bool showsCheckupFields = false;
        bool showsMyDay = false;
        QList<TargetRow> targets;
        QString preferredLanguageCode;
        QString currentLanguageName;
        QList<LanguageItem> languages;
        bool languageBusy = false;
        std::optional<QString> languageErrorText;
        bool advancedExpanded = false;
        bool confirmDelete = false;
        bool deleteBusy = false;
        std::optional<QString> errorText;
        bool editTargetsOpen = false;
    };

    // The stored reply language's settings key.
    static inline const QString preferredLanguageKey = QStringLiteral("preferredLanguageCode");
    // The pause between closing the sheet and opening a day sheet.
    static constexpr int handOffDelayMs = 400;

    // `app` is absent when the sheet is shown without the app-wide UI state;
    // `dismiss` closes the sheet. The collaborators' clock must be set.
    AccountSheetModel(Collaborators collaborators, std::optional<AppHooks> app,
                      std::function<void()> dismiss, QObject* parent = nullptr);
    ~AccountSheetModel() override;

    Fields fields() const;

    // Pure parts of the fields, for tests.
    static QString displayName(const std::optional<QString>& name,
                               const std::optional<QString>& email);
    static QString profileInitials(const std::optional<QString>& name,
                                   const std::optional<QString>& email);
    // A gram target as a whole number: truncated toward zero; 0 when absent
    // or not finite, clamped to the 64-bit range.
    static qint64 gramValue(const std::optional<double>& grams);
    static QString currentLanguageName(const QString& code);

    QString preferredLanguageCode() const;
    // The day the targets editor edits: the viewed day when the shell has
    // one, else the store's loaded day, else the clock's day.
    QString editTargetsDate() const;

    const std::optional<AppHooks>& app() const { return m_app; }
    const Collaborators& collaborators() const { return m_collaborators; }

    // The advanced section.
    void toggleAdvanced();
    void setAdvancedExpanded(bool expanded);
    // "Delete account" asks first; the alert's buttons answer.
    void requestDelete();
    void cancelDelete();
    void confirmDeleteAccount(); // starts deleteAccount, which outlives the sheet
    // Deletes the account on the backend and, when that succeeds, signs out.
    // A 2xx answer with an empty body is a success: the account is gone.
    QCoro::Task<> deleteAccount();

    // Starts a change of reply language; nothing when `code` is stored already.
    void chooseLanguage(const QString& code);
    QCoro::Task<> setPreferredLanguage(QString code);

    // The targets editor.
    void openEditTargets();
    void closeEditTargets();
    // The editor saved: the store loads the edited day.
    void targetsSaved();

    // Shortcut rows that hand off to a day sheet: close the sheet at once,
    // then open the day sheet a moment later (even though the sheet is gone).
    void openFoodEstimate();
    void openMyDay();

    QCoro::Task<> signOut();

    // Opens a web address that came from the backend (the coach
    // spreadsheet's link) in the browser: only an https address with a host (or http on
    // this machine);
    // anything else is refused and logged. Gives whether it was opened.
    bool openWebAddress(const QUrl& url);
    static bool isOpenableWebAddress(const QUrl& url);

signals:
    void changed();

private:
    void openAfterDismiss(std::function<void()> open);
    void setLanguageBusy(bool busy);
    void setLanguageErrorText(std::optional<QString> text);
    void setDeleteBusy(bool busy);
    void setErrorText(std::optional<QString> text);
    void setConfirmDelete(bool confirm);

    Collaborators m_collaborators;
    std::optional<AppHooks> m_app;
    std::function<void()> m_dismiss;

    bool m_advancedExpanded = false;
    bool m_confirmDelete = false;
    bool m_deleteBusy = false;
    std::optional<QString> m_errorText;
    bool m_languageBusy = false;
    std::optional<QString> m_languageErrorText;
    bool m_editTargetsOpen = false;
};
