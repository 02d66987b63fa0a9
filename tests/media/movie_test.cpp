// Movies: ffmpeg, which we did not write, decodes what we write with both codecs.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "dalvex/bitmap.h"
#include "dalvex/movie.h"
#include "media/movie_limits.h"
#include "media_support.h"

using namespace media_test;

namespace {

// These match what alerts() takes from a recorded call, one number with a larger value above the
// low 8 bits: (340 << 8) | 3 is 87043. Comparing whole vectors of them checks the order of the
// alerts as well as their number.
constexpr long long kMovieNotCreated = (340 << 8) | 3;
constexpr long long kCodecNotOpened = (59 << 8) | 5;
constexpr long long kFrameNotWritten = (363 << 8) | 3;

// What ffprobe says of the video stream: "codec_name", "width", "height", "r_frame_rate", "nb_read_frames".
std::map<std::string, std::string> probe(const std::string& file) {
    // The output goes through a file because std::system hands back only an exit status. shell()
    // would not do here: it appends its own redirection to /dev/null, which would override this
    // one. The file lies beside the movie in the scratch directory, so TearDown removes it.
    const std::string out = file + ".probe";
    const std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
        file + "' > '" + out + "' 2>/dev/null";
    // On failure the map is empty, and a caller's fields["width"] then yields an empty string, so
    // its comparison fails instead of crashing.
    if (std::system(command.c_str()) != 0) return {};
    const Bytes text = readFile(out);
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(lines, line);) {
        // "width=38" splits into "width" and "38". A line without an equals sign is passed over.
        const size_t equals = line.find('=');
        if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

// Every decoded frame as R, G, B bytes, top row first, one after the other.
Bytes decoded(const std::string& file) {
    const std::string out = file + ".rgb";
    // The -y matters where a test reuses a movie's name for its next codec: the .rgb file of the
    // round before is still there and has to be overwritten. A failed run gives no bytes, which
    // the callers' comparisons and size checks turn into a failure.
    if (!shell("ffmpeg -v error -y -i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + out + "'")) return {};
    return readFile(out);
}

// A 24-bit DIB with the given R, G, B pixels (top row first).
DVX_MEMORY dib24(int32_t width, int32_t height, const Bytes& rgb) {
    // The caller owns the handle and frees it with dvxFreeMemory. At 24 bits there is no palette,
    // so the pixels follow the 40-byte header directly.
    DVX_MEMORY dib = CreateDIB(width, height, 24, nullptr);
    auto* bytes = static_cast<uint8_t*>(dvxLockMemory(dib));
    // Rows are padded to a multiple of 4 bytes: width 38 has 114 bytes of pixels and a stride of
    // 116, width 16 needs no padding at 48.
    const int32_t stride = (width * 3 + 3) & ~3;
    for (int32_t y = 0; y < height; ++y) {
        // A DIB stores the bottom row first, so with height 22 the top row, y = 0, goes to stored
        // row 21.
        uint8_t* row = bytes + 40 + (height - 1 - y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(y * width + x) * 3];
            row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
        }
    }
    dvxUnlockMemory(dib);
    return dib;
}

Bytes solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    Bytes pixels(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b;
    return pixels;
}

// Ramps that a lossy codec reproduces closely. The seed shifts red by 20 a frame, so a movie
// played one frame off would differ by about 20 / 3 = 6.7 per byte, well over the tolerance of 3.
// Values wrap at 256: at width 38 and seed 4, column 36 gives 260, stored as 4.
Bytes smoothImage(int32_t width, int32_t height, int32_t seed) {
    Bytes pixels(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(x * 5 + seed * 20), p[1] = static_cast<uint8_t>(y * 9);
            p[2] = static_cast<uint8_t>((x + y) * 3);
        }
    }
    return pixels;
}

double meanDifference(const Bytes& a, const Bytes& b) {
    // Buffers of different or zero length count as hopelessly different, so a failed decode
    // exceeds any tolerance, and the division below never meets a zero size.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// Gives the movie tests a fixed rate of 12 frames a second and quality 90. The codec is left to
// each test, which must set movieCompressor before it opens a movie, since the frame rate and the
// codec are read from the host's preferences and not passed to movieOpenMovie.
class Movies : public MediaTest {
  protected:
    void SetUp() override {
        MediaTest::SetUp();
        host().prefs.movieRate = 12;
        host().prefs.movieQuality = 90;
    }
    void TearDown() override {
        // The limit is set without naming a movie, so it isn't tied to one. Without this reset,
        // the small limit of one test could cut short the movies of the next.
        movieSetFileLimit(0);
        MediaTest::TearDown();
    }

    // Writes the frames at the numbers given and closes the movie; true when every frame was written.
    bool record(const std::string& file, int32_t width, int32_t height, const std::vector<Bytes>& frames,
                const std::vector<int32_t>& numbers) {
        // Announces exactly as many frames as it is given. The numbers are read in step with the
        // frames, so there must be at least one for each frame; they may come in any order.
        Movie* movie = movieOpenMovie(file.c_str(), 0, width, height, static_cast<int32_t>(frames.size()));
        if (movie == nullptr) return false;
        bool all = true;
        for (size_t i = 0; i < frames.size(); ++i) {
            MOVIEFRAME picture{};
            picture.dib = dib24(width, height, frames[i]);
            // A failed frame doesn't end the loop, so the remaining DIBs are still made and freed
            // and the movie is still closed. Each DIB is freed right after its call, so the writer
            // must be done with it by the time it returns.
            all &= movieWriteFrame(movie, &picture, numbers[i]);
            dvxFreeMemory(picture.dib);
        }
        movieCloseMovie(movie);
        return all;
    }
};

TEST_F(Movies, BothCodecsDecodeWithTheirSizeRateAndFrames) {
    struct Case {
        const char* name;
        int32_t code;
        const char* ffmpegCodec;
        double tolerance;  // mean difference per byte
    };
    // Code 0 has to behave as the uncompressed codec. A tolerance of 0 also selects the noisy test
    // images and the exact comparison below.
    const Case cases[] = {
        {"DIB", MOVIE_CODEC_DIB, "rawvideo", 0}, {"code 0", 0, "rawvideo", 0}, {"MJPG", MOVIE_CODEC_MJPG, "mjpeg", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host().prefs.movieCompressor = c.code;
        // 38 pixels make 114 bytes, so uncompressed rows need padding, and neither 38 nor 22 is a
        // multiple of 8, so the JPEG blocks at the right and bottom edges are only partly filled.
        const int32_t width = 38, height = 22;
        std::vector<Bytes> frames;
        Bytes all;
        for (int32_t i = 0; i < 5; ++i) {
            // Noise is no test of a lossy codec: its frames are smooth.
            frames.push_back(c.tolerance == 0 ? testImage(width, height, 100 + i) : smoothImage(width, height, i));
            all.insert(all.end(), frames.back().begin(), frames.back().end());
        }
        // All three cases use the same name, so opening a movie must also replace the one already
        // there.
        const std::string file = path("movie.avi");
        ASSERT_TRUE(record(file, width, height, frames, {0, 1, 2, 3, 4}));
        auto fields = probe(file);
        EXPECT_EQ(fields["codec_name"], c.ffmpegCodec);
        EXPECT_EQ(fields["width"], "38");
        EXPECT_EQ(fields["height"], "22");
        EXPECT_EQ(fields["r_frame_rate"], "12/1");
        EXPECT_EQ(fields["nb_read_frames"], "5");
        const Bytes pixels = decoded(file);
        if (c.tolerance == 0) {
            // Exact equality over the joined frames checks pixels, frame order and frame count at
            // once; each frame's noise has its own seed.
            EXPECT_EQ(pixels, all);
        } else {
            EXPECT_LT(meanDifference(pixels, all), c.tolerance);
        }
    }
    EXPECT_TRUE(alerts().empty());
}

// The times ffprobe gives the video frames, in seconds, in order.
std::vector<double> frameTimes(const std::string& file) {
    const std::string out = file + ".times";
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 '" +
                                file + "' > '" + out + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    const Bytes text = readFile(out);
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);) {
        // Blank lines are skipped because std::stod throws on them.
        if (!line.empty()) times.push_back(std::stod(line));
    }
    return times;
}

TEST_F(Movies, TheFirstFramePlaysAtTimeZeroAndTheLengthIsWhatWasWritten) {
    // Announced: 10 frames; written: the first 3, or 4 with a gap. The movie is as long as what was written, and
    // plays frame n at n / 12 s, the first at time 0.
    const struct {
        const char* name;
        std::vector<int32_t> numbers;
        // The length is the highest frame number plus one, not the count of writes: numbers 0, 1,
        // 2 and 5 make 6.
        size_t length;
    } cases[] = {{"the first three", {0, 1, 2}, 3}, {"four, with a gap", {0, 1, 2, 5}, 6}};
    for (const int32_t code : {MOVIE_CODEC_DIB, MOVIE_CODEC_MJPG}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (code == MOVIE_CODEC_DIB ? ", DIB" : ", MJPG"));
            host().prefs.movieCompressor = code;
            const std::string file = path("timed.avi");
            // Announces 10 frames in every case, so a header that kept the announced count would
            // be caught by the length checks.
            Movie* movie = movieOpenMovie(file.c_str(), 0, 16, 16, 10);
            ASSERT_NE(movie, nullptr);
            for (const int32_t n : c.numbers) {
                MOVIEFRAME picture{};
                picture.dib = dib24(16, 16, solid(16, 16, static_cast<uint8_t>(20 * n), 0, 0));
                EXPECT_TRUE(movieWriteFrame(movie, &picture, n));
                dvxFreeMemory(picture.dib);
            }
            movieCloseMovie(movie);
            // A frame never written is an empty chunk, which players skip: the others keep their times.
            const std::vector<double> times = frameTimes(file);
            // Four times are expected for the gapped movie although its length is 6: frames 3 and
            // 4 yield none, and frame 5 still plays at 5 / 12 = 0.417 s.
            ASSERT_EQ(times.size(), c.numbers.size());
            for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.numbers[i] / 12.0, 1e-6) << i;
            const Bytes bytes = readFile(file);
            // le32 doesn't check its bounds, so the file must be known to reach past the last
            // offset read.
            ASSERT_GT(bytes.size(), 0x8Cu + 4);
            // In the AVI layout the main header's data starts at 12 + 12 + 8 = 32, and its frame
            // count lies 16 bytes in, at 48 or 0x30. That data is 56 bytes long, so the stream
            // header's data starts at 88 + 12 + 8 = 108, with the length 32 bytes in, at 140 or
            // 0x8C.
            EXPECT_EQ(le32(bytes, 0x30), c.length) << "the main header's frame count";
            EXPECT_EQ(le32(bytes, 0x8C), c.length) << "the stream's length";
        }
    }
}

