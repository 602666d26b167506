/*
 * Copies standard input to a temporary file that lasts as long as the CSpooledInput object. Spool
 * creates and fills the file and the destructor unlinks it. Call Spool once per object, since
 * m_path holds a single name.
 */
#include "tools/brimlo-fill/SpooledInput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

bool WriteAll(int fd, const char* p, std::size_t cb)
{
    // write may take fewer bytes than asked: 40000 of 65536 leaves 25536 for the next round.
    while (cb > 0) {
        const ssize_t n = ::write(fd, p, cb);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        p += n;
        cb -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

CSpooledInput::~CSpooledInput()
{
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

bool CSpooledInput::Spool(std::string& error)
{
    if (::isatty(STDIN_FILENO)) {
        error = "will not read a picture from a terminal: give IN or redirect standard input";
        return false;
    }
    const char* pszFolder = std::getenv("TMPDIR");
    std::string path =
        std::string(pszFolder != nullptr && *pszFolder != '\0' ? pszFolder : "/tmp") +
        "/brimlo-fill-stdin-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        error = "cannot keep standard input in " + path + ": " + std::strerror(errno);
        return false;
    }
    // Recorded before the copy starts, so the destructor also removes a partly written file.
    m_path = path;
    char buffer[65536];
    bool bOk = true;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bOk = n == 0;
            break;
        }
        if (!WriteAll(fd, buffer, static_cast<std::size_t>(n))) {
            bOk = false;
            break;
        }
    }
    // close may overwrite errno; the first failure is the one to report, and an error from close
    // counts only after a good copy.
    const int nErrno = errno;
    if (::close(fd) != 0 && bOk) {
        bOk = false;
    } else {
        errno = nErrno;
    }
    if (!bOk)
        error = std::string("cannot read standard input: ") + std::strerror(errno);
    return bOk;
}
