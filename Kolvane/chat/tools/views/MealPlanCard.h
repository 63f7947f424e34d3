#pragma once

#include "chat/tools/ProposeMealPlanOutput.h"
#include "chat/tools/views/ToolCardFrame.h"
#include "day/views/MarkEatenButton.h"
#include "ui/MacroFigures.h"
#include "ui/MacroRemainingLine.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class MealMacroTotals;
class PlanMealHeader;
class PlanMealItemRow;
class PulseLabel;
class QAbstractButton;
class QVBoxLayout;

// A "proposeMealPlan" call: the proposed foods grouped by meal, the plan's
// total and what it leaves of the targets, and the save, save-and-eat and
// discard actions. The buttons only ask (signals); the card follows the flags the
// chat store's record of the call gives it. The rows' unfolded names live as
// long as the card.
class MealPlanCard : public CombinedToolCard {
    Q_OBJECT

public:
    struct Fields {
        ProposeMealPlanOutput payload;
        bool canCommit = false;       // false: no save button
        bool canCommitAndEat = false; // false: no mark-eaten button
        bool isCommitDisabled = false;
        bool inFlight = false;
        std::function<bool()> errorAtSettle;
        bool isSaved = false;
        bool isEaten = false;
        bool canDiscard = false; // false: no discard button
        bool isDiscarded = false;
    };

    struct Section {
        QString key;
        QString title;
        std::optional<ProposeMealPlanOutput::Macros> totals;
        QList<qsizetype> items; // positions in the payload's meals
    };

    struct Display {
        QString eyebrow;
        ThemedColor eyebrowColor;
        QList<Section> sections;
        MacroFigures totals;
        std::optional<MacroRemainingLineFields> remaining;
        bool showsActionArea = false;
        bool showsSave = false;
        bool showsMarkEaten = false;
        bool showsDiscard = false;
        QString saveTitle; // the save button's accessible name
        QString saveText;
        ThemedColor saveColor;
        bool saveCheckmark = false;
        qreal saveOutlineOpacity = 0.45;
        bool saveEnabled = false;
        bool markEatenDisabled = false;
        qreal opacity = 1;
        QString accessibleLabel;
    };

    static Display derive(const Fields& fields);
    // The meal groups in card order, with their titles ("Pre-Workout").
    static QList<Section> sections(const ProposeMealPlanOutput& plan);
    static QString groupTitle(const QString& key);
    static QString sentence(const ProposeMealPlanOutput& plan);

    explicit MealPlanCard(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(const Fields& fields);
    Display display() const { return derive(m_fields); }

    QList<PlanMealItemRow*> rows() const;
    QAbstractButton* saveButton() const;
    QAbstractButton* discardButton() const;
    MarkEatenButton* markEatenButton() const { return m_markEaten; }
    // Whether the save and mark-eaten buttons stand side by side.
    bool actionsSideBySide() const;

    int heightForWidth(int width) const override;

signals:
    // "Save plan", "Mark all as eaten" and "Discard" were pressed.
    void commitRequested();
    void commitAndEatRequested();
    void discardRequested();

private:
    void apply();
    void rebuildRows(const Display& d);
    MarkEatenButton::Fields markEatenFields(const Display& d) const;

    Fields m_fields;
    PulseLabel* m_eyebrow;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_rowsBox;
    QStringList m_rowKeys;  // headers and rows, to tell a new structure
    QStringList m_itemKeys; // the rows' keys, beside m_rows
    QList<PlanMealHeader*> m_headers;
    QList<QPointer<PlanMealItemRow>> m_rows;
    QHash<QString, bool> m_expanded; // by row key, for rows rebuilt while the card lives
    MealMacroTotals* m_totals;
    QWidget* m_remainingGap;
    MacroRemainingLine* m_remaining;
    QWidget* m_actionGap;
    QWidget* m_actions;
    QWidget* m_saveRow;
    QAbstractButton* m_save;
    MarkEatenButton* m_markEaten;
    QAbstractButton* m_discard;
};
