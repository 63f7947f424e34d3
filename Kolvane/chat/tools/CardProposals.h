#pragma once

// The proposals of the tool cards that the chat store acts on.
#include "chat/tools/ProposeFoodAddOutput.h"
#include "chat/tools/ProposeMealPlanOutput.h"
#include "chat/tools/ProposeMemoryOutput.h"
