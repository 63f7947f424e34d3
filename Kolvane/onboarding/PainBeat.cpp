#include "onboarding/PainBeat.h"

#include <QCoreApplication>

const QList<PainBeat>& PainBeat::all() {
    static const QList<PainBeat> beats{
        {0, QStringLiteral("You were strong all day. Then someone brought home cake, and one bite "
                           "ended the whole plan.")},
        {1, QStringLiteral("You sat at a desk at 11pm doing math to make the day add up. For the "
                           "fifth time this week.")},
        {2, QStringLiteral("You tried meal prepping. It worked for two weeks. Then real life "
                           "happened.")},
    };
    return beats;
}
