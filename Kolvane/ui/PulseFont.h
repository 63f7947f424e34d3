#pragma once

#include <QFont>

// The shared type scale. Sizes are fixed and in logical pixels (one point of
// the layout is one logical pixel), so text keeps its place in the layouts
// whatever the screen's DPI setting.
class PulseFont {
public:
    enum class Variant {
        monospacedDigits, // digits share one width; letters stay proportional
        monospaced        // the system's fixed-pitch family
    };

    // Looks up the installed families that the system fonts name, which the
    // first font of the scale does otherwise. Safe on any thread: the app
    // does it on one of its own ahead of the first screen, so that the first
    // screen sets up no font only to learn a family; the fonts the look-up
    // sets up stay with the thread that ran it.
    static void resolveFamilies();

    static QFont makeSystem(qreal size, QFont::Weight weight);
    static QFont makeSystemVariant(qreal size, QFont::Weight weight, Variant variant);

    static const QFont& heavy30();
    static const QFont& bold22();
    static const QFont& heavy17();
    static const QFont& heavy15();
    static const QFont& heavy14();
    static const QFont& regular17();
    static const QFont& medium16();
    static const QFont& regular14();
    static const QFont& bold11();
    static const QFont& bold9();
    static const QFont& medium10();
    static const QFont& digitsHeavy30();
    static const QFont& digitsHeavy22();
    static const QFont& digitsHeavy16();
    static const QFont& monoMedium13();
    static const QFont& monoBold12();
    static const QFont& monoRegular12();
    static const QFont& monoBold10();
    static const QFont& monoBold9();

    // Weight names of the type scale in Qt's terms.
    static constexpr QFont::Weight heavy = QFont::ExtraBold;
    static constexpr QFont::Weight semibold = QFont::DemiBold;
};
