#include "profile/MemoriesModel.h"

#include "platform/InternetDateTime.h"

#include <QLocale>
#include <QRegularExpression>

MemoriesModel::MemoriesModel(APIClient* api, DelayScheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_store(new MemoriesStore(api, scheduler, this)) {
    connect(m_store, &MemoriesStore::phaseChanged, this, &MemoriesModel::changed);
    connect(m_store, &MemoriesStore::pendingDeleteChanged, this, &MemoriesModel::changed);
}

MemoriesModel::Content MemoriesModel::content() const {
    switch (m_store->phase()) {
    case MemoriesStore::Phase::loading:
        return Content::spinner;
    case MemoriesStore::Phase::loaded:
        return Content::list;
    case MemoriesStore::Phase::empty:
        // The emptied list stays with its notice while Undo can bring a row
        // back.
        return showsUndo() ? Content::list : Content::empty;
    case MemoriesStore::Phase::error:
        break;
    }
    return Content::error;
}

QString MemoriesModel::kindLabel(const QString& kind) {
    if (kind == QStringLiteral("interpretation"))
        return tr("Interpretation");
    if (kind == QStringLiteral("fact"))
        return tr("Fact");
    QString label = kind.toLower();
    bool wordStart = true;
    for (QChar& c : label) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return label;
}

std::optional<QString> MemoriesModel::dateText(const std::optional<QString>& lastConfirmedAt) {
    if (!lastConfirmedAt || lastConfirmedAt->isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> instant = parseInternetDateTime(*lastConfirmedAt);
    if (!instant)
        return std::nullopt;
    // No medium style in Qt: the English medium form, in the user's language.
    return QLocale().toString(instant->toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

void MemoriesModel::shown() {
    if (m_store->phase() != MemoriesStore::Phase::loading || m_loadStarted)
        return;
    m_loadStarted = true;
    m_store->load(false);
}

OwnedTask MemoriesModel::retry() {
    m_store->setPhase(MemoriesStore::Phase::loading);
    co_await m_store->load(false);
}

OwnedTask MemoriesModel::refresh() {
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    emit changed();
    co_await m_store->load(true);
    m_refreshing = false;
    emit changed();
}

void MemoriesModel::remove(int row) {
    if (row < 0 || row >= m_store->memories().size())
        return;
    m_store->deleteMemory(m_store->memories().at(row));
}

void MemoriesModel::undo() {
    m_store->undoDelete();
}
