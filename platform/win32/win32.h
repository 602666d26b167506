// The Windows services of this platform: include this one header to use any of them.
#pragma once

#include "platform/win32/Clipboard.h"
#include "platform/win32/ClipboardBackend.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TextRenderer.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Types.h"
#include "platform/win32/User.h"
#include "platform/win32/WindowBackend.h"
