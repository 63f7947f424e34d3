#pragma once

#include <QSet>
#include <QString>

// The tool names whose parts the turn lays out as cards when the day record
// brings no display map of its own. "searchFoods" is left out: its parts go
// into the turn's one combined search card. Built once, on the first read
// (safe when several threads read first at once), and never changed.
const QSet<QString>& cardToolNames();
