/*
 * Keeps the window's two callbacks for its parts to call.
 */
#include "shell/WindowHost.h"

WindowHost::WindowHost(PresentSheet presentSheet, Busy busy, QObject* parent)
    : QObject(parent)
    , m_presentSheet(std::move(presentSheet))
    , m_busy(std::move(busy)) {}
