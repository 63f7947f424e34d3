#pragma once

#include <QSet>
#include <QString>

// The names of the assistant's tools whose completion changes the day, for a
// day state that carries no list of its own.
const QSet<QString>& defaultRefreshOnToolCalls();
