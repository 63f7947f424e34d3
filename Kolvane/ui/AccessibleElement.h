#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

// A widget that presents itself to assistive technology as one element of its
// own: its role, a value, whether it is selected, and the actions it offers.
// Its children are not exposed. Name and description come from the widget's
// accessibleName and accessibleDescription.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleValue() const { return {}; }
    virtual bool accessibleSelected() const { return false; }
    // Names as QAccessibleActionInterface spells them (pressAction(), ...).
    virtual QStringList accessibleActionNames() const { return {}; }
    virtual void doAccessibleAction(const QString& actionName) { Q_UNUSED(actionName); }

    // Makes Qt's accessibility ask AccessibleElement widgets about themselves.
    // Called by every such widget's constructor; only the first call counts.
    static void installFactory();
};
