#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What a drawn screen gets wrong in its layout, as readable lines (empty when
// nothing): a label or button whose text does not fit (unless it elides on
// purpose: a widget whose class name says "Elid", or one with the property
// "elidesText"), a widget given less room than it draws in (one that cannot
// shrink given less than its width, wrapped text less than its height), a
// control reaching outside its parent or overlapping a
// sibling laid out beside it, and a button without an accessible name.
// Snapshot::render runs it on every picture, in both colour schemes.
class LayoutCheck {
public:
    static QStringList faults(const QWidget* root);
    // Waits (up to `timeoutMs`) until `root` has settled: with the pending
    // layouts run, nothing in it has moved or resized for `stillMs`. A
    // screen that loads as it opens is checked once it is laid out.
    static bool waitUntilSettled(const QWidget* root, int stillMs = 100, int timeoutMs = 5000);
    // The faults of `root` in the light and then the dark scheme, each read
    // once it has settled, as "<scheme>: <fault>" lines; the chosen scheme is
    // put back after. `eachScheme` runs after each scheme's check (a test
    // saves its picture there).
    static QStringList
    faultsInEitherScheme(const QWidget* root,
                         const std::function<void(const QString& scheme)>& eachScheme = {});
    // "Parent/Child#name": where a fault is.
    static QString path(const QWidget* widget, const QWidget* root);
};
