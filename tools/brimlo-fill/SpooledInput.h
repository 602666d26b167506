// Standard input kept in a private temporary file, so that a picture piped into brimlo-fill is
// read by the same loaders, by path, as a picture named on the command line.
#pragma once

#include <string>

class CSpooledInput {
public:
    CSpooledInput() = default;
    ~CSpooledInput(); // removes the file
    CSpooledInput(const CSpooledInput&) = delete;
    CSpooledInput& operator=(const CSpooledInput&) = delete;

    // Copies all of standard input into a new file in the temporary folder ($TMPDIR or /tmp).
    // False, with one line in error, when standard input is a terminal or cannot be read or
    // copied; nothing is left behind then.
    bool Spool(std::string& error);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
