#pragma once
// Entity kinds that several catalogue windows publish or listen to.
// Thread: any.

#include "shopmodel/ProductEntityKinds.h"
