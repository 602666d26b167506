// CFile and CFileException: opening and its failures, reading to the end, writing, seeking,
// read and write errors of the operating system, and the file closed by its owner.
#include "platform/afx/afx.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

// A fresh folder for the test's files, removed with everything in it at the end.
class FileTest : public testing::Test {
protected:
    // mkdtemp replaces the six X characters in place, so the pattern is a string of its own that
    // can be written to. m_dir is set only when the folder was made. An empty m_dir therefore
    // means there is no folder, which the destructor and the first test check.
    FileTest()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brimlo-file-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_dir = pattern;
    }
    ~FileTest() override
    {
        // Without a folder there is nothing to remove, and remove_all is not called with an empty
        // path.
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // This only joins the names and creates nothing, so a test can also use it to name a file that
    // must not exist.
    std::string PathOf(const char* name) const { return m_dir + "/" + name; }

    std::string MakeFile(const char* name, const std::string& contents) const
    {
        const std::string path = PathOf(name);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // Reads the whole file byte for byte, bypassing CFile so that a write is checked
    // independently. A file that cannot be opened gives an empty string.
    static std::string Contents(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string m_dir;
};

// Counts the entries of the process's descriptor folder. The iterator's own descriptor is open
// during the count and is included in each result, so only the difference between two counts has a
// meaning.
std::size_t OpenDescriptorCount()
{
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

} // namespace

TEST_F(FileTest, OpenFailuresReportTheirCauseAndTheConstructorThrowsIt)
{
    // With an empty m_dir the paths below would start at the root of the file system, so the test
    // stops here.
    ASSERT_FALSE(m_dir.empty());
    const std::string plain = MakeFile("plain.txt", "x");
    const std::string missing = PathOf("missing.bmp");
    // A regular file used as a folder in a path makes the system report ENOTDIR rather than
    // ENOENT, which separates badPath from fileNotFound.
    const std::string underFile = plain + "/inside";
    struct Case {
        const char* what;
        std::string path;
        UINT flags;
        int cause;
        LONG osError;
    };
    const Case cases[] = {
        {"missing file", missing, CFile::modeRead, CFileException::fileNotFound, ENOENT},
        {"a directory", m_dir, CFile::modeRead, CFileException::accessDenied, EISDIR},
        {"a directory for writing", m_dir, CFile::modeWrite, CFileException::accessDenied, EISDIR},
        {"a path through a file", underFile, CFile::modeRead, CFileException::badPath, ENOTDIR},
        {"creating in a missing folder", PathOf("no/such.bmp"),
         CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound, ENOENT},
        {"an access mode that does not exist", plain, 3, CFileException::genericException, EINVAL},
        {"an empty name", "", CFile::modeRead, CFileException::badPath, -1},
    };
    // Each case fails in three ways: Open with an error object, Open without one, and the
    // constructor. The first failure has to leave the object closed and usable, because the second
    // Open runs on the same object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        EXPECT_EQ(error.m_strFileName, CString(c.path.c_str()));
        EXPECT_FALSE(file.Open(c.path.c_str(), c.flags)) << "no error object is needed";
        try {
            CFile thrower(c.path.c_str(), c.flags);
            // Reached only if the constructor returns. The catch takes CFileException alone, so an
            // exception of another type also fails the test.
            ADD_FAILURE() << "the constructor did not throw";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
            EXPECT_EQ(e.m_strFileName, CString(c.path.c_str()));
        }
    }
}

TEST_F(FileTest, ReadGivesFewerBytesAtTheEndAndNothingAfterIt)
{
    const std::string path = MakeFile("ten.bin", "0123456789");
    CFile file(path.c_str(), CFile::modeRead | CFile::typeBinary);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetFilePath(), CString(path.c_str()));
    EXPECT_EQ(file.GetFileName(), CString("ten.bin"));
    // The buffer is larger than the ten bytes of the file, so a read of its full size has to run
    // into the end.
    char buf[32] = {};
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(file.GetPosition(), 4u);
    // Four of the ten bytes are already read, so 32 are asked for and 6 come back. A short count
    // signals the end, not an exception.
    EXPECT_EQ(file.Read(buf, sizeof(buf)), 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(file.Read(buf, sizeof(buf)), 0u);
    EXPECT_EQ(file.Read(buf, 0), 0u);
}

TEST_F(FileTest, SeekMovesFromBeginCurrentAndEndAndRefusesBadTargets)
{
    const std::string path = MakeFile("ten.bin", "0123456789");
    CFile file(path.c_str(), CFile::modeRead);
    struct Case {
        LONGLONG offset;
        UINT from;
        ULONGLONG position;
        char next;
    };
    // The cases form a chain, since each starts where the one before stopped. Seeking to 3 and
    // reading one byte leaves 4, and 2 more gives 6. The third case counts from the end, 10 - 3 =
    // 7, its read leaves 8, and 8 - 7 = 1. Changing the order changes the expected positions.
    const Case cases[] = {{3, CFile::begin, 3, '3'},
                          {2, CFile::current, 6, '6'},
                          {-3, CFile::end, 7, '7'},
                          {-7, CFile::current, 1, '1'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(file.Seek(c.offset, c.from), c.position);
        char ch = 0;
        EXPECT_EQ(file.Read(&ch, 1), 1u);
        EXPECT_EQ(ch, c.next);
    }
    EXPECT_EQ(file.SeekToEnd(), 10u);
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
    // The first target lies before the start of the file. The second has a harmless offset, but 7
    // is none of the three origins.
    for (const auto& bad : {std::pair<LONGLONG, UINT>{-1, CFile::begin}, {0, 7u}}) {
        SCOPED_TRACE(bad.second);
        try {
            file.Seek(bad.first, bad.second);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, CFileException::badSeek);
        }
    }
}

TEST_F(FileTest, WriteCreatesTruncatesOrAppendsAsAsked)
{
    // The old text is longer than the new one, so bytes left over from a file that was not emptied
    // would show in the comparison.
    const std::string path = MakeFile("out.bin", "old contents");
    {
        // The inner block ends the file's life, so it is closed before Contents reads it back.
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("new", 3);
    }
    EXPECT_EQ(Contents(path), "new") << "modeCreate empties an existing file";
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        // The three bytes kept by modeNoTruncate are still there. Without this step "er" would be
        // written over the start instead of after "new".
        file.SeekToEnd();
        file.Write("er", 2);
        file.SeekToBegin();
        char buf[8] = {};
        EXPECT_EQ(file.Read(buf, sizeof(buf)), 5u);
        EXPECT_EQ(std::string(buf, 5), "newer");
    }
    const std::string fresh = PathOf("fresh.bin");
    CFile file(fresh.c_str(), CFile::modeCreate | CFile::modeWrite);
    // Writing zero bytes is allowed and throws nothing. The file exists with size 0 because
    // opening it created it.
    file.Write("", 0);
    file.Close();
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::filesystem::file_size(fresh), 0u);
}

