#pragma once

// The one application object of a benchmark run, made as the app makes its
// own (offscreen here): the app's name, its style with the thin scroll bars,
// and its own log categories silenced. Safe to call from every benchmark.
void ensureBenchApplication();
