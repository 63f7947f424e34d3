#pragma once

#include "day/DayScreenHost.h"
#include "day/DayState.h"
#include "ui/MacroLeftBar.h"
#include "ui/PulsePalette.h"

#include <QLocale>
#include <QWidget>

#include <memory>
#include <optional>

class ChatHeaderModel;
class DayTypeChipModel;
class DayTypeChipRow;
class PulseLabel;
class QAbstractButton;

// The strip above a standalone chat: the day's title, its calories (left,
// over or eaten), the macro bars, today's weight and training, and the
// buttons that open the drawer, the target editor and the two log sheets.
// It keeps no state; each button asks its model or its owner.
class ChatHeader : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::optional<DayState> state;
        QString currentDate;
        bool drawerOpen = false;
        QDateTime now; // the time the title names the day by
    };

    struct Display {
        QString title;
        QString drawerAccessibleName;
        bool hasTargets = false;
        bool isOver = false;
        qint64 kcalLeft = 0;
        QString headline;
        std::optional<QString> target; // "/2,000"
        QString caption;
        ThemedColor headlineColor;
        ThemedColor captionColor;
        bool showsNoTargetsNote = false;
        bool showsDetails = false; // the rule and the log row
        QList<MacroLeftBar::Fields> bars;
        QString weightText;
        ThemedColor weightColor;
        QString weightAccessibleName;
        QString trainingText;
        ThemedColor trainingColor;
        QString trainingAccessibleName;
        QString summaryLabel;
    };

    static Display derive(const Inputs& inputs, const QLocale& locale = QLocale());

    // Takes both models over. `chips` is the day-type chip's model over the
    // same day store, built without a client when the chip only shows the
    // day's type; its clock dates the title. The header hears the day, the
    // viewed date and the drawer from its own model.
    ChatHeader(std::unique_ptr<ChatHeaderModel> model, std::unique_ptr<DayTypeChipModel> chips,
               QWidget* parent = nullptr);
    ~ChatHeader() override;
    const Display& display() const { return m_display; }
    DayTypeChipRow* chipRow() const { return m_chips; }

signals:
    // The calories ask for the targets sheet, the weight and training texts
    // for theirs; the header's owner decides whether one opens.
    void sheetRequested(DayScreenHost::Sheet sheet);

private:
    void build();
    void refresh();

    std::unique_ptr<ChatHeaderModel> m_model;
    Display m_display;
    DayTypeChipRow* m_chips = nullptr;
    // Built once; each change sets their texts, colours and visibility.
    QAbstractButton* m_drawer = nullptr;
    PulseLabel* m_title = nullptr;
    QAbstractButton* m_calories = nullptr;
    PulseLabel* m_headline = nullptr;
    PulseLabel* m_target = nullptr;
    PulseLabel* m_caption = nullptr;
    PulseLabel* m_noTargetsNote = nullptr;
    QList<QWidget*> m_rules;
    QWidget* m_detailsRule = nullptr;
    QWidget* m_details = nullptr;
    QAbstractButton* m_macroBars = nullptr;
    QList<MacroLeftBar*> m_bars;
    QAbstractButton* m_weight = nullptr;
    PulseLabel* m_weightLabel = nullptr;
    QAbstractButton* m_training = nullptr;
    PulseLabel* m_trainingLabel = nullptr;
};
