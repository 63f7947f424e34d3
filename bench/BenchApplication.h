#pragma once

#include <vector>

class QString;

// The one application object of a benchmark run, made as the app makes its
// own (offscreen here): the app's name, its style with the thin scroll bars,
// and its own log categories silenced. Safe to call from every benchmark.
void ensureBenchApplication();

// Points the user's home and its data, cache and settings folders into
// `folder`, so that a benchmark's app keeps its files there.
void useHomeIn(const QString& folder);

// The middle of `values` (the mean of the two middle ones for an even count);
// 0 for none.
double median(std::vector<double> values);
