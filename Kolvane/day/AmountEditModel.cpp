#include "day/AmountEditModel.h"

#include "net/APIError.h"
#include "platform/ErrorDescription.h"
#include "platform/Haptics.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcAmountEdit, "com.kolvane.app.AmountEdit")
} // namespace

AmountEditModel::AmountEditModel(AmountEditContext context, Actions actions,
                                 DelayScheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_actions(std::move(actions))
    , m_scheduler(scheduler)
    , m_amount(m_context.amountG) {}

std::unique_ptr<AmountEditModel> AmountEditModel::forSheet(Request request) {
    std::unique_ptr<DelayScheduler> own;
    if (!request.scheduler)
        own = std::make_unique<TimerScheduler>();
    DelayScheduler* scheduler = request.scheduler ? request.scheduler : own.get();
    Actions actions;
    actions.onSave = std::move(request.onSave);
    actions.onRemove = std::move(request.onRemove);
    auto model = std::make_unique<AmountEditModel>(std::move(request.context), std::move(actions),
                                                   scheduler);
    model->m_ownScheduler = std::move(own);
    return model;
}

void AmountEditModel::dismiss() {
    // Whoever hears it may close the sheet and this model with it.
    const std::function<void()> action = m_actions.dismiss;
    emit dismissRequested();
    if (action)
        action();
}

AmountEditModel::~AmountEditModel() {
    if (m_goneTicket && m_scheduler)
        m_scheduler->cancel(*m_goneTicket);
}

qint64 AmountEditModel::stepSize(qint64 amount) {
    if (amount < 100)
        return 5;
    if (amount <= 500)
        return 10;
    return 25;
}

qint64 AmountEditModel::amountFromText(const QString& text) {
    QString numerals;
    for (const QChar c : text) {
        if (c.isNumber())
            numerals.append(c);
    }
    if (numerals.isEmpty())
        return 0;
    // Only the ASCII digits read as a number; other numerals give 0.
    for (const QChar c : numerals) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const qint64 value = numerals.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    return std::min(value, maximumGrams);
}

QString AmountEditModel::saveErrorMessage(const std::exception& error, const QString& rejected) {
    const auto* api = dynamic_cast<const APIError*>(&error);
    if (api && api->kind() == APIError::Case::server && api->status() == 400)
        return rejected;
    return QStringLiteral("Could not save. Check your connection and try again.");
}

bool AmountEditModel::canSave() const {
    return m_amount >= 1 && m_amount <= maximumGrams && m_amount != m_context.amountG && !m_busy;
}

QString AmountEditModel::amountText() const {
    return m_amount == 0 ? QString() : QString::number(m_amount);
}

QString AmountEditModel::accessibilityValue() const {
    return QString::number(m_amount) + QStringLiteral(" grams");
}

void AmountEditModel::setAmount(qint64 amount) {
    m_amount = amount;
    emit changed();
}

void AmountEditModel::setAmountText(const QString& text) {
    setAmount(amountFromText(text));
}

void AmountEditModel::increment() {
    setAmount(std::min(maximumGrams, m_amount + stepSize(m_amount)));
    Haptics::selectionChanged();
}

void AmountEditModel::decrement() {
    setAmount(std::max<qint64>(1, m_amount - stepSize(m_amount)));
    Haptics::selectionChanged();
}

void AmountEditModel::wrongFood() {
    if (m_busy)
        return;
    const std::function<void()> action = m_actions.onWrongFood;
    emit wrongFoodRequested();
    if (action)
        action();
}

void AmountEditModel::askRemove() {
    if (m_busy || !canRemove())
        return;
    m_showRemoveConfirm = true;
    emit changed();
}

void AmountEditModel::cancelRemove() {
    if (!m_showRemoveConfirm)
        return;
    m_showRemoveConfirm = false;
    emit changed();
}

OwnedTask AmountEditModel::save() {
    if (!canSave())
        co_return;
    m_busy = true;
    m_errorText.reset();
    m_goneNotice = false;
    emit changed();
    std::optional<qint64> updated;
    try {
        auto task = m_actions.onSave(m_amount);
        updated = co_await std::move(task);
    } catch (const std::exception& error) {
        qCInfo(lcAmountEdit) << "Saving the amount failed:" << describe(error);
        m_errorText = saveErrorMessage(error, tr("Enter an amount between 1 and 2000 g."));
    }
    if (!updated) {
        m_busy = false;
        emit changed();
        co_return;
    }
    if (*updated != 0) {
        Haptics::impact(HapticImpactStyle::light);
        m_busy = false;
        emit changed();
        dismiss();
        co_return;
    }
    // The entry is gone from the day: say so, keep the spinner, close soon.
    m_goneNotice = true;
    m_errorText = tr("That entry is no longer on this day.");
    emit changed();
    const auto finish = [this] {
        m_goneTicket.reset();
        m_busy = false;
        emit changed();
        dismiss();
    };
    if (m_scheduler)
        m_goneTicket = m_scheduler->schedule(goneDelayMs, finish);
    else
        finish();
}

OwnedTask AmountEditModel::remove() {
    m_showRemoveConfirm = false;
    if (!m_actions.onRemove || m_busy) {
        emit changed();
        co_return;
    }
    m_busy = true;
    m_errorText.reset();
    m_goneNotice = false;
    emit changed();
    bool ok = false;
    try {
        auto task = m_actions.onRemove();
        co_await std::move(task);
        ok = true;
    } catch (const std::exception& error) {
        qCInfo(lcAmountEdit) << "Removing the entry failed:" << describe(error);
        m_errorText = saveErrorMessage(error, tr("Could not remove this entry."));
    }
    m_busy = false;
    emit changed();
    if (ok) {
        Haptics::impact(HapticImpactStyle::medium);
        dismiss();
    }
}
