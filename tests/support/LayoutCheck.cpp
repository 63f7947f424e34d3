/*
 * Walks a visible widget tree from its root and turns what it finds into readable lines, appended
 * to one list that the checks share. faults() starts the walk, which runs the five checks on a
 * widget before it descends into the shown children, and path() says in each line which widget is
 * meant. The checks read live geometry, so the layouts must have run first: waitUntilSettled()
 * polls until nothing moves, and faultsInEitherScheme() calls it after each change of theme before
 * it collects.
 */
#include "support/LayoutCheck.h"

#include "ui/Appearance.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QStackedLayout>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

namespace {

// The class name comes from the meta-object, so a subclass without Q_OBJECT reports the name of
// its nearest base that has it; such a widget needs the "elidesText" property to be exempt. A
// property that was not set reads as false.
bool elidesOnPurpose(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()).contains(QLatin1String("Elid")) ||
           widget->property("elidesText").toBool();
}

// Visibility is judged relative to `root`, so a widget hidden by an ancestor below the root does
// not count. One with no width or no height draws nothing and is left out too.
bool shown(const QWidget* widget, const QWidget* root) {
    return widget->isVisibleTo(root) && widget->width() > 0 && widget->height() > 0;
}

// Children of a scroll area's viewport may be larger than it: they scroll.
bool scrolls(const QWidget* parent) {
    // The content of a scroll area is a child of its viewport, and the viewport a child of the
    // area, so the area is looked for one level above `parent`.
    const QWidget* area = parent ? parent->parentWidget() : nullptr;
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(area);
    return scroll && scroll->viewport() == parent;
}

// Text as it is read on screen: markup would otherwise count towards the measured width, and a
// button holding nothing but tags would seem to have a name.
QString plain(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Reports a label or button whose text needs more room than it has, at most once per widget. Rich
// text in a label is skipped, because font metrics would measure its tags as if they were drawn.
void checkText(const QWidget* widget, const QWidget* root, QStringList& faults) {
    if (elidesOnPurpose(widget))
        return;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            Qt::mightBeRichText(label->text()))
            return;
        const QRect box = label->contentsRect();
        if (label->wordWrap()) {
            // A wrapped label needs the height its text takes at its width.
            const int needed = label->heightForWidth(label->width());
            // One pixel of slack: a label 40 px high passes when its text needs 41 and is reported
            // when it needs 42.
            if (needed > label->height() + 1)
                faults.append(LayoutCheck::path(widget, root) +
                              QStringLiteral(": wrapped text \"%1\" needs %2 px, has %3")
                                  .arg(label->text().left(40))
                                  .arg(needed)
                                  .arg(label->height()));
            return;
        }
        const QFontMetrics metrics(label->font());
        // Without word wrap just the explicit line breaks count, so each line is measured alone
        // against the contents rectangle. The first one that is too wide ends the check.
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            const int needed = metrics.horizontalAdvance(line) - label->indent() * 0;
            if (needed > box.width() + 1) {
                faults.append(LayoutCheck::path(widget, root) +
                              QStringLiteral(": text \"%1\" needs %2 px, has %3")
                                  .arg(line.left(40))
                                  .arg(needed)
                                  .arg(box.width()));
                return;
            }
        }
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // The "&" that marks a shortcut key is not drawn, so "&Save" is measured as "Save".
        const QString text = plain(button->text()).remove(QLatin1Char('&'));
        if (text.isEmpty())
            return;
        const int needed = QFontMetrics(button->font()).horizontalAdvance(text);
        if (needed > button->width())
            faults.append(LayoutCheck::path(widget, root) +
                          QStringLiteral(": button text \"%1\" needs %2 px, has %3")
                              .arg(text.left(40))
                              .arg(needed)
                              .arg(button->width()));
    }
}

// Searches the layout and the layouts nested in it, at any depth. A spacer item has neither a
// widget nor a layout and is passed over.
bool placedBy(const QLayout* layout, const QWidget* widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (item->layout() && placedBy(item->layout(), widget))
            return true;
    }
    return false;
}

void checkPlace(const QWidget* widget, const QWidget* root, QStringList& faults) {
    const QWidget* parent = widget->parentWidget();
    if (!parent || widget == root || scrolls(parent) || widget->isWindow())
        return;
    // Only what a layout places: a child placed by hand (a sliding panel, an
    // overlay) may lie outside on purpose.
    if (!parent->layout() || !placedBy(parent->layout(), widget))
        return;
    // The child may stick out by one pixel on each side. In a parent 100 px wide, a child at x 0
    // passes with a width of 101 and is reported with 102.
    if (!parent->rect().contains(widget->geometry()) &&
        !parent->rect().adjusted(-1, -1, 1, 1).contains(widget->geometry()))
        faults.append(LayoutCheck::path(widget, root) +
                      QStringLiteral(": at (%1,%2 %3x%4) outside its parent (%5x%6)")
                          .arg(widget->x())
                          .arg(widget->y())
                          .arg(widget->width())
                          .arg(widget->height())
                          .arg(parent->width())
                          .arg(parent->height()));
}

