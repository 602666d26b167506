/*
 * Takes the arguments one call at a time and turns them into a shell command, a few switches and a
 * file name. Flags are matched without regard to case, and unknown ones are ignored.
 */
#include "platform/ui/CommandLineInfo.h"

#include <strings.h>

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL /*bLast*/)
{
    if (!bFlag) {
        if (m_strFileName.IsEmpty()) {
            m_strFileName = pszParam;
            // A name replaces only the default command, so "p" before or after the name ends as
            // FilePrint with that file.
            if (m_nShellCommand == FileNew)
                m_nShellCommand = FileOpen;
        }
        return;
    }
    if (strcasecmp(pszParam, "nologo") == 0) {
        m_bShowSplash = FALSE;
    } else if (strcasecmp(pszParam, "embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_nShellCommand = FileNothing;
    } else if (strcasecmp(pszParam, "automation") == 0) {
        m_bRunAutomated = TRUE;
        m_nShellCommand = FileNothing;
    } else if (strcasecmp(pszParam, "register") == 0 || strcasecmp(pszParam, "regserver") == 0) {
        m_nShellCommand = AppRegister;
    } else if (strcasecmp(pszParam, "unregister") == 0 ||
               strcasecmp(pszParam, "unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (strcasecmp(pszParam, "p") == 0) {
        m_nShellCommand = FilePrint;
    }
}
