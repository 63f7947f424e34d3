#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QAbstractButton;
class QVariantAnimation;

// One reasoning part: a header that says whether the assistant is still
// thinking and, while expanded, the reasoning text in a small area that
// follows the text as it streams. It is open while the reasoning streams and
// closes by itself when it ends, until the user taps the header: from then
// on the user's choice holds for as long as the view lives.
class ReasoningDisclosure : public QWidget {
    Q_OBJECT

public:
    struct Fields {
        QString text;
        bool isStreaming = false;
    };

    struct Display {
        bool expanded = false;
        QString title;
        bool titleBold = false;
        QString chevron; // "chevron.up" or "chevron.down"
        QString accessibleName;
        std::optional<int> maxTextHeight; // 140 while streaming
        QString shownText;                // an empty text keeps one line
        bool operator==(const Display&) const = default;
    };
    static Display derive(const Fields& fields, std::optional<bool> manualExpanded);

    explicit ReasoningDisclosure(Fields fields, QWidget* parent = nullptr);

    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }
    std::optional<bool> manualExpanded() const { return m_manualExpanded; }
    Display display() const { return derive(m_fields, m_manualExpanded); }
    // The header's tap.
    void toggle();
    QAbstractButton* header() const { return m_header; }
    QScrollArea* area() const { return m_area; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh(bool textChanged);

    Fields m_fields;
    std::optional<bool> m_manualExpanded;
    QAbstractButton* m_header;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_chevron;
    QScrollArea* m_area;
    QLabel* m_text;
    QVariantAnimation* m_follow = nullptr;
};
