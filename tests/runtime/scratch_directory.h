// A temporary directory for file fixtures, removed with everything in it at the end of the test; the process's
// current directory and the installation directory are put back as they were.
#pragma once

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "dalvex/host.h"

class ScratchDirectory {
  public:
    ScratchDirectory() {
        char pattern[] = "/tmp/dalvex-test-XXXXXX";
        root_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::memcpy(savedInstallation_, QUELPATH, sizeof QUELPATH);
    }
    ~ScratchDirectory() {
        std::filesystem::current_path(previous_);
        std::memcpy(QUELPATH, savedInstallation_, sizeof QUELPATH);
        std::filesystem::remove_all(root_);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }

    /// Writes a file (making its directories) and returns its path.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::string full = path(relative);
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }
    std::string makeDirectory(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
        return path(relative);
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    /// Makes QUELPATH name the directory (or a subdirectory).
    void install(const std::string& relative = "") const {
        const std::string where = relative.empty() ? root_ : path(relative);
        std::snprintf(QUELPATH, sizeof QUELPATH, "%s", where.c_str());
    }

  private:
    std::string root_;
    std::filesystem::path previous_;
    char savedInstallation_[sizeof QUELPATH];
};

inline std::string currentDirectory() {
    return std::filesystem::current_path().string();
}
