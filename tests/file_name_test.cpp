// File names from the disk made safe to create on each system.
#include "file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace {

struct WindowsNameCase {
    const char* what;
    std::string name;
    std::string written;
};

void PrintTo(const WindowsNameCase& testCase, std::ostream* os) { *os << testCase.what; }

class WindowsName : public testing::TestWithParam<WindowsNameCase> {};

TEST_P(WindowsName, HoldsNoForbiddenCharacterAndNamesNoDevice) {
    EXPECT_EQ(WindowsFileName(GetParam().name), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowsName,
    testing::Values(WindowsNameCase{"plain", "DATA.BIN", "DATA.BIN"},
                    WindowsNameCase{"forbidden characters", "A<B>C\"D|E?F*.G:H",
                                    "A_B_C_D_E_F_.G_H"},
                    WindowsNameCase{"control bytes",
                                    "\x01"
                                    "A\x1F.\x7F",
                                    "_A_._"},
                    WindowsNameCase{"separators", "../x.", ".._x."},
                    WindowsNameCase{"bytes above 0x7F kept", "\xB1\xB2.\xC3", "\xB1\xB2.\xC3"},
                    WindowsNameCase{"device", "CON.", "_CON."},
                    WindowsNameCase{"device with extension", "nul.txt", "_nul.txt"},
                    WindowsNameCase{"device in mixed case", "Com7.BIN", "_Com7.BIN"},
                    WindowsNameCase{"printer port", "LPT9.", "_LPT9."},
                    WindowsNameCase{"device name only after the dot", "A.CON", "A.CON"},
                    WindowsNameCase{"longer than a device", "CONS.", "CONS."},
                    WindowsNameCase{"port without number", "COM.", "COM."},
                    WindowsNameCase{"port zero", "LPT0.", "LPT0."}),
    test_support::ByWhat());

}  // namespace
