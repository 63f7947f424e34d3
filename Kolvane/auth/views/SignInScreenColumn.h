#pragma once

#include "ui/FunnelColumnModifier.h"
#include "ui/PulseLabel.h"
#include "ui/PulsePalette.h"

#include <QWidget>

class QBoxLayout;
class QSpacerItem;

// The frame every sign-in screen shares: the screen background over the whole
// window, and one content column padded 24 points at the sides and narrowed
// to 420 points in a regular-width window. A column whose gaps are all fixed
// sits centred in the height; one with flexible gaps fills it.
class SignInScreenColumn : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideInset = 24;
    static constexpr qreal maxWidth = 420;

    // The head of an email screen, from the top of its column: the bolt
    // avatar, the blue eyebrow and the large title, centred.
    static void addHeader(QBoxLayout* column, const QString& eyebrow, const QString& title);
    // A centred, wrapping line of a screen's header.
    static PulseLabel* centredLabel(const QString& text, const QFont& font, PulseColor color);

    // Takes `content` over and pads it.
    explicit SignInScreenColumn(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // The size class of the window the column is shown in (compact while it
    // is not in one).
    UserInterfaceSizeClass sizeClass() const { return m_sizeClass; }
    // Whether the content fills the height (flexible gaps) or is centred.
    void setFillsHeight(bool fills);

signals:
    // The window the column is shown in crossed into another size class.
    void sizeClassChanged(UserInterfaceSizeClass sizeClass);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateSizeClass();

    QWidget* m_content;
    QWidget* m_funnel;
    QBoxLayout* m_layout;
    bool m_fillsHeight = false;
    UserInterfaceSizeClass m_sizeClass = UserInterfaceSizeClass::compact;
};