TEST_F(FileTest, ReadAndWriteErrorsThrowWithTheCauseAndTheFileName)
{
    const std::string path = MakeFile("data.bin", "abc");
    struct Case {
        const char* what;
        const char* path;
        UINT flags;
        bool bWrite;
        int cause;
    };
    // /dev/full opens normally and fails each write with ENOSPC. In the last two cases the file
    // exists and opens, but the transfer goes against the access mode. The path pointers borrow
    // from the string above, which has to outlive the table.
    const Case cases[] = {
        // Reading a process's memory at address 0 fails with EIO.
        {"a read error of the system", "/proc/self/mem", CFile::modeRead, false,
         CFileException::hardIO},
        {"a write to a full device", "/dev/full", CFile::modeWrite, true, CFileException::diskFull},
        {"writing a file opened for reading", path.c_str(), CFile::modeRead, true,
         CFileException::accessDenied},
        {"reading a file opened for writing", path.c_str(), CFile::modeWrite, false,
         CFileException::accessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        // The opening must succeed, so that the exception below can only come from the read or the
        // write.
        ASSERT_TRUE(file.Open(c.path, c.flags));
        char buf[16] = "0123456789";
        try {
            if (c.bWrite)
                file.Write(buf, sizeof(buf));
            else
                file.Read(buf, sizeof(buf));
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
            EXPECT_EQ(e.m_strFileName, CString(c.path));
        }
    }
}

TEST_F(FileTest, AClosedFileThrowsInvalidFileAndCanBeOpenedAgain)
{
    const std::string path = MakeFile("data.bin", "abc");
    CFile file(path.c_str(), CFile::modeRead);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    file.Close(); // closing twice does nothing
    char ch = 0;
    // Each operation on the closed object is expected to throw, not to return 0, which a caller
    // could take for the end of the file or an empty file.
    EXPECT_THROW(file.Read(&ch, 1), CFileException);
    EXPECT_THROW(file.GetLength(), CFileException);
    try {
        file.Seek(0, CFile::begin);
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::invalidFile);
    }
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CFileException error;
    // A second Open on an open object fails and must leave the first opening intact. The read
    // below shows this by still getting 'a', the first byte.
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error)) << "already open";
    EXPECT_EQ(error.m_cause, CFileException::genericException);
    EXPECT_EQ(file.Read(&ch, 1), 1u);
    EXPECT_EQ(ch, 'a');
}

