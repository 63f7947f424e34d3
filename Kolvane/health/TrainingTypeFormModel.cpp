/*
 * Keeps the draft of a training type and turns it into the request the store sends. The setters
 * write the draft; sheetColumnValue, valueKindToSend and categoryValue convert it to optional
 * values, which canSave compares with the edited item and save puts into the body. In edit mode
 * seedFromItem has to run before the user types, since it overwrites the fields. Errors and
 * categories stay in the store and are read from there.
 */
#include "health/TrainingTypeFormModel.h"

#include "day/TrainingTypesStore.h"
#include "platform/Haptics.h"

#include <QTextBoundaryFinder>

const QStringList& TrainingTypeFormModel::valueKinds() {
    static const QStringList kinds{QStringLiteral("name"), QStringLiteral("minutes"),
                                   QStringLiteral("checkbox")};
    return kinds;
}

TrainingTypeFormModel::TrainingTypeFormModel(Mode mode, bool sheetConnected,
                                             TrainingTypesStore* store, QObject* parent)
    : QObject(parent)
    , m_mode(std::move(mode))
    , m_sheetConnected(sheetConnected)
    , m_store(store) {
    // Forwarded because categories and error read straight from the store, so its changes are
    // changes of this form too.
    connect(m_store, &TrainingTypesStore::changed, this, &TrainingTypeFormModel::changed);
}

// Walks grapheme clusters, so a letter with its combining marks counts as one character. The limit
// counts characters looked at, not letters kept: "a1bc" becomes "A1BC", the first three are A, 1
// and B, and the result is "AB".
QString TrainingTypeFormModel::normalizeColumn(const QString& text) {
    const QString upper = text.toUpper();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, upper);
    QString kept;
    int start = 0;
    for (int taken = 0; taken < 3 && start < upper.size(); ++taken) {
        graphemes.setPosition(start);
        int end = graphemes.toNextBoundary();
        // The finder returns -1 when it has no further boundary; taking the rest of the text keeps
        // the loop moving forward.
        if (end < 0)
            end = int(upper.size());
        const QString cluster = upper.mid(start, end - start);
        // Judged by code point, since a letter outside the basic plane takes two QChars and the
        // first alone is a surrogate, not a letter.
        const QList<uint> points = cluster.toUcs4();
        if (!points.isEmpty() && QChar::isLetter(char32_t(points.first())))
            kept += cluster;
        start = end;
    }
    return kept;
}

const QStringList& TrainingTypeFormModel::categories() const {
    return m_store->categories();
}

const std::optional<QString>& TrainingTypeFormModel::error() const {
    return m_store->error();
}

void TrainingTypeFormModel::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    emit changed();
}

void TrainingTypeFormModel::setColumn(const QString& column) {
    const QString normalized = normalizeColumn(column);
    // Always tells the field: typed text the rule changed must be replaced.
    m_column = normalized;
    emit changed();
}

void TrainingTypeFormModel::setValueKind(const QString& kind) {
    if (m_valueKind == kind)
        return;
    m_valueKind = kind;
    emit changed();
}

void TrainingTypeFormModel::setCategory(const QString& category) {
    if (m_category == category)
        return;
    m_category = category;
    emit changed();
}

void TrainingTypeFormModel::toggleCategoryChip(const QString& chip) {
    setCategory(m_category.compare(chip, Qt::CaseInsensitive) == 0 ? QString() : chip);
}

std::optional<QString> TrainingTypeFormModel::sheetColumnValue() const {
    if (m_column.isEmpty())
        return std::nullopt;
    return m_column;
}

std::optional<QString> TrainingTypeFormModel::categoryValue() const {
    const QString trimmed = m_category.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// A value kind is sent just together with a column. m_valueKind keeps the picker's choice
// meanwhile, so typing a column again brings it back.
std::optional<QString> TrainingTypeFormModel::valueKindToSend() const {
    if (!sheetColumnValue())
        return std::nullopt;
    return m_valueKind;
}

// An add needs a name that is not blank; an edit also needs a difference from the item. The
// comparison uses the values that save would send, so outer spaces in the name or category do not
// count as a change.
bool TrainingTypeFormModel::canSave() const {
    const QString name = m_name.trimmed();
    if (name.isEmpty())
        return false;
    if (m_mode.isAdd())
        return true;
    const TrainingTypeItem& item = *m_mode.editing;
    if (name != item.name)
        return true;
    // Without a connected sheet the mapping is left out of the comparison, matching includeMapping
    // in save.
    if (m_sheetConnected &&
        (sheetColumnValue() != item.sheetColumn || valueKindToSend() != item.sheetValueKind))
        return true;
    // A missing category equals an empty one, and a change of case alone, "Cardio" to "cardio",
    // does not enable saving.
    return categoryValue().value_or(QString()).compare(item.category.value_or(QString()),
                                                       Qt::CaseInsensitive) != 0;
}

void TrainingTypeFormModel::seedFromItem() {
    if (m_seeded)
        return;
    // Set in add mode as well; a repeated call then returns early and cannot overwrite what the
    // user has typed.
    m_seeded = true;
    if (m_mode.isAdd())
        return;
    const TrainingTypeItem& item = *m_mode.editing;
    m_name = item.name;
    m_column = normalizeColumn(item.sheetColumn.value_or(QString()));
    m_valueKind = item.sheetValueKind.value_or(QStringLiteral("name"));
    m_category = item.category.value_or(QString());
    emit changed();
}

OwnedTask TrainingTypeFormModel::save() {
    if (!canSave() || m_busy)
        co_return;
    m_busy = true;
    emit changed();
    TrainingTypesStore::Change change;
    if (m_mode.isAdd()) {
        AddTrainingTypeBody body{m_name.trimmed(), sheetColumnValue(), valueKindToSend(),
                                 categoryValue()};
        // The body is captured by value, so edits made to the fields while the request runs do not
        // reach it.
        change = [body](APIClient& api) { return TrainingTypesStore::postAddType(api, body); };
    } else {
        const TrainingTypeItem& item = *m_mode.editing;
        UpdateTrainingTypeBody body;
        body.typeId = item.id;
        body.name = m_name.trimmed();
        body.includeMapping = m_sheetConnected;
        body.sheetColumn = sheetColumnValue();
        body.sheetValueKind = valueKindToSend();
        body.category = categoryValue();
        // Tells a removed category from one that was not there: with "Cardio" on the item and a
        // blank field this is true, with no category on the item it is false.
        body.clearCategory = !categoryValue() && item.category && !item.category->isEmpty();
        change = [body](APIClient& api) { return TrainingTypesStore::postUpdateType(api, body); };
    }
    // On failure the draft stays and finished is not emitted, so the user can correct the fields
    // and save again.
    const bool saved = co_await m_store->mutate(std::move(change));
    m_busy = false;
    emit changed();
    if (saved) {
        Haptics::impact(HapticImpactStyle::light);
        emit finished();
    }
}
