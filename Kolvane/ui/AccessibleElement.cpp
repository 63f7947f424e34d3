/*
 * Connects widgets that implement AccessibleElement to Qt's accessibility. Once installed, the
 * factory answers for objects that are both a QWidget and an AccessibleElement, and the interface
 * it makes asks the element for its role, value, selection and actions at each query, so it holds
 * no copy that could go stale.
 */
#include "ui/AccessibleElement.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace {

class AccessibleElementInterface : public QAccessibleWidget {
public:
    AccessibleElementInterface(QWidget* widget, AccessibleElement* element)
        : QAccessibleWidget(widget, element->accessibleRole())
        , m_element(element) {}

    QAccessible::Role role() const override { return m_element->accessibleRole(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return m_element->accessibleValue();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // An element that is not selected gets no selectable flag from here either.
        if (m_element->accessibleSelected()) {
            state.selectable = true;
            state.selected = true;
        }
        return state;
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return m_element->accessibleActionNames(); }
    void doAction(const QString& actionName) override {
        // A name the element does not offer at this moment is dropped, so doAccessibleAction()
        // sees only names from its own current list.
        if (m_element->accessibleActionNames().contains(actionName))
            m_element->doAccessibleAction(actionName);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccessibleElement* m_element;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // AccessibleElement is not a QObject, so the cast across to it needs dynamic_cast.
    auto* element = dynamic_cast<AccessibleElement*>(object);
    if (!widget || !element)
        return nullptr;
    return new AccessibleElementInterface(widget, element);
}

} // namespace

void AccessibleElement::installFactory() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(factory); });
}
