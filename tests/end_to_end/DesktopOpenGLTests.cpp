// Desktop OpenGL serves the program's OpenGL ES 1.1 where EGL gives no ES 1
// context. Every screen it shows is the one OpenGL ES 1 shows: each run is
// recorded losslessly, once on OpenGL ES 1 and once forced onto desktop
// OpenGL, and the recordings must be the same bytes.

#include "OpenGLES/EAGL.h"
#include "OpenGLES/ServingGL.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::string program = PELORIN_PROGRAM;
const std::string photos = PELORIN_DOCS_PHOTOS;

bool driverMakesOpenGLES1Contexts()
{
    Ref<EAGLContext> context = make<EAGLContext>(&EAGLContext::initWithAPI, kEAGLRenderingAPIOpenGLES1);
    return context && eagl::servingGLOf(*context) == eagl::ServingGL::openGLES1;
}

struct Drawing {
    const char* name;
    std::string script;   // each line's time; the run is recorded from its start
};

void PrintTo(const Drawing& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* tapPhotoButton = "0.5 down p 160 440\n0.55 up p 160 440\n";

struct Recorded {
    std::string recording;
    std::vector<std::string> logMessages;
};

class BothOpenGLs : public testing::TestWithParam<Drawing> {
protected:
    Recorded recordedOn(const std::vector<std::string>& environment, const std::string& name)
    {
        writeFile(folder.file("script"), GetParam().script);
        const std::string recording = folder.file(name + ".png");
        const ProgramRun run = ProgramRun::of(
            program, {"--headless", "--photos", photos, "--record", recording, "--script", folder.file("script")},
            environment);
        EXPECT_EQ(run.status, 0) << run.errors;
        // The log, and not a word about which OpenGL drew.
        EXPECT_EQ(static_cast<std::size_t>(std::count(run.errors.begin(), run.errors.end(), '\n')),
                  run.logMessages.size())
            << run.errors;
        return {readFile(recording), run.logMessages};
    }

    TemporaryFolder folder;
};

TEST_P(BothOpenGLs, ShowTheSameScreens)
{
    if (!driverMakesOpenGLES1Contexts())
        GTEST_SKIP() << "this driver makes no OpenGL ES 1 context: both runs would be desktop OpenGL";
    const Recorded onOpenGLES1 = recordedOn({}, "es1");
    const Recorded onDesktopOpenGL = recordedOn({std::string(eagl::servingGLVariable) + "=desktop"}, "desktop");
    ASSERT_FALSE(onOpenGLES1.recording.empty());
    EXPECT_TRUE(onOpenGLES1.recording == onDesktopOpenGL.recording) << "the recordings differ";
    EXPECT_EQ(onOpenGLES1.logMessages, onDesktopOpenGL.logMessages);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, BothOpenGLs,
    testing::Values(
        Drawing{"TheWhiteCubeTurning", "2.0 quit\n"},
        Drawing{"AFlickedCube", "0.4 down f 90 300\n0.5 move f 150 280\n0.6 up f 210 260\n2.0 quit\n"},
        Drawing{"APinchedCube",
                "0.4 down a 40 240 b 280 240\n0.6 move a 110 240 b 210 240\n0.8 move a 150 240 b 170 240\n"
                "1.0 up a 150 240 b 170 240\n1.2 wheel 160 240 -6\n1.6 quit\n"},
        Drawing{"ThePickerOverTheCube",
                std::string(tapPhotoButton) + "1.2 down s 160 300\n1.3 move s 160 200\n1.35 up s 160 200\n"
                                              "1.6 cancel\n2.2 quit\n"},
        Drawing{"APhotoOnTheCubeFlickedAndZoomed",
                std::string(tapPhotoButton) + "1.2 pick sunset.png\n"
                                              "1.8 down f 230 300\n1.9 move f 170 280\n2.0 up f 110 260\n"
                                              "2.4 wheel 160 240 8\n2.8 wheel 160 240 -12\n3.4 quit\n"}),
    [](const testing::TestParamInfo<Drawing>& info) { return info.param.name; });

}
