// A raise inside a picture, movie or font call never loses an open file: each allocation is made to fail in turn
// and the process's open descriptors are counted.
#include <dirent.h>

#include "dalvex/font.h"
#include "dalvex/movie.h"
#include "dalvex/picture.h"
#include "media_support.h"

using namespace media_test;

namespace {

int32_t openDescriptors() {
    int32_t count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++count;
        closedir(fds);
    }
    return count;
}

class RaiseSafety : public MediaTest {
  protected:
    // Runs the call with its n-th allocation failing, for n = 1, 2, ... until a run no longer raises; every run
    // must leave the open descriptors as they were. Returns how many runs raised.
    template <typename Call>
    int32_t failEachAllocation(Call call) {
        int32_t raised = 0;
        for (int32_t n = 1; n < 50; ++n) {
            const int32_t before = openDescriptors();
            failAllocation(n);
            const dvxtest::Outcome outcome = run(call);
            stopFailing();
            EXPECT_EQ(openDescriptors(), before) << "allocation " << n;
            if (!outcome.raised) break;
            ++raised;
        }
        return raised;
    }
};

TEST_F(RaiseSafety, NoCallLosesItsFileToARaise) {
    const std::string bmp = path("in.bmp"), out = path("out"), avi = path("out.avi");
    ASSERT_TRUE(shell("convert -size 9x7 gradient:red-blue -type truecolor BMP3:'" + bmp + "'"));
    const Bytes row = testImage(9, 1);
    for (const int32_t format : {PICINFO_BMP, PICINFO_PICT, PICINFO_TGA}) {
        SCOPED_TRACE(format);
        EXPECT_GT(failEachAllocation([&] {
                      PicSpool* spool = SpoolBeginPICINFO(out.c_str(), format, 9, 1);
                      SpoolRowPICINFO(spool, row.data());
                      SpoolClosePICINFO(spool);
                  }),
                  0);
    }
    EXPECT_GT(failEachAllocation([&] { FreePICINFO(OpenPICINFO(bmp.c_str(), PICINFO_BMP)); }), 0);
    EXPECT_GT(
        failEachAllocation([] {
            Free_TTFONT(Read_TTFONT("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 3, 1, 0x409));
        }),
        0);
    host().prefs.movieRate = 10;
    for (const int32_t codec : {MOVIE_CODEC_DIB, MOVIE_CODEC_MJPG}) {
        host().prefs.movieCompressor = codec;
        EXPECT_GT(failEachAllocation([&] { movieCloseMovie(movieOpenMovie(avi.c_str(), 0, 9, 7, 2)); }), 0);
    }
}

}  // namespace