TEST_F(FileTest, TheOwnerClosesTheFileAndMovingHandsItOver)
{
    const std::string path = MakeFile("data.bin", "abc");
    // The baseline is taken before any CFile exists here, so the later counts show just the
    // descriptors these objects hold.
    const std::size_t nBefore = OpenDescriptorCount();
    {
        CFile first(path.c_str(), CFile::modeRead);
        EXPECT_EQ(OpenDescriptorCount(), nBefore + 1);
        CFile second(std::move(first));
        // The moved-from object is inspected on purpose: it has to report itself closed, or two
        // owners would close one descriptor.
        EXPECT_FALSE(first.IsOpen());
        EXPECT_TRUE(second.IsOpen());
        CFile third;
        third = std::move(second);
        char ch = 0;
        EXPECT_EQ(third.Read(&ch, 1), 1u);
        // Still one more than before: two moves neither duplicated the descriptor nor lost it, and
        // the last owner can read from it.
        EXPECT_EQ(OpenDescriptorCount(), nBefore + 1);
    }
    EXPECT_EQ(OpenDescriptorCount(), nBefore) << "the destructor closed the file";
}

TEST(FileException, CausesOfSystemErrorsAndTheClassTree)
{
    struct Case {
        LONG osError;
        int cause;
    };
    // Several system errors may share one cause, as EACCES and EROFS do. EINVAL has no cause of
    // its own and gives the generic one.
    const Case cases[] = {{0, CFileException::none},
                          {ENOENT, CFileException::fileNotFound},
                          {ENOTDIR, CFileException::badPath},
                          {EMFILE, CFileException::tooManyOpenFiles},
                          {EACCES, CFileException::accessDenied},
                          {EROFS, CFileException::accessDenied},
                          {EBADF, CFileException::invalidFile},
                          {ESPIPE, CFileException::badSeek},
                          {EIO, CFileException::hardIO},
                          {ETXTBSY, CFileException::sharingViolation},
                          {ENOLCK, CFileException::lockViolation},
                          {ENOSPC, CFileException::diskFull},
                          {EINVAL, CFileException::genericException}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osError);
        EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause);
    }
    // Without this flag the test would pass silently if ThrowOsError returned, since the checks
    // stand inside the catch.
    bool bCaught = false;
    try {
        CFileException::ThrowOsError(ENOENT, "a.bmp");
    } catch (const CException& e) {
        bCaught = true;
        EXPECT_TRUE(e.IsKindOf(RuntimeClassOf<CFileException>()));
        EXPECT_TRUE(e.IsKindOf(RuntimeClassOf<CException>()));
        EXPECT_TRUE(e.IsKindOf(RuntimeClassOf<CObject>()));
        EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CFileException");
        char text[64];
        // The start value 99 differs from the expected 0, which shows that the call writes the
        // help context.
        UINT nHelp = 99;
        EXPECT_TRUE(e.GetErrorMessage(text, sizeof(text), &nHelp));
        EXPECT_STREQ(text, "The file could not be found: a.bmp");
        EXPECT_EQ(nHelp, 0u);
        // Nine bytes hold the eight characters of "The file" and the terminating zero, so the text
        // is cut and still ends properly.
        EXPECT_TRUE(e.GetErrorMessage(text, 9));
        EXPECT_STREQ(text, "The file") << "cut to the buffer";
    }
    EXPECT_TRUE(bCaught) << "caught as the base class";
    // The buffer starts with text in it, so the empty string below proves that the call clears it
    // even when it returns false.
    char text[8] = "x";
    EXPECT_FALSE(CFileException().GetErrorMessage(text, sizeof(text))) << "no cause, no message";
    EXPECT_STREQ(text, "");
}
