#include "ui/SheetOverlay.h"

#include "ui/Appearance.h"
#include "ui/PulsePalette.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int cornerRadius = 12;
const char* const backControlProperty = "kolvaneSheetBack";
// A page's own vertical size policy, kept while it is out of view.
const char* const pagePolicyProperty = "kolvaneSheetPagePolicy";
// A scrolled view whose background its viewport fills.
const char* const filledBehindProperty = "kolvaneSheetFilledBehind";

bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled() &&
           !widget->focusProxy();
}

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

SheetDialog::SheetDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags) {}

void SheetDialog::setBackControl(QAbstractButton* back) {
    back->setProperty(backControlProperty, true);
}

void SheetDialog::escape() {
    for (QAbstractButton* back : findChildren<QAbstractButton*>()) {
        if (back->property(backControlProperty).toBool() && back->isVisibleTo(this) &&
            back->isEnabled()) {
            back->click();
            return;
        }
    }
    reject();
}

void SheetDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escape();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SheetDialog::reject() {
    if (m_closing) {
        QDialog::reject();
        return;
    }
    close();
}

void SheetDialog::closeEvent(QCloseEvent* event) {
    // The close went through: the dialog's own handling rejects it.
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}

SheetPanel::SheetPanel(QWidget* view, QWidget* overlay)
    : SheetDialog(overlay, Qt::Widget)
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
    fillBehindScrolledView(m_scroll);
    view->installEventFilter(this);
    watchContent();
    if (!view->windowTitle().isEmpty())
        setWindowTitle(view->windowTitle());
}

void SheetPanel::setView(QWidget* view, QSize preferred) {
    if (QWidget* old = m_scroll->takeWidget()) {
        old->removeEventFilter(this);
        old->hide();
        // The old view may be the one whose signal asked for the change.
        old->deleteLater();
    }
    m_view = view;
    m_preferred = preferred;
    m_scroll->setWidget(view);
    m_scroll->verticalScrollBar()->setValue(0);
    fillBehindScrolledView(m_scroll);
    view->installEventFilter(this);
    watchContent();
    if (!view->windowTitle().isEmpty())
        setWindowTitle(view->windowTitle());
    if (auto* overlay = qobject_cast<SheetOverlay*>(parentWidget()))
        overlay->relayout();
    // The focus was in the old view: the sheet holds it, so that keys typed
    // next still act on it.
    if (isVisible() && (!focusWidget() || !view->isAncestorOf(focusWidget())))
        setFocus(Qt::OtherFocusReason);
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

QList<QAbstractScrollArea*> SheetPanel::innerScrollAreas() const {
    QList<QAbstractScrollArea*> found;
    if (!m_view)
        return found;
    for (QAbstractScrollArea* inner : m_view->findChildren<QAbstractScrollArea*>()) {
        // A page the view does not show now (a screen under a pushed one)
        // asks for nothing.
        if (!inner->isVisibleTo(m_view))
            continue;
        bool nested = false;
        for (const QWidget* up = inner->parentWidget(); up && up != m_view && !nested;
             up = up->parentWidget())
            nested = qobject_cast<const QAbstractScrollArea*>(up) != nullptr;
        if (!nested)
            found.append(inner);
    }
    return found;
}

void SheetPanel::watchContent() {
    if (!m_view)
        return;
    for (QAbstractScrollArea* inner : m_view->findChildren<QAbstractScrollArea*>()) {
        // (A list in a popup of the view's, a combo box's, is no part of it.)
        if (inner->window() != m_view->window())
            continue;
        // What a scroll area holds changes without telling the view around
        // it (a list loaded, a page rebuilt): its viewport hears of it.
        inner->viewport()->installEventFilter(this);
        fillBehindScrolledView(inner);
        // A list asks for all its rows, as a column of them would; where the
        // window has no room the panel is smaller and the list scrolls.
        if (qobject_cast<QAbstractItemView*>(inner))
            inner->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    }
    // A stack of pages asks for the size of its tallest page, shown or not:
    // the pages out of view ask for no height, so that a short screen pushed
    // over a tall one (or the other way round) is its own height.
    for (QStackedLayout* stack : m_view->findChildren<QStackedLayout*>()) {
        if (stack->stackingMode() != QStackedLayout::StackOne)
            continue;
        bool changed = false;
        for (int i = 0; i < stack->count(); ++i) {
            QWidget* page = stack->widget(i);
            if (!page)
                continue;
            QSizePolicy policy = page->sizePolicy();
            const QVariant own = page->property(pagePolicyProperty);
            if (page != stack->currentWidget() && policy.verticalPolicy() != QSizePolicy::Ignored) {
                page->setProperty(pagePolicyProperty, int(policy.verticalPolicy()));
                policy.setVerticalPolicy(QSizePolicy::Ignored);
                page->setSizePolicy(policy);
                changed = true;
            } else if (page == stack->currentWidget() && own.isValid()) {
                // Back in view: the page's own policy, as it was.
                page->setProperty(pagePolicyProperty, QVariant());
                policy.setVerticalPolicy(QSizePolicy::Policy(own.toInt()));
                page->setSizePolicy(policy);
                changed = true;
            }
        }
        // The layouts around the stack ask it again now, not once their
        // turn comes: the panel is measured right after.
        for (QWidget* up = changed ? stack->parentWidget() : nullptr; up;
             up = up == m_view ? nullptr : up->parentWidget()) {
            if (up->layout())
                up->layout()->invalidate();
        }
    }
}

void SheetPanel::fillBehindScrolledView(QAbstractScrollArea* area) {
    // A scrolled view that fills its own background is opaque, and an
    // opaque widget moves by copying its pixels on screen: inside the
    // panel's rounded outline the copy takes along what the corners let
    // through (the scrim, the window below) and leaves it in wedges along
    // the edge. Its viewport, which stays where it is, fills behind it
    // instead, with the view's own colour.
    auto* scroll = qobject_cast<QScrollArea*>(area);
    QWidget* content = scroll ? scroll->widget() : nullptr;
    if (!content || !content->autoFillBackground())
        return;
    content->setAutoFillBackground(false);
    content->setProperty(filledBehindProperty, true);
    scroll->viewport()->installEventFilter(this);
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
    // when the window has no room for it. (A list asks for all its rows
    // itself.)
    for (const QAbstractScrollArea* shown : innerScrollAreas()) {
        const auto* inner = qobject_cast<const QScrollArea*>(shown);
        const QWidget* part = inner ? inner->widget() : nullptr;
        if (!part || !inner->widgetResizable() ||
            inner->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        const int partWidth = inner->viewport()->width() > 0 ? inner->viewport()->width() : width;
        int needed = part->hasHeightForWidth() ? part->heightForWidth(partWidth) : -1;
        if (needed <= 0)
            needed = part->sizeHint().height();
        needed = std::max(needed, part->minimumSizeHint().height()) + 2 * inner->frameWidth();
        needed = std::max({needed, inner->minimumSizeHint().height(), inner->minimumHeight()});
        // In place of what the area asked for: a scroll area keeps the
        // size its content first asked for, so a content that shrank (a
        // list filtered down) would leave an empty band.
        height += needed - inner->sizeHint().height();
    }
    return std::max({height, m_view->minimumSizeHint().height(), m_view->minimumHeight()});
}

bool SheetPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        auto* viewport = qobject_cast<QWidget*>(watched);
        auto* scroll = viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
        QWidget* content = scroll && scroll->viewport() == viewport ? scroll->widget() : nullptr;
        // (A view that took to filling its background again, on a change of
        // colours, leaves it to the viewport once more.)
        if (content && content->autoFillBackground() &&
            content->property(filledBehindProperty).toBool())
            fillBehindScrolledView(scroll);
        if (content && content->property(filledBehindProperty).toBool()) {
            QPainter painter(viewport);
            painter.fillRect(static_cast<QPaintEvent*>(event)->rect(),
                             content->palette().brush(content->backgroundRole()));
        }
    }
    // The view's content changed (a list loaded, an error appeared, a
    // screen was pushed): the panel follows it, within the window, once
    // for a burst of changes.
    if (event->type() == QEvent::LayoutRequest && !m_relayoutQueued) {
        if (auto* overlay = qobject_cast<SheetOverlay*>(parentWidget())) {
            m_relayoutQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this, overlay] {
                    m_relayoutQueued = false;
                    overlay->relayout();
                },
                Qt::QueuedConnection);
        }
    }
    return SheetDialog::eventFilter(watched, event);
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