// Siblings that one layout places must not overlap.
void checkSiblings(const QWidget* parent, const QWidget* root, QStringList& faults) {
    const QLayout* layout = parent->layout();
    if (!layout)
        return;
    // Layers stacked on purpose (a picture under its controls).
    if (const auto* stack = qobject_cast<const QStackedLayout*>(layout);
        stack && stack->stackingMode() == QStackedLayout::StackAll)
        return;
    // Gathered in two passes: first the widgets that are direct items of this layout, then those
    // that a nested layout holds. Widgets placed by hand land in neither, so an overlay is not
    // compared with what it covers.
    QList<const QWidget*> placed;
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget->isWindow() || !shown(widget, root) ||
            layout->indexOf(const_cast<QWidget*>(widget)) < 0)
            continue;
        placed.append(widget);
    }
    // Nested layouts place their widgets too; they are children of the same parent.
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget->isWindow() || !shown(widget, root) || placed.contains(widget))
            continue;
        if (widget->parentWidget() == parent && layout->indexOf(const_cast<QWidget*>(widget)) < 0) {
            // Placed by a nested layout when some layout item holds it.
            std::function<bool(const QLayout*)> holds = [&](const QLayout* inner) {
                for (int i = 0; i < inner->count(); ++i) {
                    QLayoutItem* item = inner->itemAt(i);
                    if (item->widget() == widget)
                        return true;
                    if (item->layout() && holds(item->layout()))
                        return true;
                }
                return false;
            };
            // indexOf() sees direct items alone, hence this recursive search. The lambda is a
            // std::function because it has to call itself.
            if (holds(layout))
                placed.append(widget);
        }
    }
    // Starting `j` after `i` compares each pair once, so an overlap is reported once and not from
    // both sides.
    for (qsizetype i = 0; i < placed.size(); ++i) {
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            // The common area must exceed one pixel in both directions. Two widgets 50 px wide and
            // 20 px high in one row, at x 0 and x 49, share a single column and pass; at x 48 they
            // share two and are reported.
            const QRect overlap = placed[i]->geometry() & placed[j]->geometry();
            if (overlap.width() > 1 && overlap.height() > 1)
                faults.append(LayoutCheck::path(placed[i], root) + QStringLiteral(" overlaps ") +
                              LayoutCheck::path(placed[j], root));
        }
    }
}

// Reports an enabled button that has neither an accessible name nor visible text. Disabled buttons
// and those that let the mouse through are skipped.
void checkName(const QWidget* widget, const QWidget* root, QStringList& faults) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if (!button || !button->isEnabled() || button->testAttribute(Qt::WA_TransparentForMouseEvents))
        return;
    // Queried through the accessibility interface because a widget's interface can supply a name
    // that accessibleName() does not hold; the property is the fallback when there is no
    // interface.
    QAccessibleInterface* face =
        QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget));
    const QString name = face ? face->text(QAccessible::Name) : button->accessibleName();
    if (name.trimmed().isEmpty() && plain(button->text()).trimmed().isEmpty())
        faults.append(LayoutCheck::path(widget, root) + QStringLiteral(": button without a name"));
}

// A widget given less room than it draws in is cut: one that cannot shrink
// (a painted row of figures, a badge) narrower than it asks for, and one
// whose height follows its width (wrapped text) lower than its text takes.
// Only what a layout places: a widget placed by hand was given its size, and
// what a scroll area's viewport holds may be larger: it scrolls.
void checkRoom(const QWidget* widget, const QWidget* root, QStringList& faults) {
    const QWidget* parent = widget->parentWidget();
    if (widget == root || !parent || !parent->layout() || !placedBy(parent->layout(), widget) ||
        elidesOnPurpose(widget) || scrolls(parent) ||
        qobject_cast<const QAbstractScrollArea*>(widget))
        return;
    const QSizePolicy policy = widget->sizePolicy();
    const QSize hint = widget->sizeHint();
    // A widget given a width of its own asks for that one.
    const int wanted = widget->minimumWidth() > 0 ? widget->minimumWidth() : hint.width();
    // Without the shrink flag, as in the Fixed and Minimum policies, the wanted width is a lower
    // bound. With 80 wanted, 79 px passes and 78 is reported. A wanted width of 0 or less, as from
    // an invalid size hint, makes no demand.
    if (!(policy.horizontalPolicy() & QSizePolicy::ShrinkFlag) && wanted > 0 &&
        widget->width() + 1 < wanted) {
        faults.append(
            LayoutCheck::path(widget, root) +
            QStringLiteral(": cut, needs %1 px wide, has %2").arg(wanted).arg(widget->width()));
        return;
    }
    // A widget with a layout takes its height-for-width from its children, which the walk visits
    // themselves, and labels are measured in checkText(). Leaving both out keeps one cut text from
    // being reported twice.
    if (widget->hasHeightForWidth() && !widget->layout() && !qobject_cast<const QLabel*>(widget)) {
        const int needed = widget->heightForWidth(widget->width());
        if (needed > widget->height() + 1)
            faults.append(LayoutCheck::path(widget, root) +
                          QStringLiteral(": cut, needs %1 px high, has %2")
                              .arg(needed)
                              .arg(widget->height()));
    }
}

