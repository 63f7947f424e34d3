/*
 * Holds the state and actions behind an account sheet: profile, daily targets, reply language,
 * account deletion and hand-offs to other sheets. The view redraws by calling fields(), which
 * builds a fresh snapshot from the collaborators and the members whenever changed() fires. Actions
 * alter members through setters that emit only on a real difference. The network tasks copy the
 * service pointers they need before suspending and reach the model afterwards through a QPointer,
 * because it may be gone by then.
 */
#include "app/AccountSheetModel.h"

#include "app/SupportedLanguage.h"
#include "auth/AuthCoordinator.h"
#include "day/DayKey.h"
#include "day/DayStateStore.h"
#include "net/APIClient.h"
#include "net/APIError.h"
#include "net/AccountEndpoints.h"
#include "net/LogRedaction.h"
#include "platform/Clock.h"
#include "platform/URLOpener.h"
#include "platform/UserDefaults.h"
#include "platform/WebAddress.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

Q_LOGGING_CATEGORY(lcAccountSheet, "com.kolvane.app.AccountSheet")

// The error as the sheet shows it: its case and fields, not its user-facing
// message. The sheet shows a server's answer (secrets hidden, cut short),
// which no log line carries.
QString printedDescription(const std::exception& error) {
    // Errors of other types have no case or fields to print, so their what() text is used.
    const auto* api = dynamic_cast<const APIError*>(&error);
    if (!api)
        return QString::fromUtf8(error.what());
    if (api->kind() != APIError::Case::server || !api->body())
        return api->debugDescription();
    constexpr qsizetype kShownBody = 200;
    // Secrets are hidden before the cut; cutting first could split one so that the redaction no
    // longer recognises it.
    const QString body = redactSecretValues(*api->body());
    // The last arg call fills %2 and %3 in one pass, so a percent sequence inside the body is not
    // taken for a placeholder. A 500-unit body shows its first 200 and an ellipsis.
    return QStringLiteral("server(status: %1, body: \"%2%3\")")
        .arg(api->status())
        .arg(body.left(kShownBody),
             body.size() > kShownBody ? QStringLiteral("\u2026") : QString());
}

// Leading and trailing blanks: the space separators and the tab, not line
// breaks.
bool isTrimmedBlank(QChar c) {
    // The category also covers the no-break space, while a newline is a control character and
    // stays.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Text made only of blanks gives an empty string, because the second loop stops at begin.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedBlank(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, int count) {
    // Grapheme boundaries keep an emoji with its modifiers, or a letter with its combining accent,
    // in one piece where left(count) could split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The finder gives -1 past the end, so a text shorter than count is returned whole.
        if (next < 0)
            break;
        end = next;
    }
    return text.left(end);
}

} // namespace

AccountSheetModel::AccountSheetModel(Collaborators collaborators, std::optional<AppHooks> app,
                                     std::function<void()> dismiss, QObject* parent)
    : QObject(parent)
    , m_collaborators(collaborators)
    , m_app(std::move(app))
    , m_dismiss(std::move(dismiss)) {
    Q_ASSERT(m_collaborators.clock);
    // Both sources are optional. Their signals are passed on as the one changed(), which says
    // nothing about what changed; the view reads fields() again. The settings store is not
    // connected here, so code that writes to it must emit changed() itself.
    if (AuthCoordinator* auth = m_collaborators.auth) {
        connect(auth, &AuthCoordinator::userNameChanged, this, &AccountSheetModel::changed);
        connect(auth, &AuthCoordinator::userEmailChanged, this, &AccountSheetModel::changed);
    }
    if (DayStateStore* day = m_collaborators.dayState) {
        connect(day, &DayStateStore::stateChanged, this, &AccountSheetModel::changed);
        connect(day, &DayStateStore::loadedDateChanged, this, &AccountSheetModel::changed);
    }
}

AccountSheetModel::~AccountSheetModel() = default;

