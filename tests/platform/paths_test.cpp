// How the platform layer reads library paths: either separator, the installation directory as the root of the
// drive, names matched without regard to case, and paths too long for the system refused.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dalvex/files.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/system.h"
#include "host/host.h"

namespace {

// Runs each test against a fresh temporary directory that holds one file, Models/Chairs/Wood.X,
// and that QUELPATH names as the installation. The tests move the current directory and edit
// QUELPATH, which are both process-wide, so SetUp records them and TearDown puts them back.
class Paths : public dvxtest::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/dalvex-paths-XXXXXX";
        root_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::memcpy(saved_, QUELPATH, sizeof QUELPATH);
        std::snprintf(QUELPATH, sizeof QUELPATH, "%s", root_.c_str());
        std::filesystem::create_directories(root_ + "/Models/Chairs");
        // The temporary stream closes at the end of this statement, so the four bytes are written
        // before a test asks for the size.
        std::ofstream(root_ + "/Models/Chairs/Wood.X") << "wood";
    }
    void TearDown() override {
        // Leaves the directory before remove_all deletes it; otherwise the process would be left
        // standing in a directory that no longer exists.
        std::filesystem::current_path(previous_);
        std::memcpy(QUELPATH, saved_, sizeof QUELPATH);
        std::filesystem::remove_all(root_);
        HostTest::TearDown();
    }
    std::string root_;
    std::filesystem::path previous_;
    char saved_[sizeof QUELPATH];
};

TEST_F(Paths, EitherSeparatorAndAnyCaseNameTheSameFile) {
    std::filesystem::current_path(root_);
    const std::string absolute = root_ + "/models/chairs/wood.x";
    const std::string mixed = root_ + "\\Models/chairs\\WOOD.x";
    for (const std::string& path : {std::string("Models/Chairs/Wood.X"), std::string("models\\chairs\\wood.x"),
                                    std::string("\\MODELS\\Chairs\\wood.X"), std::string("C:\\models\\chairs\\wood.x"),
                                    std::string("c:/Models/Chairs/Wood.X"), absolute, mixed}) {
        SCOPED_TRACE(path);
        // 4 is the length of "wood", so a match with some other file or a directory would show up
        // here.
        EXPECT_EQ(ioGetFileSize(path.c_str()), 4);
        EXPECT_TRUE(ioFileExist(path.c_str()));
    }
    EXPECT_FALSE(ioFileExist("Models/Chairs/Oak.X"));
    // Wood.X is a file, so a path that continues below it names nothing.
    EXPECT_FALSE(ioFileExist("Models/Chairs/Wood.X/deeper"));
}

TEST_F(Paths, TheDriveRootIsTheInstallationWhereverTheCurrentDirectoryIs) {
    std::filesystem::current_path("/");
    char* content = ioGetFileContent("\\Models\\Chairs\\Wood.X");
    ASSERT_NE(content, nullptr);
    EXPECT_STREQ(content, "wood");
    Free(content);
    std::string spelledOut(1, '\\');
    // substr(1) drops the leading slash that the backslash replaces, giving a path like
    // \tmp/dalvex-paths-ab12cd\Models\Chairs\Wood.X. The root must not be put in front of it a
    // second time.
    spelledOut.append(root_.substr(1)).append("\\Models\\Chairs\\Wood.X");
    content = ioGetFileContent(spelledOut.c_str());
    ASSERT_NE(content, nullptr) << "a rooted path that already names the installation";
    Free(content);
    QUELPATH[0] = '\0';
    std::filesystem::current_path(root_);
    content = ioGetFileContent("\\Models\\Chairs\\Wood.X");
    ASSERT_NE(content, nullptr) << "without an installation directory the current one stands for it";
    Free(content);
}

TEST_F(Paths, NewFilesGoIntoTheDirectoryThatMatchesWithoutRegardToCase) {
    const int32_t record = 1234;
    ASSERT_TRUE(ioSavePrefsFile("models\\chairs\\new.prf", sizeof record, &record));
    EXPECT_TRUE(std::filesystem::exists(root_ + "/Models/Chairs/new.prf"));
    // Differs from the first save in case alone, so it has to resolve to new.prf and not create a
    // second file beside it.
    ASSERT_TRUE(ioSavePrefsFile("MODELS/CHAIRS/NEW.PRF", sizeof record, &record));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/Models/Chairs/NEW.PRF")) << "the existing file is rewritten";
}

TEST_F(Paths, PathsTooLongForTheSystemAreRefused) {
    // Well beyond the usual path limits, such as 4096 bytes on Linux.
    const std::string huge(10000, 'a');
    EXPECT_FALSE(ioFileExist(huge.c_str()));
    EXPECT_EQ(ioGetFileContent(huge.c_str()), nullptr);
    EXPECT_EQ(dvx_opendir(huge.c_str()), nullptr);
    EXPECT_EQ(dirOpenListing(huge.c_str()), nullptr);
    EXPECT_EQ(ioGetFileSize(""), 0);
    EXPECT_EQ(ioGetFileSize(nullptr), 0);
}

TEST_F(Paths, DirectoriesAreEnteredWithoutRegardToCase) {
    std::filesystem::current_path("/");
    DVX_DIR* listing = dvx_opendir("\\MODELS\\chairs");
    ASSERT_NE(listing, nullptr);
    // Opening a listing also makes that directory the current one, under its stored spelling.
    // Starting from "/" makes the change visible.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(root_ + "/Models/Chairs"));
    dvx_closedir(listing);
}

}  // namespace
