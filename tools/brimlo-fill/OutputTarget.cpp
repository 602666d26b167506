/*
 * Judges OUT from file metadata alone, without opening or creating anything. ResolveOutputTarget
 * looks at the name itself, follows it if it is a link, then tests the file type and last the
 * permissions. It sets target only on success and error only on failure.
 */
#include "tools/brimlo-fill/OutputTarget.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string Octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%03o", static_cast<unsigned>(mode & 0777));
    return text;
}

// The path with every symbolic link resolved, or empty with errno set.
std::string ResolvedPath(const std::string& path)
{
    // realpath allocates its result with malloc, hence free. On failure the pointer is null and
    // free is not called, so errno stays as realpath left it.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

bool ResolveOutputTarget(const std::string& out, OutputTarget& target, std::string& error)
{
    const std::string refused = "refusing OUT " + out + ": ";
    struct stat st {};
    // lstat sees the link itself; stat would report a dangling link as ENOENT and so let it pass
    // as a new file.
    if (::lstat(out.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            target = OutputTarget{out, false};
            return true;
        }
        error = "cannot write " + out + ": " + std::strerror(errno);
        return false;
    }
    std::string path = out;
    if (S_ISLNK(st.st_mode)) {
        path = ResolvedPath(out);
        // stat refills st, so the checks below judge the file behind the link.
        if (path.empty() || ::stat(path.c_str(), &st) != 0) {
            error = refused + "it is a symbolic link that leads nowhere (" + std::strerror(errno) +
                    "); nothing written";
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        error = refused + "it is " + KindOf(st.st_mode) + "; nothing written";
        return false;
    }
    const bool bMayWrite = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    // Root passes the test above even for mode 444, where 0444 & 0222 is 0; mode 644 leaves 0200
    // and is accepted.
    if (!bMayWrite || (::geteuid() == 0 && (st.st_mode & 0222) == 0)) {
        error =
            refused + "it is read-only for you (mode " + Octal(st.st_mode) + "); nothing written";
        return false;
    }
    target = OutputTarget{path, true};
    return true;
}