QString AccountSheetModel::displayName(const std::optional<QString>& name,
                                       const std::optional<QString>& email) {
    if (name)
        return *name;
    if (email)
        return *email;
    return QStringLiteral("Account");
}

QString AccountSheetModel::profileInitials(const std::optional<QString>& name,
                                           const std::optional<QString>& email) {
    if (name) {
        const QString trimmed = trimBlanks(*name);
        if (!trimmed.isEmpty()) {
            const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
            QString initials;
            if (!words.isEmpty()) {
                initials = leadingCharacters(words.first(), 1);
                if (words.size() >= 2)
                    initials += leadingCharacters(words.last(), 1);
            }
            initials = initials.toUpper();
            if (!initials.isEmpty())
                return initials;
        }
    }
    if (email) {
        const QStringList pieces = email->split(u'@', Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            return leadingCharacters(pieces.first(), 2).toUpper();
    }
    return QStringLiteral("\u2014");
}

// Truncation makes 149.9 into 149 and -0.5 into 0. The limits are tested before the cast, since
// converting an out-of-range double to an integer is undefined behaviour.
qint64 AccountSheetModel::gramValue(const std::optional<double>& grams) {
    if (!grams || !std::isfinite(*grams))
        return 0;
    const double whole = std::trunc(*grams);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (whole >= limit)
        return std::numeric_limits<qint64>::max();
    // Exactly -2^63 fits in the type, hence the strict comparison here against >= at the upper
    // end.
    if (whole < -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(whole);
}

QString AccountSheetModel::currentLanguageName(const QString& code) {
    if (const std::optional<SupportedLanguage> language = SupportedLanguage::find(code))
        return language->name;
    return tr("Not set");
}

// An empty string stands for both no settings store and no stored choice.
QString AccountSheetModel::preferredLanguageCode() const {
    if (!m_collaborators.defaults)
        return {};
    return m_collaborators.defaults->stringValue(preferredLanguageKey).value_or(QString());
}

QString AccountSheetModel::editTargetsDate() const {
    // Hooks may be present with an empty currentDate function, in which case the next source is
    // tried.
    if (m_app && m_app->currentDate)
        return m_app->currentDate();
    if (m_collaborators.dayState && m_collaborators.dayState->loadedDate())
        return *m_collaborators.dayState->loadedDate();
    return DayKey::fromInstant(m_collaborators.clock->now());
}

AccountSheetModel::Fields AccountSheetModel::fields() const {
    Fields fields;
    const AuthCoordinator* auth = m_collaborators.auth;
    const std::optional<QString> name = auth ? auth->userName() : std::nullopt;
    const std::optional<QString> email = auth ? auth->userEmail() : std::nullopt;
    fields.profile = {displayName(name, email), email, profileInitials(name, email)};

    const std::optional<DayState>* state =
        m_collaborators.dayState ? &m_collaborators.dayState->state() : nullptr;
    // Folds two kinds of absence into one flag: no store, and a store that has no state yet. Each
    // dereference of state below depends on it.
    const bool hasState = state && state->has_value();
    // Needs the callback as well as the beta flag, so the row is not offered when it would have
    // nothing to open.
    fields.showsFoodEstimate = m_app.has_value() && bool(m_app->openFoodEstimate) && hasState &&
                               (*state)->betaFeaturesEnabled.value_or(false);
    fields.showsCheckupFields = hasState && (*state)->checkupFieldDefs.has_value() &&
                                !(*state)->checkupFieldDefs->fields.isEmpty();
    fields.showsMyDay = m_app.has_value();

    const std::optional<DayMacros> targets = hasState ? (*state)->targets : std::nullopt;
    const auto row = [](Target target, const QString& label, qint64 value, const QString& unit) {
        // The translated pattern lets a language reorder number and unit; 150 and "g" give "150 g"
        // by default.
        return TargetRow{target, label, value, unit, tr("%1 %2").arg(QString::number(value), unit)};
    };
    // The four rows are present even without targets and then show 0. Calories skip gramValue
    // because they are already a whole number.
    fields.targets = {
        row(Target::protein, tr("Proteins"), gramValue(targets ? targets->proteinG : std::nullopt),
            QStringLiteral("g")),
        row(Target::fat, tr("Fats"), gramValue(targets ? targets->fatG : std::nullopt),
            QStringLiteral("g")),
        row(Target::carbs, tr("Carbs"), gramValue(targets ? targets->carbsG : std::nullopt),
            QStringLiteral("g")),
        row(Target::calories, tr("Calories"), targets ? targets->kcal.value_or(0) : 0,
            QStringLiteral("kcal")),
    };

    fields.preferredLanguageCode = preferredLanguageCode();
    fields.currentLanguageName = currentLanguageName(fields.preferredLanguageCode);
    for (const SupportedLanguage& language : SupportedLanguage::all())
        fields.languages.append(
            {language.code, language.name, language.code == fields.preferredLanguageCode});
    fields.languageBusy = m_languageBusy;
    fields.languageErrorText = m_languageErrorText;
    fields.advancedExpanded = m_advancedExpanded;
    fields.confirmDelete = m_confirmDelete;
    fields.deleteBusy = m_deleteBusy;
    fields.errorText = m_errorText;
    fields.editTargetsOpen = m_editTargetsOpen;
    return fields;
}

// --- Advanced section and deletion --------------------------------------------

void AccountSheetModel::toggleAdvanced() {
    setAdvancedExpanded(!m_advancedExpanded);
}

void AccountSheetModel::setAdvancedExpanded(bool expanded) {
    if (m_advancedExpanded == expanded)
        return;
    m_advancedExpanded = expanded;
    emit changed();
}

void AccountSheetModel::requestDelete() {
    // A new question is not raised while a deletion is still running.
    if (!m_deleteBusy)
        setConfirmDelete(true);
}

void AccountSheetModel::cancelDelete() {
    setConfirmDelete(false);
}

void AccountSheetModel::confirmDeleteAccount() {
    setConfirmDelete(false);
    // The returned task is dropped on purpose: a QCoro task starts at once and keeps running
    // without its handle.
    deleteAccount();
}

// Runs in a fixed order: mark busy, send the request, then either report the failure or sign out.
// The busy flag stays set through the sign-out, so a second deletion cannot be requested
// meanwhile.
QCoro::Task<> AccountSheetModel::deleteAccount() {
    QPointer<AccountSheetModel> self(this);
    // The task may outlive the sheet; the services outlive both.
    APIClient* api = m_collaborators.api;
    AuthCoordinator* auth = m_collaborators.auth;
    setDeleteBusy(true);
    std::optional<QString> failure;
    try {
        EndpointRequest endpoint = Endpoints::deleteAccount();
        const APIClient::Response response = co_await api->send(std::move(endpoint));
        // Any JSON answer is accepted. An empty one means the same: the
        // backend has deleted the account and has nothing to add.
        if (!response.body.trimmed().isEmpty())
            api->decode<EmptyResponse>(response.body);
    } catch (const std::exception& error) {
        failure = printedDescription(error);
    }
    // A failure ends the task before the sign-out, leaving the user signed in with the error on
    // the sheet.
    if (failure) {
        if (self) {
            self->setErrorText(failure);
            self->setDeleteBusy(false);
        }
        co_return;
    }
    // Uses the copied pointer and does not ask for self, so the sign-out happens even when the
    // sheet has closed.
    if (auth)
        co_await auth->signOut();
    if (self)
        self->setDeleteBusy(false);
}

// --- Reply language -------------------------------------------------------------

void AccountSheetModel::chooseLanguage(const QString& code) {
    // The guard against overlapping changes is here and not in setPreferredLanguage. It holds from
    // the moment this call returns, since the task sets the flag before it first suspends.
    if (m_languageBusy)
        return;
    setPreferredLanguage(code);
}

// The code is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<> AccountSheetModel::setPreferredLanguage(QString code) {
    if (preferredLanguageCode() == code)
        co_return;
    QPointer<AccountSheetModel> self(this);
    APIClient* api = m_collaborators.api;
    UserDefaults* defaults = m_collaborators.defaults;
    setLanguageBusy(true);
    setLanguageErrorText(std::nullopt);
    std::optional<QString> failure;
    try {
        Endpoint<EmptyResponse> endpoint = Endpoints::setPreferredLanguage(code);
        co_await api->request(std::move(endpoint));
    } catch (const std::exception& error) {
        failure = printedDescription(error);
    }
    // The code is stored only after the backend has accepted it, and before the self check, so a
    // closed sheet does not lose the choice.
    if (!failure && defaults)
        defaults->setString(preferredLanguageKey, code);
    if (!self)
        co_return;
    // On success no setter has announced the newly stored code, so changed() is emitted by hand;
    // on failure the error setter does it.
    if (failure)
        self->setLanguageErrorText(failure);
    else
        emit self->changed();
    self->setLanguageBusy(false);
}

// --- Targets editor and shortcuts -----------------------------------------------

void AccountSheetModel::openEditTargets() {
    if (m_editTargetsOpen)
        return;
    m_editTargetsOpen = true;
    emit changed();
}

void AccountSheetModel::closeEditTargets() {
    if (!m_editTargetsOpen)
        return;
    m_editTargetsOpen = false;
    emit changed();
}

void AccountSheetModel::targetsSaved() {
    // The date is worked out again at this moment, not remembered from when the editor opened.
    if (m_collaborators.dayState)
        m_collaborators.dayState->load(editTargetsDate());
}

void AccountSheetModel::openFoodEstimate() {
    if (m_app)
        openAfterDismiss(m_app->openFoodEstimate);
}

void AccountSheetModel::openMyDay() {
    if (m_app)
        openAfterDismiss(m_app->openMyDay);
}

// Takes the function by value because dismissing may destroy this model and the hooks it holds.
// Nothing after the dismissal reads a member, and the timer's context is the application, so it
// still fires.
void AccountSheetModel::openAfterDismiss(std::function<void()> open) {
    if (m_dismiss)
        m_dismiss();
    // Not tied to the sheet, which is closing: the day sheet opens all the same.
    if (open)
        QTimer::singleShot(handOffDelayMs, QCoreApplication::instance(), std::move(open));
}

QCoro::Task<> AccountSheetModel::signOut() {
    AuthCoordinator* auth = m_collaborators.auth;
    if (auth)
        co_await auth->signOut();
}

bool AccountSheetModel::isOpenableWebAddress(const QUrl& url) {
    return isSecureWebAddress(url);
}

bool AccountSheetModel::openWebAddress(const QUrl& url) {
    if (!isOpenableWebAddress(url)) {
        // The log line leaves the address itself out.
        qCWarning(lcAccountSheet, "refused to open a web address that is not https");
        return false;
    }
    // False also covers a missing opener and an opener that could not open the address.
    return m_collaborators.opener && m_collaborators.opener->open(url);
}

// --- Setters --------------------------------------------------------------------

void AccountSheetModel::setLanguageBusy(bool busy) {
    // Like the setters below, ignores an equal value, so repeating a call causes no extra redraw.
    if (m_languageBusy == busy)
        return;
    m_languageBusy = busy;
    emit changed();
}

void AccountSheetModel::setLanguageErrorText(std::optional<QString> text) {
    if (m_languageErrorText == text)
        return;
    m_languageErrorText = std::move(text);
    emit changed();
}

void AccountSheetModel::setDeleteBusy(bool busy) {
    if (m_deleteBusy == busy)
        return;
    m_deleteBusy = busy;
    emit changed();
}

void AccountSheetModel::setErrorText(std::optional<QString> text) {
    if (m_errorText == text)
        return;
    m_errorText = std::move(text);
    emit changed();
}

void AccountSheetModel::setConfirmDelete(bool confirm) {
    if (m_confirmDelete == confirm)
        return;
    m_confirmDelete = confirm;
    emit changed();
}
