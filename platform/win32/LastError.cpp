/*
 * Keeps the code in thread-local storage, so access needs no lock.
 */
#include "platform/win32/LastError.h"

namespace {
thread_local DWORD t_dwLastError = ERROR_SUCCESS;
}

void SetLastError(DWORD dwErrCode) { t_dwLastError = dwErrCode; }

DWORD GetLastError() { return t_dwLastError; }
