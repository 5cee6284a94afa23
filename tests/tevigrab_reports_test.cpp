// TEVIGRAB end to end, the words of the report: one line for each problem whatever a path
// holds, the system's reason for an image it could not read, and what a run says of the
// files and images it was given.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "case_name.h"
#include "tevigrab_fixture.h"

namespace {

using namespace tevigrab_test;

// The tests of this file that need no parameters.
using TevigrabReports = TevigrabTest;

// An image of one formatted disk that holds no TEVI-DOS volume.
const Bytes kForeign = d88_writer::ImageBytes({d88_writer::FormattedDisk(154)});

// A run over images beside the work folder whose paths hold control characters.
struct ControlCase {
    const char* what;
    std::vector<std::string> images;  // written beside the work folder, below its parent
    std::vector<std::string> arguments;
    std::string out;  // after the banner
    std::string err;
    int exitStatus;
    bool needsNewlines = true;  // Windows holds no line end in a file name
};

void PrintTo(const ControlCase& testCase, std::ostream* os) { *os << testCase.what; }

class ControlInPath : public TevigrabTest, public testing::WithParamInterface<ControlCase> {};

// Each problem is one line, which a path holding a line end or a control character can never
// break or forge: those show as '_', byte for byte.
TEST_P(ControlInPath, NeverMakesALineOfItsOwn) {
    if (GetParam().needsNewlines && test_support::TargetIsWindows()) {
        GTEST_SKIP() << "Windows holds no line end in a file name";
    }
    for (const std::string& image : GetParam().images) {
        fs::create_directories((top / image).parent_path());
        test_support::WriteBytes(top / image, kForeign);
    }
    const auto result = Run(GetParam().arguments);
    EXPECT_EQ(result.out, kBanner + GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ControlInPath,
    testing::Values(
        ControlCase{"quiet",
                    {"a\nerror: fake.d88"},
                    {"-q", "../a\nerror: fake.d88"},
                    "error: ../a_error: fake.d88: not TEVI-DOS format\n",
                    "",
                    2},
        ControlCase{"check of a folder",
                    {"c/x\nerror: y.d88"},
                    {"-t", "-x", "../c"},
                    "error: ../c/x_error: y.d88: not TEVI-DOS format\n"
                    "1 image, 0 volumes, 0 files checked, 0 with warnings, 1 error\n",
                    "",
                    2},
        ControlCase{
            "listing of a missing image",
            {},
            {"../no\r\nerror: such.d88"},
            "error: Can't open ../no__error: such.d88: " + Reason(ENOENT, "File not found.") + "\n",
            "",
            2},
        ControlCase{"extraction of an image whose path holds a C1 control",
                    {"\xC2\x9B"
                     "7m.d88"},
                    {"-x",
                     "../\xC2\x9B"
                     "7m.d88"},
                    "\nerror: ../__7m.d88: not TEVI-DOS format\n\n"
                    "1 image, 0 volumes, 0 files written, 0 unchanged, 0 kept, 0 with warnings, "
                    "1 error\n",
                    "",
                    2,
                    false}),
    test_support::ByWhat());

}  // namespace
