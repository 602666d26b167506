// The icon resources as Qt pictures.
#pragma once

#include "platform/win32/Types.h"

#include <QIcon>
#include <QPixmap>

// Every image of icon nID (empty when there is no such icon or it cannot be read).
QIcon LoadIconResource(UINT nID);
// The image of icon nID nearest to nSize pixels square.
QPixmap LoadIconPixmap(UINT nID, int nSize);
