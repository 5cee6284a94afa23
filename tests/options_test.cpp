// TEVIGRAB's command line read into what a run is to do: what the end-to-end tests cannot
// see from outside.
#include "tevigrab/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tevigrab::Options;
using tevigrab::ParsedOptions;
using tevigrab::ParseOptions;

namespace {

// Checks the parser's result field by field, without starting the program. Command lines meant to
// succeed go through Parsed, which records a failure when an error comes back and then falls back
// to default Options, so the test goes on without reading an empty optional. Command lines meant
// to fail call ParseOptions directly, because they look at the error text and at imageMissing.
Options Parsed(const std::vector<std::string>& arguments) {
    const ParsedOptions parsed = ParseOptions(arguments);
    EXPECT_EQ(parsed.error, "");
    return parsed.options.value_or(Options{});
}

TEST(ParseOptions, EachTakesEveryOperandAsAnImage) {
    // "--" ends the options, so "-c.d88" counts as an operand despite its dash. "BAS" would be the
    // extension without -x; here it is a fourth image.
    const Options options = Parsed({"-x", "a.d88", "b.d88", "--", "-c.d88", "BAS"});
    EXPECT_TRUE(options.each);
    EXPECT_EQ(options.images, (std::vector<std::string>{"a.d88", "b.d88", "-c.d88", "BAS"}));
    EXPECT_FALSE(options.extension);
}

TEST(ParseOptions, WithoutEachTheSecondOperandIsTheExtensionAndLaterOnesAreIgnored) {
    const Options options = Parsed({"a.d88", "BAS", "c.d88"});
    EXPECT_EQ(options.images, std::vector<std::string>{"a.d88"});
    EXPECT_EQ(options.extension, "BAS");
}

TEST(ParseOptions, PatternsKeepTheirOrderAndTheOtherOptionsTheirValues) {
    // Mixes the ways to write an option: -kO bundles two flags, -d3 has its value attached, and -m
    // and --match= add to one list in the order given.
    const Options options =
        Parsed({"-m", "*.BAS", "--match=A?", "-kO", "-e", "txt", "-C", "out", "-d3", "a.d88"});
    EXPECT_EQ(options.patterns, (std::vector<std::string>{"*.BAS", "A?"}));
    EXPECT_TRUE(options.keepOld);
    EXPECT_TRUE(options.toStandardOutput);
    EXPECT_EQ(options.extension, "txt");
    EXPECT_EQ(options.directory, "out");
    EXPECT_EQ(options.disk, 3);
    EXPECT_FALSE(options.besideImage);
}

// Options alone are told apart from no arguments at all, and from other errors.
TEST(ParseOptions, OptionsWithoutAnImageSaySo) {
    const ParsedOptions alone = ParseOptions({"-x", "-j"});
    EXPECT_FALSE(alone.options);
    EXPECT_EQ(alone.error, "no image given");
    EXPECT_TRUE(alone.imageMissing);
    EXPECT_FALSE(ParseOptions({}).imageMissing);
    EXPECT_FALSE(ParseOptions({"-z", "a.d88"}).imageMissing);
}

TEST(ParseOptions, TestQuietAndJobsAreReadWithTheirBounds) {
    const Options options = Parsed({"-tqx", "--jobs", "256", "a.d88"});
    EXPECT_TRUE(options.test);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.jobs, 256u);
    EXPECT_EQ(Parsed({"--test", "--quiet", "--jobs=1", "a.d88"}).jobs, 1u);
    // An empty optional keeps "not given" apart from every number that can be given.
    EXPECT_EQ(Parsed({"a.d88"}).jobs, std::nullopt);
    EXPECT_FALSE(Parsed({"a.d88"}).test);
    EXPECT_FALSE(Parsed({"a.d88"}).quiet);
    // Leading zeros are still the number; 10 digits would not fit 32 bits.
    EXPECT_EQ(Parsed({"--jobs=0008", "a.d88"}).jobs, 8u);
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1 and pass as a valid number of jobs.
    EXPECT_EQ(ParseOptions({"--jobs=4294967297", "a.d88"}).error,
              "the number of jobs must be 1 to 256: 4294967297");
}

TEST(ParseOptions, AnExtensionIsCountedInCharactersNotBytes) {
    // Three half-width katakana are nine bytes of UTF-8.
    EXPECT_EQ(Parsed({"-j", "a.d88", "ﾃｷｽ"}).extension, "ﾃｷｽ");
    // Four characters, one more than the limit, while the nine bytes of the three above are
    // accepted; a limit on bytes would refuse both.
    EXPECT_EQ(ParseOptions({"-j", "a.d88", "ﾃｷｽﾄ"}).error,
              "ﾃｷｽﾄ: an extension has at most three characters; several images are extracted "
              "with -x");
}

}  // namespace
