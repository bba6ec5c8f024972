// The fade colour as typed: whole numbers 0 to 255 with blanks around them
// are taken; anything else is refused with a message naming the component.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "image/FadeText.h"
#include "util/CommandError.h"

namespace texmill {
namespace {

// Each text is tried in one component beside two plain numbers, so a refusal can only come from
// the text under test.
TEST(FadeText, TakesWholeNumbersFrom0To255AndRefusesTheRest) {
    struct Case {
        const char* text;
        // An empty value marks text that must be refused.
        std::optional<int> value;
    };
    const Case cases[] = {{"0", 0},    {"255", 255}, {" 17 ", 17}, {"007", 7},         {"", {}},
                          {"  ", {}},  {"abc", {}},  {"300", {}},  {"-1", {}},         {"+5", {}},
                          {"1.5", {}}, {"12a", {}},  {"0x10", {}}, {"99999999999", {}}};
    for (const Case& c : cases) {
        if (c.value) {
            EXPECT_EQ(ParseFadeColour(c.text, "1", "2").red, *c.value) << '"' << c.text << '"';
            continue;
        }
        // Refused text goes in as green, so the message has to name that component and not merely
        // report a bad colour.
        try {
            ParseFadeColour("1", c.text, "2");
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // texts still run.
            ADD_FAILURE() << '"' << c.text << "\" was taken";
        } catch (const CommandError& error) {
            EXPECT_NE(std::string(error.what()).find("green"), std::string::npos) << error.what();
        }
    }
}

TEST(FadeText, TheCommandLineTakesThreeNumbersSeparatedByCommas) {
    EXPECT_EQ(ParseFadeTriple("10,20,30"), (FadeColour{10, 20, 30}));
    EXPECT_EQ(ParseFadeTriple(" 1, 2 ,3"), (FadeColour{1, 2, 3}));
    // In turn: too few numbers, too many, none at all, the wrong separator, and an empty middle
    // component.
    for (const char* bad : {"10,20", "10,20,30,40", "", "10;20;30", "10,,30"}) {
        EXPECT_THROW(ParseFadeTriple(bad), CommandError) << bad;
    }
}

}  // namespace
}  // namespace texmill
