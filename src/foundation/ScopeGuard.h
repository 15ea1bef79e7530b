#pragma once
// Scope guards (TScopeExit, TScopeFail): defined with the platform layers,
// which use them too. Thread: the thread that runs the block.

#include "platform/ScopeGuard.h"