TEST_F(Movies, FramesOutOfOrderPlayAtTheirNumbers) {
    for (const int32_t code : {MOVIE_CODEC_DIB, MOVIE_CODEC_MJPG}) {
        SCOPED_TRACE(code);
        host().prefs.movieCompressor = code;
        const std::vector<Bytes> frames = {solid(16, 16, 250, 0, 0), solid(16, 16, 0, 250, 0), solid(16, 16, 0, 0, 250),
                                           solid(16, 16, 250, 250, 250)};
        const std::string file = path("shuffled.avi");
        // Red is written as frame 2, green as 0, blue as 3 and white as 1, so the movie must play
        // green, white, red, blue.
        ASSERT_TRUE(record(file, 16, 16, frames, {2, 0, 3, 1}));
        const Bytes pixels = decoded(file);
        ASSERT_EQ(pixels.size(), 4u * 16 * 16 * 3);
        const size_t frameBytes = 16 * 16 * 3;
        const int32_t sourceOf[4] = {1, 3, 0, 2};  // frame n came as the sourceOf[n]-th
        for (int32_t n = 0; n < 4; ++n) {
            const Bytes frame(pixels.begin() + n * frameBytes, pixels.begin() + (n + 1) * frameBytes);
            // Any two of these colours differ by 250 in two of three channels, 167 per byte on
            // average, so a tolerance of 4 absorbs JPEG loss but can't hide a swapped frame.
            EXPECT_LT(meanDifference(frame, frames[sourceOf[n]]), 4) << "frame " << n;
        }
    }
}

