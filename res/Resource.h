// The numbers of the program's own resources, commands and controls.
#pragma once

#include "platform/win32/Types.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_BRIMLOTYPE = 129; // the document type's icon
constexpr UINT IDD_MASKS = 144;

constexpr UINT IDC_MASK_COMBO = 1014;
constexpr UINT IDC_MASK_PREVIEW = 1016;

constexpr UINT ID_OPTIONS_OPEN_PATTERN = 32773;
constexpr UINT ID_OPTIONS_SLOW_DRAW = 32774;
constexpr UINT ID_OPTIONS_PATTERN_CLEAR_COLOR = 32775;
constexpr UINT ID_OPTIONS_FILL_COLOR = 32776;
constexpr UINT ID_OPTIONS_CLOSE_PATTERN = 32777;
constexpr UINT ID_VIEW_MAGNIFY_1X = 32778;
constexpr UINT ID_VIEW_MAGNIFY_10X = 32787;
constexpr UINT ID_OPTIONS_FILL_MASK = 32788;
constexpr UINT ID_OPTIONS_SHOW_REVISITS = 32789;

constexpr UINT ID_INDICATOR_COORDS = 59142;

// The sixteen 8x8 mask bitmaps are the resources 133 to 143 and 146 to 150.
constexpr UINT IDB_MASK_FIRST = 133;
constexpr UINT IDB_MASK_LAST = 150;
