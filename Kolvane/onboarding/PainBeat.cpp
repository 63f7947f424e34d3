/*
 * Holds the fixed English lines as one shared list, built at the first call and handed out by
 * reference from then on.
 */
#include "onboarding/PainBeat.h"

#include <QCoreApplication>

const QList<PainBeat>& PainBeat::all() {
    // In English; shown through QCoreApplication::translate("PainBeat", ...).
    static const QList<PainBeat> beats{
        {0, QStringLiteral(QT_TRANSLATE_NOOP("PainBeat",
                                             "You were strong all day. Then someone brought home "
                                             "cake, and one bite ended the whole plan."))},
        {1, QStringLiteral(QT_TRANSLATE_NOOP("PainBeat",
                                             "You sat at a desk at 11pm doing math to make the "
                                             "day add up. For the fifth time this week."))},
        {2, QStringLiteral(QT_TRANSLATE_NOOP("PainBeat",
                                             "You tried meal prepping. It worked for two weeks. "
                                             "Then real life happened."))},
    };
    // The ids match the positions, 0 to 2. QT_TRANSLATE_NOOP only marks a text for extraction, so
    // the copies stay English whatever the language is.
    return beats;
}
