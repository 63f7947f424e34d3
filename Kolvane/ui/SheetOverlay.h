#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QAbstractButton;
class QAbstractScrollArea;
class QScrollArea;

// A sheet's dialog, a panel inside its window or a window-modal dialog where
// the window presents none: however it is dismissed (Escape, its close
// control, a view's request) it closes through close(), so that a view which
// keeps its sheet open while busy (a filter that ignores the close event) is
// asked first, and a dismissal that goes through ends in finished() once.
class SheetDialog : public QDialog {
    Q_OBJECT

public:
    explicit SheetDialog(QWidget* parent, Qt::WindowFlags flags = {});

    // `back` leads out of a screen pushed inside a sheet: while it shows,
    // Escape goes back through it, as a swipe leaves only what is on top,
    // and the sheet stays.
    static void setBackControl(QAbstractButton* back);

    // What Escape does: back out of a pushed screen, or else reject().
    void escape();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_closing = false;
};

// One sheet inside a window: a panel over the overlay's scrim that holds its
// view in a scroll area, so a view taller than the window scrolls inside the
// panel instead of being cut off. Escape and close() close it unless the view
// keeps it open (a filter on the panel that ignores the close, as a busy sheet
// installs); Tab stays among its own controls while it shows.
class SheetPanel : public SheetDialog {
    Q_OBJECT

public:
    SheetPanel(QWidget* view, QWidget* overlay);

    QWidget* view() const { return m_view; }
    // Shows `view` in place of the view the panel held, which it lets go
    // of (deleted once the event that asked for the change has been
    // handled): the panel follows the new view alone, at `preferred`, and
    // is laid out afresh for it.
    void setView(QWidget* view, QSize preferred = {});
    // The sheet this one was opened from, if any: it closes with it.
    SheetPanel* opener() const { return m_opener; }
    void setOpener(SheetPanel* opener) { m_opener = opener; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The size the panel asks for: its view's, at least a sheet's. Its
    // width is the panel's; its height is the content's, contentHeight().
    QSize preferredSize() const;
    // The height the view's content takes at `width`: a part of it that
    // scrolls on its own counts at its whole height.
    int contentHeight(int width) const;
    // Follows what the view holds now (a screen pushed inside it brings
    // scroll areas of its own), so that a change inside any of them sizes
    // the panel again.
    void watchContent();
    void setPreferredSize(QSize size) { m_preferred = size; }
    // A sheet that rests at the large height only: the panel is as tall as
    // the window leaves, whatever its content, so that nothing moves as the
    // content grows or shrinks.
    bool keepsLargeHeight() const { return m_large; }
    void setKeepsLargeHeight(bool large) { m_large = large; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_view;
    QPointer<SheetPanel> m_opener;
    QScrollArea* m_scroll = nullptr;
    QList<QAbstractScrollArea*> innerScrollAreas() const;
    void fillBehindScrolledView(QAbstractScrollArea* area);

    QSize m_preferred;
    bool m_large = false;
    bool m_relayoutQueued = false;
};

// How a window presents sheets on the desktop: a layer over its content with a
// scrim that dims everything below and takes its clicks, and the sheets as
// panels centred in it, each sized to its content within the window. A sheet
// opened while another shows stacks over it at its own size, with a second
// scrim between them that dims the one below, and only the top one takes
// keys; a sheet opened from another closes with it. The layer hides itself
// when no sheet shows. GUI thread only.
class SheetOverlay : public QWidget {
    Q_OBJECT

public:
    // The space kept free around a sheet, and the smallest sheet.
    static constexpr int margin = 24;
    static constexpr QSize smallestSheet{420, 160};

    // The overlay over `host` (made on first use), covering it and following
    // its size.
    static SheetOverlay* install(QWidget* host);
    // The overlay that `widget` sits in, or that lies over one of its
    // ancestors; nullptr when there is none.
    static SheetOverlay* find(const QWidget* widget);
    // Presents `view` as a sheet: in the overlay `presenter` sits in or under,
    // or, where there is none, as a window-modal dialog over its window. The
    // sheet is deleted when it closes.
    static QDialog* present(QWidget* view, QWidget* presenter, const QString& objectName,
                            QSize preferred = {});
    // The sheet `widget` sits in (the nearest dialog around it), or its
    // window: what closing "its sheet" closes.
    static QWidget* sheetOf(QWidget* widget);
    // Shows `view` in `sheet` (one that present() made) in place of what it
    // held, which is let go of; the sheet is sized for `view`.
    static void replaceView(QDialog* sheet, QWidget* view, QSize preferred = {});
    // A sheet's size for a view that asks for `preferred` in an area of
    // `area`: at least the smallest sheet, never more than the area leaves.
    static QSize sheetSize(QSize preferred, QSize area);

    explicit SheetOverlay(QWidget* host);

    // Presents `view` on top of the sheets shown; `opener` is the sheet it
    // was opened from.
    SheetPanel* push(QWidget* view, const QString& objectName, QSize preferred = {},
                     SheetPanel* opener = nullptr);
    // The sheets shown, the lowest first.
    QList<SheetPanel*> sheets() const;
    SheetPanel* top() const;

    // Lays the sheets out again, each sized to its content within the
    // window (a panel asks for it when its view's content changes).
    void relayout();

    // The scrim between the top sheet and those below it, while two or more
    // show.
    QWidget* upperScrim() const { return m_scrim; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void closed(SheetPanel* panel);
    void restack();
    void layOut(bool recentre);

    QList<QPointer<SheetPanel>> m_sheets;
    QWidget* m_scrim = nullptr;
};