// Depth first, parent before children. A hidden child is not entered, so its whole subtree goes
// unchecked, and a child that is a window of its own is not part of this layout. The root itself
// is exempt from checkRoom() and checkPlace(), whose questions concern its parent.
void walk(const QWidget* widget, const QWidget* root, QStringList& faults) {
    checkText(widget, root, faults);
    checkRoom(widget, root, faults);
    checkPlace(widget, root, faults);
    checkName(widget, root, faults);
    checkSiblings(widget, root, faults);
    for (const QObject* child : widget->children()) {
        const auto* inner = qobject_cast<const QWidget*>(child);
        if (inner && !inner->isWindow() && shown(inner, root))
            walk(inner, root, faults);
    }
}

} // namespace

// A null root or one that is not visible gives an empty list, the same as a faultless one, so the
// caller must show the widget first.
QStringList LayoutCheck::faults(const QWidget* root) {
    QStringList out;
    if (root && root->isVisible())
        walk(root, root, out);
    return out;
}

// Climbs from the widget to the root, both included, and prepends each part, which gives for
// example "QWidget/QPushButton#save". A widget without an object name shows its class alone.
QString LayoutCheck::path(const QWidget* widget, const QWidget* root) {
    QStringList parts;
    for (const QWidget* at = widget; at && at != root->parentWidget(); at = at->parentWidget()) {
        QString part = QString::fromLatin1(at->metaObject()->className());
        if (!at->objectName().isEmpty())
            part += u'#' + at->objectName();
        parts.prepend(part);
        if (at == root)
            break;
    }
    return parts.join(u'/');
}

// Compares the geometry of the whole tree between polls, and any difference restarts the clock.
// The first poll always differs from the empty list, so even a still screen takes a second one at
// least `stillMs` later. Returns false when `timeoutMs` passes first.
bool LayoutCheck::waitUntilSettled(const QWidget* root, int stillMs, int timeoutMs) {
    QList<QRect> last;
    QElapsedTimer still;
    still.start();
    return QTest::qWaitFor(
        [&] {
            // Nested layouts settle one level per pass.
            for (int pass = 0; pass < 4; ++pass)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Positions are mapped to the root, so a moving container counts as movement of what
            // it holds. A hidden widget keeps its place in the list as an empty rectangle; showing
            // or hiding it, or adding or removing a widget, therefore counts as a change.
            QList<QRect> now{root->geometry()};
            for (const QWidget* widget : root->findChildren<QWidget*>()) {
                now << (widget->isVisibleTo(root)
                            ? QRect(widget->mapTo(root, QPoint(0, 0)), widget->size())
                            : QRect());
            }
            if (now != last) {
                last = now;
                still.restart();
                return false;
            }
            return still.elapsed() >= stillMs;
        },
        timeoutMs);
}

QStringList
LayoutCheck::faultsInEitherScheme(const QWidget* root,
                                  const std::function<void(const QString& scheme)>& eachScheme) {
    // The theme belongs to the shared Appearance, not to `root`, so the preference is remembered
    // here and put back at the end; otherwise whatever runs later would keep the dark scheme.
    Appearance& appearance = Appearance::current();
    const QString chosen = appearance.themePreference();
    QStringList found;
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        appearance.setThemePreference(scheme);
        if (!waitUntilSettled(root))
            found << scheme + QStringLiteral(": still moving after 5 s");
        // Runs even when the wait gave up, so a screen that never rests yields its layout faults
        // along with the line about moving.
        for (const QString& fault : faults(root))
            found << scheme + QStringLiteral(": ") + fault;
        if (eachScheme)
            eachScheme(scheme);
    }
    appearance.setThemePreference(chosen);
    return found;
}
