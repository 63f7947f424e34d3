#pragma once

#include "day/TrainingTypeItem.h"
#include "platform/OwnedTask.h"
#include "sheets/MentorSheetStore.h"

#include <QObject>
#include <QPointer>

class APIClient;

// The layout review: what the sheet shows of the store's mapping under
// review (the analysing, failed and loaded phases, the six questions, the
// custom checkup fields, the hint and the activation), and the user's
// training types for linking custom fields. Every correction goes to the
// store; the model keeps only the training types.
class MentorSheetSetupModel : public QObject {
    Q_OBJECT

public:
    using ConfidenceField = MentorSheetStore::ConfidenceField;
    using FieldType = SheetMapping::CheckupField::FieldType;

    enum class Phase {
        analysing,
        failed,
        loaded
    };
    struct Choice {
        QString key;
        QString label;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    struct EffectiveRuleOption {
        QString key;
        QString label;
        EffectiveRule rule;
        friend bool operator==(const EffectiveRuleOption&, const EffectiveRuleOption&) = default;
    };
    struct Question {
        ConfidenceField field;
        QString title;
        QString anchor; // the critical questions' scroll anchors
        double confidence = 0;
        friend bool operator==(const Question&, const Question&) = default;
    };
    struct LoggedRow {
        QString key;
        QString label;
        std::optional<QString> column; // a plain column
        // The split's members that have a column: member, label, column.
        struct SplitRow {
            MentorSheetStore::TrainingSplitMember member;
            QString label;
            QString column;
            friend bool operator==(const SplitRow&, const SplitRow&) = default;
        };
        QList<SplitRow> split;
        friend bool operator==(const LoggedRow&, const LoggedRow&) = default;
    };
    struct CustomRow {
        QString label;
        QString column;
        FieldType type = FieldType::text;
        QString typeName;
        bool required = false;
        double confidence = 0;
        QStringList trainingTypeIds;
        std::optional<QString> trainingCategory;
        friend bool operator==(const CustomRow&, const CustomRow&) = default;
    };
    struct Fields {
        Phase phase = Phase::analysing;
        std::optional<QString> fileName;
        QString failureText;
        // Loaded only:
        QList<Question> questions;
        QString dateColumn;
        QStringList columnChoices;
        QList<LoggedRow> loggedRows;
        bool noLoggedColumns = false;
        QString locationCurrent;
        QString locationChip;
        QString locationSummary;
        bool locationNotice = false;
        QList<EffectiveRuleOption> ruleOptions;
        QString ruleCurrent;
        QString ruleChip;
        bool daysDiffer = false;
        std::optional<QString> detectedDayTypes;
        bool dayTypesNotice = false;
        QString decimalChip;
        std::optional<QString> decimalCurrent; // "," or "." when it is one of them
        QStringList dateFormats;
        QString dateFormat;
        QList<CustomRow> customRows;
        bool showsTrainingLink = false;
        std::optional<QString> confirmErrorText;
        bool confirmErrorIsWarning = false;
        QString hint;
        bool reanalyzeEnabled = false;
        bool reanalyzing = false;
        bool activationBusy = false;
        bool confirming = false;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // The scroll anchor of the banner of a refused activation.
    static constexpr char confirmErrorAnchor[] = "confirmErrorBanner";

    MentorSheetSetupModel(MentorSheetStore* store, APIClient* api, QObject* parent = nullptr);

    static Fields derive(const MentorSheetStore& store, bool hasTrainingTypes);
    static QList<Choice> targetLocationOptions();
    static QString effectiveRuleKey(const EffectiveRule& rule);
    static QList<EffectiveRuleOption> effectiveRuleOptions(const EffectiveRule& rule);
    static const QStringList& dateFormatOptions();
    static QString anchor(MentorSheetStore::ReviewSection section);

    Fields fields() const;
    const QList<TrainingTypeItem>& trainingTypes() const { return m_trainingTypes; }

    // When the sheet comes on screen: loads the training types once.
    void shown();
    void retry();
    void reanalyze();
    void activate();
    // Ends the review; a second call does nothing.
    void dismiss();

    // The user's corrections of the mapping under review, each handed to the
    // store; none once the store is gone.
    void confirmConfidence(ConfidenceField field);
    void setLoggedColumn(const QString& key, const QString& column);
    void setTrainingSplitColumn(MentorSheetStore::TrainingSplitMember member,
                                std::optional<QString> column);
    void chooseTargetLocation(const QString& type);
    void setEffectiveRule(const EffectiveRule& rule);
    void markDayTypesSame();
    void markDayTypesDifferent();
    void setDecimalSeparator(const QString& separator);
    void setDateFormat(const QString& format);
    void addCustomCheckupField();
    void setCheckupFieldLabel(qsizetype index, const QString& label);
    void setCheckupFieldColumn(qsizetype index, const QString& column);
    void setCheckupFieldType(qsizetype index, FieldType type);
    void setCheckupFieldRequired(qsizetype index, bool required);
    void setCheckupFieldTraining(qsizetype index, const QStringList& typeIds,
                                 std::optional<QString> category);
    void confirmCheckupField(qsizetype index);
    void removeCheckupField(qsizetype index);
    void setMappingHint(const QString& hint);

signals:
    void changed();
    // The activation was refused: the view brings into view the card of
    // the first critical question to confirm, or the refusal's banner.
    void scrollRequested(const QString& anchor);

private:
    OwnedTask loadTrainingTypes();

    QPointer<MentorSheetStore> m_store;
    APIClient* m_api;
    QList<TrainingTypeItem> m_trainingTypes;
    bool m_loadingTypes = false;
};
