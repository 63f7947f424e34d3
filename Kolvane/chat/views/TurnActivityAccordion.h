#pragma once

#include "chat/views/TurnLayout.h"

#include <QCoreApplication>
#include <QWidget>

#include <optional>
#include <variant>

class ActivitySpinner;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QVBoxLayout;

// The header line of a turn's activity accordion.
namespace TurnActivitySummary {
// "Searched foods · 3 · 12s", "Thought for 1s", "Worked for 8s", "Activity", ...
QString finishedSummary(const QList<TurnActivityItem>& items, std::optional<double> duration);
// Follows the last item while the turn streams.
QString liveSummary(const QList<TurnActivityItem>& items);
} // namespace TurnActivitySummary

// The collapsible panel above a turn's cards: a header that sums up what the
// assistant did and, when opened, its searches (one combined card per run of
// adjacent searches), interim texts, tool names and reasoning.
class TurnActivityAccordion : public QWidget {
public:
    struct Fields {
        QList<TurnActivityItem> items;
        bool isStreaming = false;
        std::optional<double> duration;
    };

    struct BodyBlock {
        struct Searches {
            QList<SearchFoodsRowModel> rows;
            friend bool operator==(const Searches&, const Searches&) = default;
        };
        struct Text {
            QString id;
            QString text;
            friend bool operator==(const Text&, const Text&) = default;
        };
        struct Reasoning {
            QString id;
            QString text;
            friend bool operator==(const Reasoning&, const Reasoning&) = default;
        };
        std::variant<Searches, Text, Reasoning> value;
        QString id() const;
        friend bool operator==(const BodyBlock&, const BodyBlock&) = default;
    };

    struct Display {
        QString summary;
        bool summaryBold = false;
        bool spinner = false;
        QString icon; // "magnifyingglass" or "sparkles" when not streaming
        QString chevron;
        QString accessibleName;
        QString accessibleDescription;
        friend bool operator==(const Display&, const Display&) = default;
    };

    static QList<BodyBlock> bodyBlocks(const QList<TurnActivityItem>& items);
    static Display derive(const Fields& fields, bool expanded);

    explicit TurnActivityAccordion(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    void setFields(Fields fields);
    bool isExpanded() const { return m_expanded; }
    // What a tap on the header does.
    void toggle();
    QWidget* header() const { return m_header; }
    QWidget* body() const { return m_body; }
    // Shown in the icon's place while the turn streams.
    ActivitySpinner* spinner() const { return m_spinner; }
    // The body grows or shrinks over this long (at once when motion is reduced).
    static constexpr int expandMs = 200;
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildBody();

    Fields m_fields;
    bool m_expanded = false;
    QWidget* m_header;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    ActivitySpinner* m_spinner;
    QGraphicsOpacityEffect* m_bodyFade;
    QPropertyAnimation* m_bodyAnimation;
    Q_DECLARE_TR_FUNCTIONS(TurnActivityAccordion)
};