void SheetOverlay::replaceView(QDialog* sheet, QWidget* view, QSize preferred) {
    if (auto* panel = qobject_cast<SheetPanel*>(sheet)) {
        panel->setView(view, preferred);
        return;
    }
    // A window-modal dialog holds the view in its layout.
    QLayout* layout = sheet->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    layout->addWidget(view);
    view->show();
    if (!view->windowTitle().isEmpty())
        sheet->setWindowTitle(view->windowTitle());
    if (preferred.isValid())
        sheet->resize(preferred.expandedTo(view->minimumSizeHint()));
    if (!sheet->focusWidget() || !view->isAncestorOf(sheet->focusWidget()))
        sheet->setFocus(Qt::OtherFocusReason);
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
    layOut(false);
}

namespace {

// The user is typing into `panel`: the focus is in a field of it.
bool typingIn(const SheetPanel* panel) {
    const QWidget* focus = panel->focusWidget();
    if (!focus || !focus->hasFocus() || !focus->isVisible())
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(focus))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(focus))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(focus))
        return !spin->isReadOnly();
    return false;
}

} // namespace

void SheetOverlay::layOut(bool recentre) {
    m_sheets.removeAll(nullptr);
    const int room = std::max(0, height() - 2 * margin);
    for (const QPointer<SheetPanel>& panel : std::as_const(m_sheets)) {
        // As wide as the sheet asks, and as tall as its content is at that
        // width: never a tall panel with an empty lower half, and a scroll
        // inside only when the window has no room for it all.
        panel->watchContent();
        const int wide = sheetSize(panel->preferredSize(), this->size()).width();
        // A sheet over another is its own size too: the scrim between them
        // dims the one below.
        const int needed = panel->contentHeight(wide);
        const QSize size = sheetSize(
            QSize(wide, panel->keepsLargeHeight() ? std::max(needed, room) : needed), this->size());
        int top = (height() - size.height()) / 2;
        // A panel whose content changes under the user's typing (a list
        // filtered as a search is typed) keeps its top edge, and the field
        // and its caret with it, as far as the window has room.
        const QRect was = panel->geometry();
        if (!recentre && panel->isVisible() && typingIn(panel))
            top =
                std::clamp(was.top(), margin, std::max(margin, height() - margin - size.height()));
        panel->setGeometry(QRect(QPoint((width() - size.width()) / 2, top), size));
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
        // A new window size: each sheet is centred in it again.
        layOut(true);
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
    // Escape on the scrim is the top sheet's, as though typed in it.
    if (event->key() == Qt::Key_Escape) {
        if (SheetPanel* shown = top()) {
            shown->escape();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}
