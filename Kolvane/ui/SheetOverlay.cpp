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
    QSize below;
    for (const QPointer<SheetPanel>& panel : std::as_const(m_sheets)) {
        // As wide as the sheet asks, and as tall as its content is at that
        // width: never a tall panel with an empty lower half, and a scroll
        // inside only when the window has no room for it all.
        const int wide = sheetSize(panel->preferredSize(), this->size()).width();
        QSize size = sheetSize(QSize(wide, panel->contentHeight(wide)), this->size());
        // Both are bounded by the window: a sheet over another covers it.
        if (below.isValid())
            size = size.expandedTo(below);
        below = size;
        panel->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
    setVisible(!m_sheets.isEmpty());
    if (!m_sheets.isEmpty())
        raise();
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
    const bool dark = Appearance::current().colorScheme() == ColorScheme::dark;
    painter.fillRect(rect(), QColor(0, 0, 0, dark ? 140 : 90));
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
