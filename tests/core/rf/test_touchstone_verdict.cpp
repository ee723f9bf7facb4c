#include <gtest/gtest.h>

#include "touchstone_reads.h"

using namespace korvex;
using korvex::test::refusalOfText;

namespace {

// A name that leaves the port count to the data, so that every layout below is judged by its text.
std::optional<std::string> verdict(std::string_view text) {
    return refusalOfText("data.snp", text);
}

}  // namespace

TEST(TouchstoneVerdict, AcceptsTouchstoneLayouts) {
    const char* accepted[] = {
        "! comment\n# GHz S MA R 50\n1 0.5 90 0.1 0 0.1 0 0.5 -90\n",
        // no option line, CRLF ends, a trailing comment, signs and exponents
        "1e9 +0.1 -2.5E-3 ! first\r\n2e9 0.25 -1E+1\r\n3e9 .5 7e+2\n",
        // the later layout's keyword lines, one of them holding words
        "[Version] 2.0\n# Hz S RI R 50\n[Number of Ports] 1\n[Two-Port Data Order] 12_21\n"
        "[Network Data]\n1000 0.1 0.2\n[End]\n",
        // a record spread over lines, indented
        "# MHz S DB\n  100 -1 2\n\t-3 4 -5 6\n  -7 8\n",
        // words where the reader reads no data: an information block, and after "[End]"
        "[Version] 2.0\n# GHz S RI R 50\n[Number of Ports] 1\n[Begin Information]\nBench 3, cal 2024 05 01\n"
        "[End Information]\n[Network Data]\n1 0.1 0.2\n[End]\nMeasured on bench 3\n",
    };
    for (const char* text : accepted) EXPECT_EQ(verdict(text), std::nullopt) << text;
}

TEST(TouchstoneVerdict, RefusesTextThatIsNotData) {
    struct Case {
        const char* text;
        const char* cause;
    };
    const Case refused[] = {
        {"Meeting notes\n3 5 2024 at 10\n", "line 1: \"Meeting\" is not a number"},
        {"# GHz S RI\n1 0.1 0.2\n2 0.1 abc\n", "line 3: \"abc\" is not a number"},
        {"1,0.1,0.2\n", "line 1: \"1,0.1,0.2\" is not a number"},
        {"", "it holds no complete S-parameter record"},
        {"! only a comment\n# GHz S RI R 50\n", "it holds no complete S-parameter record"},
        {"1 2\n", "it holds no complete S-parameter record"},
        {"1e9 0.1 0.2\n2e9 NaN -Infinity\n", "line 2: \"NaN\" is not a finite number"},
        {"# GHz S RI R75\n1 0.1 0.2\n", "line 1: the option line's word \"R75\" cannot be read"},
        {"1 2 3e\n", "line 1: \"3e\" is not a number"},
        {"1 . 3\n", "line 1: \".\" is not a number"},
        {"1 2 0x1p3\n", "line 1: \"0x1p3\" is not a number"},
        {"1 2 -nanx\n", "line 1: \"-nanx\" is not a number"},
    };
    for (const auto& c : refused) EXPECT_EQ(verdict(c.text), std::string(c.cause)) << c.text;
}

TEST(TouchstoneVerdict, QuotesLongWordsShortened) {
    const std::string word(100, 'x');
    const auto cause = verdict(word + " 1 2 3");
    ASSERT_TRUE(cause);
    EXPECT_EQ(*cause, "line 1: \"" + std::string(24, 'x') + "...\" is not a number");
}
