#pragma once
// The text conversion lives below the window and the controls alike; the
// window's units keep including it by this name.

#include "controls/TextConvert.h"
