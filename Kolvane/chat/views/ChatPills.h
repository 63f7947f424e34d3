#pragma once

#include "ui/PulsePalette.h"

#include <QCoreApplication>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

// What one status pill shows: its text and label, colours, font, padding and
// whether it carries a symbol or a spinner. The pills below derive it from
// their fields; ChatStatusPill draws it.
struct ChatPillDisplay {
    enum class Shape {
        capsule,
        roundedRect
    };

    QString text;
    QString accessibleName;
    QFont font;
    ThemedColor textColor;
    ThemedColor fill;
    ThemedColor outline; // clear: none
    Shape shape = Shape::capsule;
    QMargins padding;
    int fixedHeight = 0; // 0: as tall as the text needs
    QString symbol;      // empty: none
    qreal symbolPointSize = 0;
    ThemedColor symbolColor;
    bool spinner = false;
    bool wraps = false; // the text wraps onto as many lines as it needs (up to maxLines)
    int maxLines = 0;   // 0: no limit
    bool fillsWidth = false;

    bool operator==(const ChatPillDisplay&) const = default;
};

// Draws a ChatPillDisplay. Stateless apart from the spinner's turn.
class ChatStatusPill : public QWidget {
public:
    explicit ChatStatusPill(ChatPillDisplay display, QWidget* parent = nullptr);

    const ChatPillDisplay& display() const { return m_display; }
    void setDisplay(ChatPillDisplay display);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF textRect(const QRectF& content) const;
    int textFlags() const;
    int leadingWidth() const;

    ChatPillDisplay m_display;
    QTimer* m_spin;
    int m_spinStep = 0;
};

// A tool call of the assistant is still running.
class ToolPendingPill : public ChatStatusPill {
public:
    struct Fields {
        QString toolName;
    };
    explicit ToolPendingPill(Fields fields, QWidget* parent = nullptr);
    static QString pendingText(const QString& toolName);
    static ChatPillDisplay derive(const Fields& fields);
    Q_DECLARE_TR_FUNCTIONS(ToolPendingPill)
};

// A finished tool call that has no card.
class ToolPlaceholderPill : public ChatStatusPill {
public:
    struct Fields {
        QString toolName;
    };
    explicit ToolPlaceholderPill(Fields fields, QWidget* parent = nullptr);
    static QString displayName(const QString& toolName);
    static ChatPillDisplay derive(const Fields& fields);
    Q_DECLARE_TR_FUNCTIONS(ToolPlaceholderPill)
};

// A tool call failed, or its result cannot be shown.
class ToolErrorPill : public ChatStatusPill {
public:
    struct Fields {
        QString errorText;
    };
    explicit ToolErrorPill(Fields fields, QWidget* parent = nullptr);
    static ChatPillDisplay derive(const Fields& fields);
    Q_DECLARE_TR_FUNCTIONS(ToolErrorPill)
};

// A food tool declined and says why.
class ToolRefusalPill : public ChatStatusPill {
public:
    struct Fields {
        QString text;
    };
    explicit ToolRefusalPill(Fields fields, QWidget* parent = nullptr);
    static ChatPillDisplay derive(const Fields& fields);
};
