#include "ui/KeyboardPolicy.h"

#include "ui/FocusRingOverlay.h"
#include "ui/SheetOverlay.h"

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
#include <QTimer>

#include <algorithm>

namespace {

const char* const primaryProperty = "kolvanePrimaryAction";
const char* const ownsReturnProperty = "kolvaneOwnsReturn";
// On a sheet shown inside its window: the control that had the focus before
// the sheet took it, where the focus goes back when the sheet goes.
const char* const focusBeforeProperty = "kolvaneFocusBefore";
const char* const coveredProperty = "kolvaneCovered";
const char* const focusLayerProperty = "kolvaneFocusLayer";
// On a list whose stops the arrows move between: the field above it, held
// weakly; and on that field, the list.
const char* const arrowListProperty = "kolvaneArrowList";
const char* const arrowEntryProperty = "kolvaneArrowEntry";
const char* const arrowListOfProperty = "kolvaneArrowListOf";

// The windows' focus homes (the composers), held weakly.
QList<QPointer<QWidget>>& focusHomes() {
    static QList<QPointer<QWidget>> homes;
    return homes;
}

bool isCovered(const QWidget* widget) {
    for (const QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (up->property(coveredProperty).toBool())
            return true;
    }
    return false;
}

// A field for a number: what it shows is replaced by what is typed.
bool isNumberField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) &&
           (widget->inputMethodHints() & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly));
}

bool isTabReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

// A sheet shown inside its window (not a window of its own).
QDialog* panelAround(QWidget* widget) {
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(up))
            return dialog;
    }
    return nullptr;
}

// A part of the window that holds the focus as a sheet does: a sheet shown
// inside its window, or a layer over it (`setFocusLayer`).
bool isFocusScope(const QWidget* widget) {
    return !widget->isWindow() &&
           (qobject_cast<const QDialog*>(widget) || widget->property(focusLayerProperty).toBool());
}

// The sheet or layer that `widget` lies in, if any.
QWidget* scopeAround(QWidget* widget) {
    for (QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (isFocusScope(up))
            return up;
    }
    return nullptr;
}

// The nearest container around `widget` that can hold the focus in its place.
QWidget* holderAround(const QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up->isVisible() && up->isEnabled())
            return up;
        if (up->isWindow())
            break;
    }
    return nullptr;
}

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

// The focus home shown in `window` that takes keys now, outside `gone`.
QWidget* homeIn(const QWidget* window, const QWidget* gone) {
    QList<QPointer<QWidget>>& homes = focusHomes();
    homes.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& home : std::as_const(homes)) {
        if (home->window() == window && home != gone && !(gone && gone->isAncestorOf(home)) &&
            home->isVisible() && home->isEnabled() && (home->focusPolicy() & Qt::TabFocus) &&
            !slidAway(home) && !isCovered(home))
            return home;
    }
    return nullptr;
}

