// The framework classes that need no window system: include this one header to use any of them.
#pragma once

#include "platform/afx/Bitmap.h"
#include "platform/afx/DC.h"
#include "platform/afx/File.h"
#include "platform/afx/FileException.h"
#include "platform/afx/GdiObject.h"
#include "platform/afx/Object.h"
#include "platform/afx/Pen.h"
#include "platform/afx/Point.h"
#include "platform/afx/Rect.h"
#include "platform/afx/Size.h"
#include "platform/afx/String.h"
#include "platform/win32/win32.h"
