// The line-break conversions at Tapsel's edges: a CR LF pair is one break either way.
#include "platform/linebreaks.h"
#include "support/rows.h"

// One row: the input text and its expected forms with carriage returns and with line feeds.
struct BreakCase {
    const char *name;
    const char *text, *carriageReturns, *lineFeeds;
};

void PrintTo(const BreakCase &c, std::ostream *os) { *os << c.name; }

class LineBreaks : public testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, ConvertBothWays)
{
    const BreakCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(platform::toCarriageReturns(text), QString::fromUtf8(c.carriageReturns));
    EXPECT_EQ(platform::toLineFeeds(text), QString::fromUtf8(c.lineFeeds));
}

// A CR followed by an LF counts as one break, and any other CR or LF counts as one each. So
// "a\r\n\nb\r\rc" has two breaks between a and b and two between b and c, while an LF before a CR
// stays two.
INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaks,
    testing::Values(BreakCase{"none", "one line", "one line", "one line"},
                    BreakCase{"empty", "", "", ""},
                    BreakCase{"line feeds", "a\nb\n", "a\rb\r", "a\nb\n"},
                    BreakCase{"carriage returns", "a\rb\r", "a\rb\r", "a\nb\n"},
                    BreakCase{"pairs are one break", "a\r\nb\r\n", "a\rb\r", "a\nb\n"},
                    BreakCase{"mixed, with an empty line", "a\r\n\nb\r\rc", "a\r\rb\r\rc",
                              "a\n\nb\n\nc"},
                    BreakCase{"LF CR is two breaks", "a\n\rb", "a\r\rb", "a\n\nb"}),
    RowName());