void collectInReadingOrder(QWidget* parent, QList<QWidget*>& controls) {
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden() && !slidAway(child))
            children << child;
    }
    for (QWidget* child : readingOrder(children)) {
        if (child->property(coveredProperty).toBool())
            continue;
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
            // The sheet holds the focus itself (nothing in it had taken it
            // yet): the primary action its view declares, on the page it
            // shows.
            if (up == widget) {
                for (const QWidget* inside : up->findChildren<QWidget*>()) {
                    if (QAbstractButton* primary = KeyboardPolicy::primaryAction(inside);
                        primary && primary->isVisible())
                        return primary;
                }
            }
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
    // Tab goes round the sheet the focus is in, or else its window; while
    // the window shows a sheet, round the top one, wherever the focus is.
    QWidget* around = from->parentWidget() ? scopeAround(from->parentWidget()) : nullptr;
    QWidget* scope = around ? around : from->window();
    if (QWidget* sheet = topSheet(from); sheet && sheet != scope && !sheet->isAncestorOf(scope))
        scope = sheet;
    const QList<QWidget*> stops = tabStops(scope);
    if (stops.isEmpty())
        return scope != from->window(); // a sheet with nothing to reach keeps the focus
    const qsizetype count = stops.size();
    qsizetype at = stops.indexOf(from);
    for (QWidget* up = from->parentWidget(); at < 0 && up && up != scope; up = up->parentWidget())
        at = stops.indexOf(up);
    QWidget* next = nullptr;
    if (at >= 0) {
        next = stops.at((at + (forward ? 1 : count - 1)) % count);
    } else if (from != scope && !scope->isAncestorOf(from)) {
        // The focus is outside the sheet: Tab enters it.
        next = forward ? stops.first() : stops.last();
    } else {
        // The focus is held by a container (the sheet itself, or where a
        // control that went away sat): Tab goes on from its place, to the
        // first control in it or after it in reading order.
        const QRect place(from->mapTo(from->window(), QPoint(0, 0)), from->size());
        qsizetype after = count;
        for (qsizetype i = 0; i < count; ++i) {
            QWidget* stop = stops.at(i);
            const QPoint at = stop->mapTo(stop->window(), QPoint(0, 0));
            if (from->isAncestorOf(stop) || at.y() >= place.top()) {
                after = i;
                break;
            }
        }
        next = forward ? stops.at(after % count) : stops.at((after + count - 1) % count);
    }
    focusTo(next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void KeyboardPolicy::focusTo(QWidget* next, Qt::FocusReason reason) {
    if (!next->hasFocus())
        next->setFocus(reason);
    // The user moved the focus: the ring shows where it went, or, where the
    // key had nowhere else to go, still shows where it is.
    if (m_rings && next->hasFocus() && !m_rings->isDrawnAround(next))
        m_rings->reveal(next);
}

bool KeyboardPolicy::moveInList(QWidget* from, bool down) {
    // Controls that use the arrows themselves keep them.
    if (keepsInnerOrder(from) || qobject_cast<const QTextEdit*>(from) ||
        qobject_cast<const QPlainTextEdit*>(from))
        return false;
    if (QWidget* list = from->property(arrowListOfProperty).value<QPointer<QWidget>>()) {
        // The field above the list: Down goes into it.
        const QList<QWidget*> stops = list->isVisible() ? tabStops(list) : QList<QWidget*>();
        if (!down || stops.isEmpty())
            return false;
        focusTo(stops.first(), Qt::TabFocusReason);
        return true;
    }
    QWidget* list = nullptr;
    for (QWidget* up = from->parentWidget(); up && !list; up = up->parentWidget()) {
        if (up->property(arrowListProperty).toBool())
            list = up;
        if (up->isWindow())
            break;
    }
    if (!list)
        return false;
    const QList<QWidget*> stops = tabStops(list);
    const qsizetype at = stops.indexOf(from);
    if (at < 0)
        return false;
    if (!down && at == 0) {
        QWidget* entry = list->property(arrowEntryProperty).value<QPointer<QWidget>>();
        if (entry && entry->isVisible() && entry->isEnabled())
            focusTo(entry, Qt::BacktabFocusReason);
        return true;
    }
    // At either end the focus stays where it is.
    const qsizetype next = at + (down ? 1 : -1);
    if (next < stops.size())
        focusTo(stops.at(next), down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void KeyboardPolicy::reenabled(QWidget* widget) {
    const bool ring = m_disabledRing;
    m_disabledFocus = nullptr;
    if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
        !widget->isActiveWindow())
        return;
    // Only while the focus still rests where it was put meanwhile (with a
    // container around the control, or nowhere), and no sheet has come over
    // the control since.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus->window() != widget->window() || !focus->isAncestorOf(widget)))
        return;
    if (QWidget* sheet = topSheet(widget); sheet && !sheet->isAncestorOf(widget))
        return;
    widget->setFocus(Qt::OtherFocusReason);
    if (ring && m_rings)
        m_rings->reveal(widget);
}

QWidget* KeyboardPolicy::landingFor(const QWidget* gone) {
    // In a sheet the focus stays in the sheet.
    if (!panelAround(const_cast<QWidget*>(gone)) && !topSheet(gone)) {
        if (QWidget* home = homeIn(gone->window(), gone))
            return home;
    }
    return holderAround(gone);
}

QWidget* KeyboardPolicy::topSheet(const QWidget* widget) {
    if (!widget)
        return nullptr;
    QWidget* found = nullptr;
    for (SheetOverlay* overlay : widget->window()->findChildren<SheetOverlay*>()) {
        SheetPanel* top = overlay->isVisible() ? overlay->top() : nullptr;
        if (!top)
            continue;
        if (top == widget || top->isAncestorOf(widget))
            return top;
        found = top;
    }
    return found;
}

void KeyboardPolicy::focusChanged(QWidget* old, QWidget* now) {
    if (old && !now) {
        // The focus went nowhere: when that is because its control was
        // deleted (not because the window went inactive), it lands on the
        // nearest container that outlived it, as when a control hides.
        QList<QPointer<QWidget>> around;
        for (QWidget* up = old->parentWidget(); up; up = up->parentWidget())
            around.append(up);
        QTimer::singleShot(0, this, [gone = QPointer<QWidget>(old), around] {
            if (gone || QApplication::focusWidget())
                return;
            for (const QPointer<QWidget>& up : around) {
                if (!up)
                    continue;
                if (up->isVisible() && up->isEnabled()) {
                    if (!up->isActiveWindow())
                        return;
                    QWidget* home =
                        panelAround(up) || topSheet(up) ? nullptr : homeIn(up->window(), nullptr);
                    (home ? home : up.data())->setFocus(Qt::OtherFocusReason);
                    return;
                }
                if (up->isWindow())
                    return;
            }
        });
    }
    // A sheet (or a layer) keeps the control that had the focus before it,
    // to give the focus back to when it goes.
    QWidget* sheet = now ? scopeAround(now) : nullptr;
    if (!sheet || !old || old == sheet || sheet->isAncestorOf(old) ||
        old->window() != sheet->window() || sheet->property(focusBeforeProperty).isValid())
        return;
    sheet->setProperty(focusBeforeProperty, QVariant::fromValue(QPointer<QWidget>(old)));
}

void KeyboardPolicy::vanishing(QWidget* widget) {
    // The control with the focus, or a part of the window holding it, goes
    // away. Left alone, the window hands the focus to the next control in
    // its chain, as though the user had typed Tab: that one would show the
    // ring and scroll into view, wherever it lies. The focus stays where the
    // user was instead: with the control a closing sheet took it from, or
    // else with the container the control sat in.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != widget && !widget->isAncestorOf(focus)))
        return;
    QWidget* landing = nullptr;
    if (isFocusScope(widget)) {
        QWidget* before = widget->property(focusBeforeProperty).value<QPointer<QWidget>>();
        if (before && before->isVisible() && before->isEnabled() &&
            before->window() == widget->window() && !widget->isAncestorOf(before))
            landing = before;
    }
    if (!landing)
        landing = landingFor(widget);
    if (landing)
        landing->setFocus(Qt::OtherFocusReason);
}

void KeyboardPolicy::displaced(QWidget* widget) {
    // The window moved the focus on its own (the control that had it was
    // disabled): the scroll areas around the new control are about to
    // scroll to it. Undo that once the move is done, and give the focus to
    // the container the control that lost it sat in.
    QList<std::pair<QPointer<QScrollBar>, int>> bars;
    for (QWidget* from : {widget, m_left.data()}) {
        for (QWidget* up = from ? from->parentWidget() : nullptr; up && !up->isWindow();
             up = up->parentWidget()) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                bars.append({area->verticalScrollBar(), area->verticalScrollBar()->value()});
                bars.append({area->horizontalScrollBar(), area->horizontalScrollBar()->value()});
            }
        }
    }
    QTimer::singleShot(0, this, [this, bars, moved = QPointer<QWidget>(widget), left = m_left] {
        for (const auto& [bar, value] : bars)
            if (bar)
                bar->setValue(value);
        if (!moved || !moved->hasFocus() || !left || left == moved)
            return;
        if (left == m_disabledFocus && left->isEnabled()) {
            // Disabled and enabled again before this turn ended: it takes
            // the focus back at once.
            moved->clearFocus();
            reenabled(left);
            if (left->hasFocus())
                return;
        }
        if (QWidget* landing = landingFor(left); landing && landing->window() == moved->window())
            landing->setFocus(Qt::OtherFocusReason);
    });
}

void KeyboardPolicy::keepInTopSheet(QWidget* widget) {
    QWidget* sheet = topSheet(widget);
    if (!sheet || sheet == widget || sheet->isAncestorOf(widget))
        return;
    // The focus went behind the sheet shown on top (something inside it
    // vanished, or the program moved it): it comes back.
    QTimer::singleShot(0, this,
                       [sheet = QPointer<QWidget>(sheet), widget = QPointer<QWidget>(widget)] {
                           if (sheet && widget && widget->hasFocus() && topSheet(widget) == sheet)
                               sheet->setFocus(Qt::OtherFocusReason);
                       });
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
    , m_rings(rings) {
    connect(qApp, &QApplication::focusChanged, this, &KeyboardPolicy::focusChanged);
}

void KeyboardPolicy::setPrimaryAction(QWidget* sheet, QAbstractButton* primary) {
    // Held weakly: a primary that goes with its view leaves no dangling pointer.
    sheet->setProperty(primaryProperty, QVariant::fromValue(QPointer<QObject>(primary)));
}

QAbstractButton* KeyboardPolicy::primaryAction(const QWidget* sheet) {
    return qobject_cast<QAbstractButton*>(
        sheet->property(primaryProperty).value<QPointer<QObject>>().data());
}

void KeyboardPolicy::setOwnsReturn(QWidget* field, bool owns) {
    field->setProperty(ownsReturnProperty, owns);
}

void KeyboardPolicy::setFocusHome(QWidget* home) {
    if (!focusHomes().contains(home))
        focusHomes().append(home);
}

void KeyboardPolicy::setArrowList(QWidget* list, QWidget* entry) {
    list->setProperty(arrowListProperty, true);
    list->setProperty(arrowEntryProperty, QVariant::fromValue(QPointer<QWidget>(entry)));
    if (entry)
        entry->setProperty(arrowListOfProperty, QVariant::fromValue(QPointer<QWidget>(list)));
}

void KeyboardPolicy::setCovered(QWidget* area, bool covered) {
    area->setProperty(coveredProperty, covered);
}

void KeyboardPolicy::setFocusLayer(QWidget* layer) {
    layer->setProperty(focusLayerProperty, true);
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
        // A control the user reached with the keyboard comes into view, so
        // that its ring shows: every scroll area around it scrolls to it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The user put the focus somewhere: a disabled control no longer
        // takes it back.
        if (widget != m_disabledFocus &&
            (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
             (isTabReason(reason) && m_keyMove.active())))
            m_disabledFocus = nullptr;
        if (isTabReason(reason)) {
            if (m_keyMove.active())
                bringIntoView(widget);
            else
                displaced(widget);
        }
        if (reason != Qt::PopupFocusReason)
            keepInTopSheet(widget);
        // A number field takes typed digits in place of what it shows. (Tab
        // selects a field's text already; a click would put the caret in
        // it, after the focus came.)
        if (isNumberField(widget) && reason != Qt::PopupFocusReason &&
            reason != Qt::ActiveWindowFocusReason && !isTabReason(reason))
            QTimer::singleShot(0, widget, [field = static_cast<QLineEdit*>(widget)] {
                if (field->hasFocus())
                    field->selectAll();
            });
        break;
    }
    case QEvent::FocusOut: {
        m_left = widget;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Disabled while it had the focus: remembered, to take it back. (A
        // control the window handed the focus on to, disabled in turn, had
        // it only in passing: the first one is kept.)
        const bool passing = m_disabledFocus && !m_disabledFocus->isEnabled() &&
                             m_disabledFocus->isVisible() &&
                             m_disabledFocus->window() == widget->window();
        if (!widget->isEnabled() && !widget->isWindow() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && !passing) {
            m_disabledFocus = widget;
            m_disabledRing = m_rings && m_rings->isDrawnAround(widget);
        }
        break;
    }
    case QEvent::EnabledChange:
        if (widget->isEnabled() && widget == m_disabledFocus) {
            reenabled(widget);
            break;
        }
        // A disabled control the window found no other place for keeps the
        // focus, or leaves it nowhere: it goes to the container.
        if (!widget->isEnabled() && !widget->isWindow() &&
            (widget->hasFocus() || (!QApplication::focusWidget() && widget->isActiveWindow()))) {
            if (QWidget* landing = landingFor(widget))
                landing->setFocus(Qt::OtherFocusReason);
        }
        break;
    case QEvent::Hide:
    case QEvent::DeferredDelete:
        // (A control deleted later goes without hiding first.)
        if (!event->spontaneous() && !widget->isWindow())
            vanishing(widget);
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        m_keyMove.note(this, event);
        if (keyPress(widget, key))
            return true;
        break;
    }
    case QEvent::KeyRelease:
        m_keyMove.note(this, event);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardPolicy::keyPress(QWidget* widget, QKeyEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    // The key's own receiver: the focus, or the window when nothing in it
    // has the focus (not a container the key travels up to).
    const bool receiver = widget == focus || (!focus && widget->isWindow());
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && receiver && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return moveFocus(widget,
                         event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    if (QWidget* sheet = receiver ? topSheet(widget) : nullptr;
        sheet && sheet != widget && !sheet->isAncestorOf(widget)) {
        // A key typed behind the sheet on top acts on nothing there: the
        // focus goes back into the sheet, and Escape and Return act on it
        // as they would typed in it.
        sheet->setFocus(Qt::OtherFocusReason);
        if (event->key() == Qt::Key_Escape || isReturn(event)) {
            QWidget* inside = sheet->focusWidget();
            QCoreApplication::sendEvent(inside ? inside : sheet, event);
        }
        event->accept();
        return true;
    }
    const bool arrow = (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
                       !(event->modifiers() & ~Qt::KeypadModifier);
    if (arrow && widget == focus && moveInList(widget, event->key() == Qt::Key_Down)) {
        event->accept();
        return true;
    }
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
            } else if (takesTab(widget)) {
                // (A container holding the focus for a control that went
                // away is no control to show.)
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
