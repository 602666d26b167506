// Where brimlo-fill may write its OUT file. Checked before anything is loaded or written, so that
// a refused OUT costs nothing and leaves every file as it was.
#pragma once

#include <string>

struct OutputTarget {
    std::string path;     // the file to write: OUT, or the file the symbolic link OUT points to
    bool bExists = false; // a file is there and will be replaced
};

// Accepts an OUT that does not exist yet (its folder is the writer's to check), or an existing
// regular file that the caller may write, reached directly or through symbolic links. Refuses,
// with one line in error, a folder, a device, a FIFO or socket, a dangling link and a file
// without write permission for the caller; root, whom the system lets write anything, is
// refused a file that has no write permission bit at all, which marks it as one to keep.
bool ResolveOutputTarget(const std::string& out, OutputTarget& target, std::string& error);
