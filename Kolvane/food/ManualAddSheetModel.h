#pragma once

#include "cache/CachedFood.h"
#include "day/DelayScheduler.h"
#include "day/MealEntryEndpoints.h"
#include "net/FoodLookupEndpoints.h"
#include "platform/OwnedTask.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class APIClient;
class LocalFoodCache;
class ParsedFoodSearchListModel;

// The sheet in which the user adds foods to one meal of one day by hand,
// without its widgets. One query feeds three sources: the remembered foods
// (filtered at every keystroke), the eaten history on the backend (after a
// pause in typing) and, on demand, the AI search from the text, an attached
// photo or both. The chosen foods with their typed grams are handed to the
// presenter once, when the sheet goes away, however it was closed.
//
// The history search, the AI search and the photo upload run on this object:
// once it is gone none of them writes anything.
class ManualAddSheetModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        APIClient* api = nullptr;
        LocalFoodCache* cache = nullptr;
        // Runs the history pause and the focus delay; never null.
        DelayScheduler* scheduler = nullptr;
    };

    struct SelectedItem {
        QString foodId;
        QString name;
        QString amount; // grams as typed: empty, or up to four numeric characters
        friend bool operator==(const SelectedItem&, const SelectedItem&) = default;
    };

    // What the result list shows: its sections, each row keyed by food id,
    // and at most one closing line.
    enum class RowKind {
        selected,
        add
    };
    struct Row {
        QString foodId;
        QString name;
        RowKind kind = RowKind::add;
        QString amount; // selected rows
        friend bool operator==(const Row&, const Row&) = default;
    };
    struct Section {
        QString title; // "SELECTED", "RECENT", "YOUR FOODS" or "MORE"
        QList<Row> rows;
        friend bool operator==(const Section&, const Section&) = default;
    };
    enum class ClosingLine {
        none,
        searching, // "Searching your history"
        noMatches  // "No matches yet. Try AI search."
    };
    struct ResultList {
        QList<Section> sections;
        ClosingLine closing = ClosingLine::none;
        friend bool operator==(const ResultList&, const ResultList&) = default;
    };

    static inline const QString couldNotUsePhoto =
        QStringLiteral("Could not use that photo. Try again.");
    static inline const QString couldNotUploadPhoto =
        QStringLiteral("Could not upload that photo. Try again.");
    static inline const QString couldNotLoadPhoto =
        QStringLiteral("Could not load that photo. Try again.");
    static inline const QString noFoodsFound =
        QStringLiteral("No foods found. Try different wording.");
    static inline const QString couldNotRead =
        QStringLiteral("Could not read that. Try clearer text or a clearer photo.");
    static inline const QString couldNotSearch = QStringLiteral("Could not search. Try again.");

    static constexpr qint64 historyPauseMs = 250;
    static constexpr qint64 focusDelayMs = 300;

    using SubmitSelection = std::function<void(const QList<AddMealEntryInput>&)>;

    ManualAddSheetModel(Services services, QString date, QString mealType,
                        SubmitSelection onSubmitSelection, QObject* parent = nullptr);
    ~ManualAddSheetModel() override;

    const QString& date() const { return m_date; }
    const QString& mealType() const { return m_mealType; }

    // State.
    const QString& query() const { return m_query; }
    const QList<EatenHistoryFood>& remoteResults() const { return m_remoteResults; }
    bool searchingRemote() const { return m_searchingRemote; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool fieldFocused() const { return m_fieldFocused; }
    bool searching() const { return m_searching; }
    bool uploading() const { return m_uploading; }
    const std::optional<QString>& imageKey() const { return m_imageKey; }
    const QImage& thumbnail() const { return m_thumbnail; } // null: none
    const QList<ParseFoodSearchOutput::Term>& terms() const { return m_terms; }
    const std::optional<QString>& photoItem() const { return m_photoItem; }
    const QList<SelectedItem>& selected() const { return m_selected; }
    // The list that adds the foods of the last AI search; null while there
    // are no terms.
    ParsedFoodSearchListModel* parsedList() const { return m_parsedList; }

    // Derived from the state on every call.
    QList<CachedFood> localMatches() const;
    bool hasSearchInput() const;
    QList<CachedFood> localRows() const;
    QList<EatenHistoryFood> historyRows() const;
    ResultList resultList() const;
    // "Add food" for one selected food, "Add N foods" otherwise.
    QString addButtonTitle() const;
    bool showsAddButton() const { return m_terms.isEmpty() && !m_selected.isEmpty(); }

    // The sections and rows for a query, the local matches, the history
    // answer, the selection and the pending flag.
    static ResultList resultList(const QString& query, const QList<CachedFood>& localMatches,
                                 const QList<EatenHistoryFood>& remoteResults,
                                 const QList<SelectedItem>& selected, bool searchingRemote);
    // Cuts spaces and tabs at both ends; line breaks stay.
    static QString trimBlanks(const QString& text);

    // What the user does.
    void setQuery(const QString& query);
    void setFieldFocused(bool focused);
    // The sheet came up: seeds the remembered foods, then focuses the field
    // after a short pause.
    void appeared();
    // The sheet went away (once, however it closed): stops the history search
    // and hands the selection over.
    void disappeared();
    OwnedTask runAISearch();
    // Encodes, uploads and attaches a photo from the camera or the library.
    OwnedTask attachPhoto(QImage image);
    // A library pick: false when it is the item already picked (nothing to
    // load).
    bool pickPhotoItem(const QString& item);
    // Reading the picked library item failed.
    void photoLoadFailed();
    void toggleSelection(const QString& foodId, const QString& name);
    void removeSelected(const QString& foodId);
    void setAmount(const QString& foodId, const QString& text);
    void removePhoto();
    // The parsed list added its foods: back to an empty search.
    void resetAfterParsedCommit();
    // Hands the selection to the presenter once, in selection order; nothing
    // for an empty selection.
    void handOverSelection();
    AddMealEntryInput entryInput(const SelectedItem& item) const;

signals:
    void queryChanged();
    // The result list may read differently.
    void resultsChanged();
    // searching, uploading, the error line, the photo or hasSearchInput.
    void statusChanged();
    void termsChanged();
    void fieldFocusedChanged();

private:
    // The sections and rows of the local and history rows left once the
    // selection is taken out, under the selection.
    static ResultList sections(const QString& query, const QList<CachedFood>& local,
                               const QList<EatenHistoryFood>& history,
                               const QList<SelectedItem>& selected, bool searchingRemote);
    // Starts the history search for the current query; the caller signals
    // the change of the results and the pending flag.
    void runHistorySearch();
    OwnedTask fetchHistory(quint64 generation, QString text);
    void stopHistorySearch();
    void setRemoteResults(QList<EatenHistoryFood> results);
    void setSearchingRemote(bool searching);
    void setErrorText(std::optional<QString> text);
    void setTerms(QList<ParseFoodSearchOutput::Term> terms);

    Services m_services;
    QString m_date;
    QString m_mealType;
    SubmitSelection m_onSubmitSelection;

    QString m_query;
    QList<EatenHistoryFood> m_remoteResults;
    bool m_searchingRemote = false;
    std::optional<QString> m_errorText;
    bool m_fieldFocused = false;
    bool m_searching = false;
    bool m_uploading = false;
    std::optional<QString> m_imageKey;
    QImage m_thumbnail;
    QList<ParseFoodSearchOutput::Term> m_terms;
    std::optional<QString> m_photoItem;
    QList<SelectedItem> m_selected;
    ParsedFoodSearchListModel* m_parsedList = nullptr;

    // The history search: each query change starts a new generation; only
    // the latest writes. Deleting the scope aborts the running request.
    quint64 m_historyGeneration = 0;
    std::optional<DelayScheduler::Ticket> m_historyTicket;
    QPointer<QObject> m_historyScope;
    std::optional<DelayScheduler::Ticket> m_focusTicket;
    bool m_handedOver = false;
    // The local matches of the current query, until the query or the cache
    // changes: one search per keystroke, however often the list is read.
    mutable std::optional<QList<CachedFood>> m_localMatches;
};
