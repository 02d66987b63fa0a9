// What the media tests share: a tracking table checked for leaks, a scratch directory, files as bytes, test
// images, and ImageMagick as the independent reader and writer of picture files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"

namespace media_test {

using Bytes = std::vector<uint8_t>;

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void saveBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline uint16_t le16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline void putLe32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> 8 * i);
}
inline void putLe16(Bytes& b, size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v), b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

/// A BMP built by hand: file header, 40-byte info header, palette, pixel data.
inline Bytes handBmp(int32_t width, int32_t height, int32_t bits, uint32_t compression, uint32_t colorsUsed,
                     const Bytes& palette, const Bytes& data) {
    Bytes b(54);
    b[0] = 'B', b[1] = 'M';
    putLe32(b, 2, static_cast<uint32_t>(54 + palette.size() + data.size()));
    putLe32(b, 10, static_cast<uint32_t>(54 + palette.size()));
    putLe32(b, 14, 40);
    putLe32(b, 18, width);
    putLe32(b, 22, height);
    putLe16(b, 26, 1);
    putLe16(b, 28, bits);
    putLe32(b, 30, compression);
    putLe32(b, 34, static_cast<uint32_t>(data.size()));
    putLe32(b, 46, colorsUsed);
    for (const uint8_t v : palette) b.push_back(v);
    for (const uint8_t v : data) b.push_back(v);
    return b;
}

/// A palette of `count` distinct entries, each B, G, R, 0.
inline Bytes greyPalette(int32_t count) {
    Bytes p;
    for (int32_t i = 0; i < count; ++i) p.insert(p.end(), {uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7), 0});
    return p;
}

/// The TrueType files of the DejaVu and Liberation families on this machine, in name order.
inline std::vector<std::string> dejaVuAndLiberationFonts() {
    std::vector<std::string> files;
    for (const char* folder : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation"}) {
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".ttf") files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// Runs a shell command; true when it exits with 0.
inline bool shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

/// The pixels of any picture file as ImageMagick reads them: R, G, B bytes, top row first.
inline Bytes magickPixels(const std::string& path, const std::string& format = "") {
    const std::string out = path + ".rgb";
    const std::string input = format.empty() ? path : format + ":" + path;
    if (!shell("convert '" + input + "' -depth 8 rgb:'" + out + "'")) return {};
    Bytes pixels = readFile(out);
    std::remove(out.c_str());
    return pixels;
}

/// An image with long runs, gradients and noise, so that every packet kind of the run-length codes occurs.
inline Bytes testImage(int32_t width, int32_t height, uint32_t seed = 1) {
    std::mt19937 random(seed);
    Bytes pixels(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            const int32_t band = (x / 7 + y / 3) % 4;
            if (band == 0) {
                p[0] = 200, p[1] = 30, p[2] = 90;
            } else if (band == 1) {
                p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + y);
            } else if (band == 2) {
                p[0] = static_cast<uint8_t>(random()), p[1] = static_cast<uint8_t>(random());
                p[2] = static_cast<uint8_t>(random());
            } else {
                p[0] = p[1] = p[2] = static_cast<uint8_t>(x < width / 2 ? 0 : 255);
            }
        }
    }
    return pixels;
}

/// The test host (start-up, a tracking table checked for leaks, recorded slot calls) and a scratch directory
/// removed afterwards.
class MediaTest : public dvxtest::HostTest {
  protected:
    void SetUp() override {
        dvxtest::HostTest::SetUp();
        char pattern[] = "/tmp/dalvex-media-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        dvxtest::HostTest::TearDown();
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    /// The messages of the alerts shown since the test began, in order.
    std::vector<long long> alerts() const {
        std::vector<long long> messages;
        for (const dvxtest::SlotCall& call : slotCalls()) {
            if (call.slot == "alrtAlert") messages.push_back(call.numbers.at(0));
        }
        return messages;
    }

    std::string dir_;
};

}  // namespace media_test
