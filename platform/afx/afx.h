// The framework classes that need no window system: include this one header to use any of them.
#pragma once

#include "platform/win32/win32.h"
#include "platform/afx/Object.h"
#include "platform/afx/String.h"