TEST_F(Movies, AMissingCodecShowsTwoAlertsAndMakesNoFile) {
    host().prefs.movieCompressor = 0x44495658;  // "XVID"
    const std::string file = path("none.avi");
    EXPECT_EQ(movieOpenMovie(file.c_str(), 0, 8, 8, 3), nullptr);
    EXPECT_EQ(alerts(), (std::vector<long long>{kCodecNotOpened, kMovieNotCreated}));
    EXPECT_FALSE(std::filesystem::exists(file));

    // With a codec that works, the remaining failures come from the path and then from the rate.
    // The alerts add up over the whole test, so two from the missing codec and two from these
    // calls make four.
    host().prefs.movieCompressor = MOVIE_CODEC_DIB;
    EXPECT_EQ(movieOpenMovie(path("no/such/dir/x.avi").c_str(), 0, 8, 8, 3), nullptr);
    host().prefs.movieRate = 0;
    EXPECT_EQ(movieOpenMovie(file.c_str(), 0, 8, 8, 3), nullptr);
    EXPECT_EQ(alerts().size(), 4u);
    EXPECT_EQ(alerts().back(), kMovieNotCreated);
}

TEST_F(Movies, APalettedFrameKeepsItsPaletteInTheStreamFormat) {
    host().prefs.movieCompressor = MOVIE_CODEC_DIB;
    DVX_PALETTE palette{};
    palette.count = 256;
    // Red, green and blue follow different formulas, so swapped channels or a shifted palette
    // would show in the decoded colours.
    for (int i = 0; i < 256; ++i) palette.entries[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    const std::string file = path("paletted.avi");
    Movie* movie = movieOpenMovie(file.c_str(), 0, 8, 2, 2);
    ASSERT_NE(movie, nullptr);
    for (int32_t n = 0; n < 2; ++n) {
        MOVIEFRAME picture{};
        picture.dib = CreateDIB(8, 2, 8, &palette);
        auto* bytes = static_cast<uint8_t*>(dvxLockMemory(picture.dib));
        // The pixels lie behind the 40-byte header and 256 palette entries of 4 bytes. Rows of 8
        // bytes need no padding, so both can be filled as one run; the indexes reach 15 * 16 + 1 =
        // 241.
        for (int i = 0; i < 16; ++i) bytes[40 + 1024 + i] = static_cast<uint8_t>(i * 16 + n);
        dvxUnlockMemory(picture.dib);
        EXPECT_TRUE(movieWriteFrame(movie, &picture, n));
        dvxFreeMemory(picture.dib);
    }
    movieCloseMovie(movie);
    const Bytes pixels = decoded(file);
    ASSERT_EQ(pixels.size(), 2u * 16 * 3);
    for (int n = 0; n < 2; ++n) {
        for (int i = 0; i < 16; ++i) {
            // Stored row i / 8 from the bottom, so the top row shows stored indexes 8 to 15.
            const int index = (i < 8 ? i + 8 : i - 8) * 16 + n;
            // In frame 1, the top left pixel has index 8 * 16 + 1 = 129 and must decode to red
            // 129, green 126 and blue 64.
            const uint8_t* p = &pixels[(n * 16 + i) * 3];
            EXPECT_EQ(p[0], index) << n << " " << i;
            EXPECT_EQ(p[1], 255 - index);
            EXPECT_EQ(p[2], index / 2);
        }
    }
}

TEST_F(Movies, AnUnusableFrameFailsWithItsAlertAndTheMovieGoesOn) {
    host().prefs.movieCompressor = MOVIE_CODEC_DIB;
    const std::string file = path("mixed.avi");
    Movie* movie = movieOpenMovie(file.c_str(), 0, 10, 10, 3);
    ASSERT_NE(movie, nullptr);
    // The braces zero the structures, so the empty one carries a null DIB.
    MOVIEFRAME good{}, wrongSize{}, wrongBits{}, empty{};
    good.dib = dib24(10, 10, solid(10, 10, 1, 2, 3));
    wrongSize.dib = dib24(11, 10, solid(11, 10, 1, 2, 3));
    // Right in size, but 8 bits deep after a first frame of 24.
    wrongBits.dib = CreateDIB(10, 10, 8, nullptr);
    EXPECT_TRUE(movieWriteFrame(movie, &good, 0));
    EXPECT_FALSE(movieWriteFrame(movie, &wrongSize, 1));
    EXPECT_FALSE(movieWriteFrame(movie, &wrongBits, 1));
    EXPECT_FALSE(movieWriteFrame(movie, &empty, 1));
    EXPECT_FALSE(movieWriteFrame(movie, nullptr, 1));
    EXPECT_FALSE(movieWriteFrame(movie, &good, -1));
    // The refused attempts at number 1 must not have used it up: the good frame still goes in
    // there, and the movie ends with three frames.
    EXPECT_TRUE(movieWriteFrame(movie, &good, 1));
    EXPECT_TRUE(movieWriteFrame(movie, &good, 2));
    movieCloseMovie(movie);
    // One alert for each refused call: wrong size, wrong depth, no DIB, no picture, negative
    // number.
    EXPECT_EQ(alerts(), std::vector<long long>(5, kFrameNotWritten));
    EXPECT_EQ(probe(file)["nb_read_frames"], "3");
    // The empty frame is left out as it holds no memory. The good one was written three times but
    // is freed once.
    for (const MOVIEFRAME& f : {good, wrongSize, wrongBits}) dvxFreeMemory(f.dib);
}

TEST_F(Movies, AFramePastTheLargestFileFailsAndTheMovieSoFarPlays) {
    for (const int32_t code : {MOVIE_CODEC_DIB, MOVIE_CODEC_MJPG}) {
        SCOPED_TRACE(code);
        // alerts() covers the whole test, so the second codec would otherwise also count the
        // refusals of the first.
        clearSlotCalls();
        host().prefs.movieCompressor = code;
        // Room for three uncompressed frames of 64 x 64 (12 kB each) and the closing index.
        movieSetFileLimit(2048 + 3 * (8 + 64 * 64 * 3) + 8 + 10 * 24);
        const std::string file = path("limited.avi");
        Movie* movie = movieOpenMovie(file.c_str(), 0, 64, 64, 10);
        ASSERT_NE(movie, nullptr);
        int32_t written = 0;
        for (int32_t n = 0; n < 10; ++n) {
            MOVIEFRAME picture{};
            picture.dib = dib24(64, 64, testImage(64, 64, n));
            // Goes on after a refusal, since each further refusal must raise its own alert.
            // Counting successes also allows for a compressed frame that is small enough to fit
            // after a larger one was refused.
            written += movieWriteFrame(movie, &picture, n) ? 1 : 0;
            dvxFreeMemory(picture.dib);
        }
        movieCloseMovie(movie);
        EXPECT_GE(written, 3);
        if (code == MOVIE_CODEC_DIB) {
            // An uncompressed frame takes 8 + 12288 = 12296 bytes whatever it shows, so the count
            // is exact here. JPEG sizes vary with the picture, hence only the lower bound above.
            EXPECT_EQ(written, 3);
        }
        EXPECT_EQ(alerts(), std::vector<long long>(10 - written, kFrameNotWritten));
        auto fields = probe(file);
        EXPECT_EQ(fields["width"], "64");
        EXPECT_FALSE(decoded(file).empty());
        // The limit comes to 2048 + 36888 + 248 = 39184 bytes and must hold for the closed file,
        // index included.
        EXPECT_LE(std::filesystem::file_size(file), 2048u + 3 * (8 + 64 * 64 * 3) + 8 + 10 * 24);
    }
}

TEST_F(Movies, FramesPastTheAnnouncedCountExtendTheMovieAndGapsShowANeighbour) {
    host().prefs.movieCompressor = MOVIE_CODEC_DIB;
    const std::string file = path("longer.avi");
    Movie* movie = movieOpenMovie(file.c_str(), 0, 8, 8, 1);
    ASSERT_NE(movie, nullptr);
    const uint8_t shades[] = {10, 60, 110, 160};
    const int32_t numbers[] = {0, 1, 2, 5};  // frames 3 and 4 are never written
    for (int i = 0; i < 4; ++i) {
        MOVIEFRAME picture{};
        picture.dib = dib24(8, 8, solid(8, 8, shades[i], shades[i], shades[i]));
        EXPECT_TRUE(movieWriteFrame(movie, &picture, numbers[i]));
        dvxFreeMemory(picture.dib);
    }
    movieCloseMovie(movie);
    const Bytes pixels = decoded(file);
    // The decoder fills the two gaps, so six frames come out although four were written.
    ASSERT_EQ(pixels.size(), 6u * 8 * 8 * 3) << "six frames";
    // A 0 marks a gap; it can't be mistaken for a shade, as the lowest one written is 10.
    const uint8_t expected[6] = {10, 60, 110, 0, 0, 160};
    for (int n = 0; n < 6; ++n) {
        // One byte is enough to identify a frame, because all its pixels are the same grey.
        const uint8_t shade = pixels[n * 8 * 8 * 3];
        if (expected[n] != 0) {
            EXPECT_EQ(shade, expected[n]) << n;
        } else {
            // An empty frame shows a neighbour: which one is the player's choice.
            EXPECT_TRUE(shade == 110 || shade == 160) << n;
        }
    }
}

TEST_F(Movies, TheQualitySteersTheJpegSize) {
    host().prefs.movieCompressor = MOVIE_CODEC_MJPG;
    std::vector<uintmax_t> sizes;
    for (const int32_t quality : {10, 95}) {
        host().prefs.movieQuality = quality;
        const std::string file = path("q" + std::to_string(quality) + ".avi");
        // The same seed gives both movies the same picture, so quality is all that differs between
        // them.
        ASSERT_TRUE(record(file, 64, 48, {testImage(64, 48, 5)}, {0}));
        sizes.push_back(std::filesystem::file_size(file));
    }
    EXPECT_LT(sizes[0] * 2, sizes[1]);
}

}  // namespace
