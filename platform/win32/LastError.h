// The calling thread's last-error code, as the platform keeps it.
#pragma once

#include "platform/win32/Types.h"

// Sets the calling thread's last-error code; other threads keep their own.
void SetLastError(DWORD dwErrCode);

// Returns the calling thread's last-error code (ERROR_SUCCESS in a new thread).
DWORD GetLastError();
