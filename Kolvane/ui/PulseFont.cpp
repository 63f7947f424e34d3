#include "ui/PulseFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

// The platform's system font with its family resolved to the installed one
// it stands for, looked up once. A generic family name ("Sans Serif",
// "Monospace") is not itself installed: left in the font, every size and
// weight of the type scale would first be matched against it, fail, and only
// then find its substitute.
QFont resolvedSystemFont(QFontDatabase::SystemFont which) {
    QFont font = QFontDatabase::systemFont(which);
    // The look-up may run on another thread: it takes a font of its own, not
    // the data the system font shares with the application's font.
    QFont probe(font.families(), -1, font.weight(), font.italic());
    if (font.pointSizeF() > 0)
        probe.setPointSizeF(font.pointSizeF());
    else
        probe.setPixelSize(font.pixelSize());
    probe.setStyleHint(font.styleHint(), font.styleStrategy());
    const QString family = QFontInfo(probe).family();
    if (!family.isEmpty())
        font.setFamilies(QStringList{family});
    return font;
}

struct SystemFonts {
    QFont general;
    QFont fixed;
};

// Kept for the life of the process, as the type scale's fonts are.
const SystemFonts& systemFonts() {
    static const SystemFonts* fonts =
        new SystemFonts{resolvedSystemFont(QFontDatabase::GeneralFont),
                        resolvedSystemFont(QFontDatabase::FixedFont)};
    return *fonts;
}

QFont systemFont(QFontDatabase::SystemFont which, qreal size, QFont::Weight weight) {
    const SystemFonts& fonts = systemFonts();
    QFont font = which == QFontDatabase::FixedFont ? fonts.fixed : fonts.general;
    font.setPixelSize(qRound(size));
    font.setWeight(weight);
    font.setItalic(false);
    font.setStretch(QFont::AnyStretch);
    font.setKerning(true);
    return font;
}

} // namespace

void PulseFont::resolveFamilies() {
    systemFonts();
}

QFont PulseFont::makeSystem(qreal size, QFont::Weight weight) {
    return systemFont(QFontDatabase::GeneralFont, size, weight);
}

QFont PulseFont::makeSystemVariant(qreal size, QFont::Weight weight, Variant variant) {
    switch (variant) {
    case Variant::monospaced: {
        QFont font = systemFont(QFontDatabase::FixedFont, size, weight);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        return font;
    }
    case Variant::monospacedDigits: {
        QFont font = makeSystem(size, weight);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        font.setFeature(QFont::Tag("tnum"), 1);
#endif
        // Older Qt cannot ask for tabular figures; the common desktop UI
        // families (DejaVu Sans, Noto Sans, Cantarell) use them by default.
        return font;
    }
    }
    return makeSystem(size, weight);
}

// Each font is built on first use (a function-local static is initialised
// exactly once, also under concurrent first calls) and then shared. They are
// never destroyed: a font must not outlive the application's font database.
#define PULSE_FONT(name, expr)                                                                     \
    const QFont& PulseFont::name() {                                                               \
        static const QFont* font = new QFont(expr);                                                \
        return *font;                                                                              \
    }

const QFont& PulseFont::heavy30() {
    static const QFont* font = [] {
        QFont f = makeSystem(30, heavy);
        f.setStretch(QFont::Unstretched);
        return new QFont(f);
    }();
    return *font;
}

PULSE_FONT(bold22, makeSystem(22, QFont::Bold))
PULSE_FONT(heavy17, makeSystem(17, heavy))
PULSE_FONT(heavy15, makeSystem(15, heavy))
PULSE_FONT(heavy14, makeSystem(14, heavy))
PULSE_FONT(regular17, makeSystem(17, QFont::Normal))
PULSE_FONT(medium16, makeSystem(16, QFont::Medium))
PULSE_FONT(regular14, makeSystem(14, QFont::Normal))
PULSE_FONT(bold11, makeSystem(11, QFont::Bold))
PULSE_FONT(bold9, makeSystem(9, QFont::Bold))
PULSE_FONT(medium10, makeSystem(10, QFont::Medium))
PULSE_FONT(digitsHeavy30, makeSystemVariant(30, heavy, Variant::monospacedDigits))
PULSE_FONT(digitsHeavy22, makeSystemVariant(22, heavy, Variant::monospacedDigits))
PULSE_FONT(digitsHeavy16, makeSystemVariant(16, heavy, Variant::monospacedDigits))
PULSE_FONT(monoMedium13, makeSystemVariant(13, QFont::Medium, Variant::monospaced))
PULSE_FONT(monoBold12, makeSystemVariant(12, QFont::Bold, Variant::monospaced))
PULSE_FONT(monoRegular12, makeSystemVariant(12, QFont::Normal, Variant::monospaced))
PULSE_FONT(monoBold10, makeSystemVariant(10, QFont::Bold, Variant::monospaced))
PULSE_FONT(monoBold9, makeSystemVariant(9, QFont::Bold, Variant::monospaced))

#undef PULSE_FONT
