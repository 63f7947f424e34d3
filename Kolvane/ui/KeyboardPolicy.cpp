#include "ui/KeyboardPolicy.h"

#include "ui/FocusRingOverlay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace {

const char* const primaryProperty = "kolvanePrimaryAction";
const char* const ownsReturnProperty = "kolvaneOwnsReturn";

bool isReturn(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

bool isActivation(const QKeyEvent* event) {
    return isReturn(event) || (event->modifiers() == Qt::NoModifier &&
                               (event->key() == Qt::Key_Space || event->key() == Qt::Key_Select));
}

// Controls the user types into: Space and Return are text there, or their own.
bool takesText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

bool takesTab(const QWidget* widget) {
    return widget->focusPolicy() & Qt::TabFocus;
}

// A control built of parts that keeps its own inner order (a calendar, a
// list, a spin box): ordered as one. A list that takes no focus itself is
// only a frame for its rows' own controls.
bool keepsInnerOrder(const QWidget* widget) {
    return (qobject_cast<const QAbstractItemView*>(widget) && takesTab(widget)) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// Siblings in reading order: rows from the top (a widget whose middle lies
// within the first one's height shares its row), each row from the left.
QList<QWidget*> readingOrder(QList<QWidget*> siblings) {
    std::stable_sort(siblings.begin(), siblings.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    QList<QWidget*> ordered;
    qsizetype rowStart = 0;
    while (rowStart < siblings.size()) {
        const QRect first = siblings.at(rowStart)->geometry();
        qsizetype rowEnd = rowStart + 1;
        while (rowEnd < siblings.size() &&
               siblings.at(rowEnd)->geometry().center().y() <= first.bottom())
            ++rowEnd;
        QList<QWidget*> row = siblings.mid(rowStart, rowEnd - rowStart);
        std::stable_sort(row.begin(), row.end(), [](const QWidget* a, const QWidget* b) {
            return a->geometry().left() < b->geometry().left();
        });
        ordered += row;
        rowStart = rowEnd;
    }
    return ordered;
}

// A part of the window slid wholly out of it (a closed panel below the
// window's edge): nothing in it is reached. A row a scroll area scrolled
// away is not slid away; Tab brings it into view.
bool slidAway(const QWidget* widget) {
    const QWidget* window = widget->window();
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up)
            return false;
    }
    const QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return !shown.isEmpty() && !shown.intersects(window->rect());
}

void collectInReadingOrder(QWidget* parent, QList<QWidget*>& controls) {
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden() && !slidAway(child))
            children << child;
    }
    for (QWidget* child : readingOrder(children)) {
        // A widget that hands its focus on stands for the one it hands it
        // to, unless that one lies inside it and is met on the way down.
        QWidget* proxy = child->focusProxy();
        if (proxy ? !child->isAncestorOf(proxy) : takesTab(child))
            controls << child;
        if (!keepsInnerOrder(child))
            collectInReadingOrder(child, controls);
    }
}

// Scrolls every scroll area around `widget` so that it shows: a scroll
// area's own way, or, for a list that places its rows itself, its vertical
// bar by the distance the widget lies outside the viewport.
void bringIntoView(QWidget* widget) {
    constexpr int margin = 8;
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            if (scroll->widget() && scroll->widget()->isAncestorOf(widget))
                scroll->ensureWidgetVisible(widget, margin, margin);
            continue;
        }
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        if (!area || !area->viewport()->isAncestorOf(widget))
            continue;
        QWidget* viewport = area->viewport();
        const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        QScrollBar* bar = area->verticalScrollBar();
        if (shown.top() < 0)
            bar->setValue(bar->value() + shown.top() - margin);
        else if (shown.bottom() > viewport->height() && shown.height() < viewport->height())
            bar->setValue(bar->value() + shown.bottom() - viewport->height() + margin);
    }
}

