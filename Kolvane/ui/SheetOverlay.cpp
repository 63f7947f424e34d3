#include "ui/SheetOverlay.h"

#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int cornerRadius = 12;

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           !widget->focusProxy();
}

// A sheet shown where no window presents sheets inside it: a window-modal
// dialog that, like a panel, closes through close(), so that a view which
// keeps its sheet open while busy is asked first however it is dismissed.
class SheetDialog : public QDialog {
public:
    explicit SheetDialog(QWidget* parent)
        : QDialog(parent) {}

    void reject() override {
        if (m_closing) {
            QDialog::reject();
            return;
        }
        close();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        m_closing = true;
        QDialog::closeEvent(event);
        m_closing = false;
    }

private:
    bool m_closing = false;
};

QColor scrimColor() {
    const bool dark = Appearance::current().colorScheme() == ColorScheme::dark;
    return QColor(0, 0, 0, dark ? 140 : 90);
}

// The scrim between the top sheet and those below it: it dims them as the
// overlay dims the window, and takes their clicks.
class UpperScrim : public QWidget {
public:
    explicit UpperScrim(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("SheetScrim"));
        Appearance::current().followColorScheme(this);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), scrimColor());
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

SheetPanel::SheetPanel(QWidget* view, QWidget* overlay)
    : QDialog(overlay, Qt::Widget)
    , m_view(view) {
    // A panel inside the window, not a window of its own: no frame, no
    // resize grip, and it lies where the overlay puts it.
    setWindowFlags(Qt::Widget);
    setSizeGripEnabled(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SheetScroll"));
    // Not a stop of its own: Tab goes to the sheet's controls, each scrolled
    // into view as it is reached.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(view);
    layout->addWidget(m_scroll);
    view->installEventFilter(this);
    if (!view->windowTitle().isEmpty())
        setWindowTitle(view->windowTitle());
}

QSize SheetPanel::preferredSize() const {
    QSize wanted = m_preferred.isValid() ? m_preferred : QSize();
    if (m_view) {
        const QSize hint = m_view->sizeHint();
        if (hint.isValid())
            wanted = wanted.isValid() ? wanted.expandedTo(hint) : hint;
    }
    return wanted.isValid() ? wanted : SheetOverlay::smallestSheet;
}

int SheetPanel::contentHeight(int width) const {
    if (!m_view)
        return SheetOverlay::smallestSheet.height();
    // What the view needs at that width: a wrapped text grows it, and a
    // stretch in its layout adds nothing.
    int height = m_view->hasHeightForWidth() ? m_view->heightForWidth(width) : -1;
    if (height <= 0)
        height = m_view->sizeHint().height();
    if (height <= 0)
        height = m_preferred.isValid() ? m_preferred.height() : 0;
    // A view that scrolls a part of itself asks for no more than a few
    // lines of it: the part's whole height counts, so that it scrolls only
    // when the window has no room for it.
    for (const QScrollArea* inner : m_view->findChildren<QScrollArea*>()) {
        const QWidget* part = inner->widget();
        if (!part || !inner->widgetResizable() || inner->isHidden() ||
            inner->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        bool nested = false;
        for (const QWidget* up = inner->parentWidget(); up && up != m_view; up = up->parentWidget())
            nested = nested || qobject_cast<const QScrollArea*>(up);
        if (nested)
            continue;
        const int partWidth = inner->viewport()->width() > 0 ? inner->viewport()->width() : width;
        int needed = part->hasHeightForWidth() ? part->heightForWidth(partWidth) : -1;
        if (needed <= 0)
            needed = part->sizeHint().height();
        needed = std::max(needed, part->minimumSizeHint().height()) + 2 * inner->frameWidth();
        height += std::max(0, needed - inner->sizeHint().height());
    }
    return std::max({height, m_view->minimumSizeHint().height(), m_view->minimumHeight()});
}

bool SheetPanel::eventFilter(QObject* watched, QEvent* event) {
    // The view's content changed (a list loaded, an error appeared): the
    // panel follows it, within the window.
    if (watched == m_view && event->type() == QEvent::LayoutRequest) {
        if (auto* overlay = qobject_cast<SheetOverlay*>(parentWidget()))
            QMetaObject::invokeMethod(overlay, &SheetOverlay::relayout, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void SheetPanel::reject() {
    if (m_closing) {
        QDialog::reject();
        return;
    }
    // Through close(), so that a view that keeps its sheet open while busy
    // (a filter that ignores the close event) is asked first.
    close();
}

void SheetPanel::closeEvent(QCloseEvent* event) {
    // The close went through: the dialog's own handling rejects it.
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

bool SheetPanel::focusNextPrevChild(bool next) {
    // Tab goes round the sheet's own controls, never to the window below.
    QList<QWidget*> chain;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && takesTab(widget))
            chain.append(widget);
    }
    if (chain.isEmpty())
        return true;
    QWidget* current = focusWidget();
    qsizetype index = current ? chain.indexOf(current) : -1;
    if (index < 0)
        index = next ? -1 : 0;
    const qsizetype count = chain.size();
    const qsizetype target = ((next ? index + 1 : index - 1) % count + count) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SheetPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ThemedColor(PulseColor::PulseLine).resolve(), 1));
    painter.setBrush(ThemedColor(PulseColor::PulseSheet).resolve());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
}

void SheetPanel::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

SheetOverlay* SheetOverlay::install(QWidget* host) {
    if (auto* existing = host->findChild<SheetOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SheetOverlay(host);
}

SheetOverlay* SheetOverlay::find(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (auto* overlay = qobject_cast<SheetOverlay*>(const_cast<QWidget*>(at)))
            return overlay;
        if (auto* overlay = at->findChild<SheetOverlay*>(QString(), Qt::FindDirectChildrenOnly))
            return overlay;
    }
    return nullptr;
}

QDialog* SheetOverlay::present(QWidget* view, QWidget* presenter, const QString& objectName,
                               QSize preferred) {
    if (SheetOverlay* overlay = presenter ? find(presenter) : nullptr) {
        SheetPanel* opener = nullptr;
        for (QWidget* at = presenter; at && !opener; at = at->parentWidget())
            opener = qobject_cast<SheetPanel*>(at);
        return overlay->push(view, objectName, preferred, opener);
    }
    // Without a window that presents sheets inside it: a window-modal dialog.
    QWidget* host = presenter ? presenter->window() : nullptr;
    auto* dialog = new SheetDialog(host);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (!view->windowTitle().isEmpty())
        dialog->setWindowTitle(view->windowTitle());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    dialog->resize(preferred.isValid() ? preferred : view->sizeHint().expandedTo(smallestSheet));
    dialog->show();
    return dialog;
}

QWidget* SheetOverlay::sheetOf(QWidget* widget) {
    for (QWidget* at = widget; at; at = at->parentWidget()) {
        if (qobject_cast<QDialog*>(at))
            return at;
    }
    return widget ? widget->window() : nullptr;
}

QSize SheetOverlay::sheetSize(QSize preferred, QSize area) {
    const QSize room(std::max(0, area.width() - 2 * margin),
                     std::max(0, area.height() - 2 * margin));
    return preferred.expandedTo(smallestSheet).boundedTo(room);
}

SheetOverlay::SheetOverlay(QWidget* host)
    : QWidget(host) {
    setObjectName(QStringLiteral("SheetOverlay"));
    setGeometry(host->rect());
    host->installEventFilter(this);
    Appearance::current().followColorScheme(this);
    m_scrim = new UpperScrim(this);
    hide();
}

SheetPanel* SheetOverlay::push(QWidget* view, const QString& objectName, QSize preferred,
                               SheetPanel* opener) {
    auto* panel = new SheetPanel(view, this);
    panel->setObjectName(objectName);
    panel->setPreferredSize(preferred);
    panel->setOpener(opener);
    m_sheets.append(panel);
    connect(panel, &QDialog::finished, this, [this, panel] { closed(panel); });
    // Settled on the next turn: while it is destroyed the panel is no
    // longer a panel.
    connect(panel, &QObject::destroyed, this, &SheetOverlay::relayout, Qt::QueuedConnection);
    setGeometry(parentWidget()->rect());
    show();
    raise();
    relayout();
    panel->show();
    panel->raise();
    restack();
    // A sheet that put the focus in one of its fields as it showed (a number
    // to type) keeps it there; any other sheet takes the focus itself.
    if (!panel->focusWidget())
        panel->setFocus(Qt::OtherFocusReason);
    return panel;
}

QList<SheetPanel*> SheetOverlay::sheets() const {
    QList<SheetPanel*> shown;
    for (const QPointer<SheetPanel>& panel : m_sheets) {
        if (panel && panel->isVisible())
            shown.append(panel);
    }
    return shown;
}

SheetPanel* SheetOverlay::top() const {
    const QList<SheetPanel*> shown = sheets();
    return shown.isEmpty() ? nullptr : shown.last();
}

void SheetOverlay::closed(SheetPanel* panel) {
    if (!m_sheets.removeOne(panel))
        return;
    // The sheets opened from this one go with it.
    const QList<QPointer<SheetPanel>> others = m_sheets;
    for (const QPointer<SheetPanel>& other : others) {
        if (other && other->opener() == panel)
            other->close();
    }
    relayout();
    if (SheetPanel* shown = top())
        shown->setFocus(Qt::OtherFocusReason);
}

void SheetOverlay::relayout() {
    m_sheets.removeAll(nullptr);
    for (const QPointer<SheetPanel>& panel : std::as_const(m_sheets)) {
        // As wide as the sheet asks, and as tall as its content is at that
        // width: never a tall panel with an empty lower half, and a scroll
        // inside only when the window has no room for it all.
        const int wide = sheetSize(panel->preferredSize(), this->size()).width();
        // A sheet over another is its own size too: the scrim between them
        // dims the one below.
        const int needed = panel->contentHeight(wide);
        const QSize size = sheetSize(QSize(wide, needed), this->size());
        panel->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
        // A panel as tall as its content has nothing to scroll. Left to
        // itself the scroll area keeps a bar it needed while the panel was
        // shorter (an error line just appeared): beside the bar the text
        // wraps narrower, and so seems to need it still.
        panel->scrollArea()->setVerticalScrollBarPolicy(
            size.height() < needed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    setVisible(!m_sheets.isEmpty());
    if (!m_sheets.isEmpty())
        raise();
    restack();
}

void SheetOverlay::restack() {
    SheetPanel* shown = m_sheets.isEmpty() ? nullptr : m_sheets.last().data();
    if (!shown || m_sheets.size() < 2) {
        m_scrim->hide();
        return;
    }
    m_scrim->setGeometry(rect());
    m_scrim->show();
    shown->raise();
    m_scrim->stackUnder(shown);
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    // The scrim: dims the window below the sheets.
    QPainter painter(this);
    painter.fillRect(rect(), scrimColor());
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) {
    // A window-modal sheet: the window below takes no clicks.
    event->accept();
}

void SheetOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (SheetPanel* shown = top()) {
            shown->reject();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
