#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

// The platform's horizontal size class: windows narrower than
// `compactWidthLimit` are compact, wider ones regular.
enum class UserInterfaceSizeClass {
    compact,
    regular
};

// Keeps a content column at a readable width in a regular-width window:
// narrowed to `maxWidth` and centred. In a compact window, or with no size
// class, the column keeps the width it is given.
struct FunnelColumnModifier {
    static constexpr int compactWidthLimit = 600;
    static UserInterfaceSizeClass sizeClassForWidth(int windowWidth);

    std::optional<UserInterfaceSizeClass> horizontalSizeClass;
    qreal maxWidth = 420;

    // Where the column goes inside the space it is given.
    QRect frame(const QRect& available) const;

    // Hosts `content` in a column that applies this modifier, reading the size
    // class from the width of the window it is in.
    static QWidget* apply(QWidget* content, qreal maxWidth, QWidget* parent = nullptr);
};

// The host widget of a funnel column; see FunnelColumnModifier::apply.
class FunnelColumn : public QWidget {
    Q_OBJECT

public:
    FunnelColumn(QWidget* content, qreal maxWidth, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    FunnelColumnModifier modifier() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeContent();

    QWidget* m_content;
    qreal m_maxWidth;
    QPointer<QWidget> m_watchedWindow;
};