// The button Return stands for around `widget`: the nearest sheet's primary
// action, or its dialog's default push button, when it shows.
QAbstractButton* sheetDefault(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (QAbstractButton* primary = KeyboardPolicy::primaryAction(up);
            primary && primary->isVisible())
            return primary;
        if (qobject_cast<QDialog*>(up)) {
            for (QPushButton* button : up->findChildren<QPushButton*>())
                if (button->isDefault() && button->isVisible())
                    return button;
        }
        if (up->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

bool KeyboardPolicy::moveFocus(QWidget* from, bool forward) {
    // Controls that use Tab themselves keep it.
    if (const auto* text = qobject_cast<const QTextEdit*>(from); text && !text->tabChangesFocus())
        return false;
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(from);
        text && !text->tabChangesFocus())
        return false;
    // Tab goes round the sheet the focus is in, or else its window.
    QWidget* scope = from->window();
    for (QWidget* up = from->parentWidget(); up && up != scope; up = up->parentWidget()) {
        if (qobject_cast<QDialog*>(up)) {
            scope = up;
            break;
        }
    }
    const QList<QWidget*> stops = tabStops(scope);
    qsizetype at = stops.indexOf(from);
    for (QWidget* up = from->parentWidget(); at < 0 && up && up != scope; up = up->parentWidget())
        at = stops.indexOf(up);
    if (at < 0 || stops.isEmpty())
        return false; // not one of ours: the window's own order
    const qsizetype count = stops.size();
    QWidget* next = stops.at((at + (forward ? 1 : count - 1)) % count);
    if (next != from)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Where Tab had nowhere else to go, it still shows where the focus is.
    else if (m_rings && !m_rings->isDrawnAround(from))
        m_rings->reveal(from);
    return true;
}

QList<QWidget*> KeyboardPolicy::tabStops(QWidget* scope) {
    QList<QWidget*> controls;
    collectInReadingOrder(scope, controls);
    QList<QWidget*> stops;
    for (QWidget* control : controls) {
        QWidget* target = control;
        while (target->focusProxy())
            target = target->focusProxy();
        if (target->isVisible() && target->isEnabled() && takesTab(target) &&
            !stops.contains(target))
            stops << target;
    }
    // A scroll area that holds controls is no stop of its own: its controls
    // are, each scrolled into view as it is reached.
    const QList<QWidget*> all = stops;
    stops.removeIf([&all](const QWidget* stop) {
        if (!qobject_cast<const QScrollArea*>(stop))
            return false;
        return std::any_of(all.cbegin(), all.cend(),
                           [stop](const QWidget* other) { return stop->isAncestorOf(other); });
    });
    return stops;
}

KeyboardPolicy::KeyboardPolicy(FocusRingOverlay* rings, QObject* parent)
    : QObject(parent)
    , m_rings(rings) {}

void KeyboardPolicy::setPrimaryAction(QWidget* sheet, QAbstractButton* primary) {
    sheet->setProperty(primaryProperty, QVariant::fromValue<QObject*>(primary));
}

QAbstractButton* KeyboardPolicy::primaryAction(const QWidget* sheet) {
    return qobject_cast<QAbstractButton*>(sheet->property(primaryProperty).value<QObject*>());
}

void KeyboardPolicy::setOwnsReturn(QWidget* field, bool owns) {
    field->setProperty(ownsReturnProperty, owns);
}

bool KeyboardPolicy::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Polish:
        // A push button in a dialog is its "auto default": the first one in the
        // focus chain would take every Return typed in a field. A button made
        // the default on purpose stays so.
        if (auto* button = qobject_cast<QPushButton*>(widget))
            button->setAutoDefault(false);
        break;
    case QEvent::FocusIn: {
        // A control reached with the keyboard comes into view, so that its
        // ring shows: every scroll area around it scrolls to it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            bringIntoView(widget);
        break;
    }
    case QEvent::KeyPress:
        if (keyPress(widget, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardPolicy::keyPress(QWidget* widget, QKeyEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && widget == focus && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return moveFocus(widget,
                         event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    if (!isActivation(event) || event->isAutoRepeat())
        return false;
    if (widget == focus) {
        if (takesText(widget)) {
            if (isReturn(event) && widget->property(ownsReturnProperty).toBool() &&
                m_delivering != widget) {
                // Let the field act, then stop the key there.
                m_delivering = widget;
                QCoreApplication::sendEvent(widget, event);
                m_delivering = nullptr;
                event->accept();
                return true;
            }
            return false;
        }
        if (m_rings && !m_rings->isDrawnAround(widget)) {
            // The user has not seen where the focus is: Return runs what the
            // sheet shows as its default, and otherwise the key shows the ring.
            QPointer<QAbstractButton> fallback = isReturn(event) ? sheetDefault(widget) : nullptr;
            if (fallback) {
                if (fallback->isEnabled())
                    fallback->click();
            } else {
                m_rings->reveal(widget);
            }
            event->accept();
            return true;
        }
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button && isReturn(event) && !button->isCheckable()) {
            if (button->isEnabled())
                button->click();
            event->accept();
            return true;
        }
        return false;
    }
    // The key travels up unanswered: the nearest sheet with a primary action runs it.
    if (!isReturn(event) || !focus || !widget->isAncestorOf(focus))
        return false;
    if (m_delivering) {
        // A field that owns Return had it: nothing around it gets it too.
        event->accept();
        return true;
    }
    QPointer<QAbstractButton> primary = primaryAction(widget);
    // A primary on a page out of view (under a pushed page) is not this
    // page's: leave the key to the sheets around it.
    if (!primary || !primary->isVisible())
        return false;
    if (primary->isEnabled())
        primary->click();
    event->accept();
    return true;
}
