// The in-memory dialog template: its bytes exactly, the caption cut and the empty caption, as
// the window system receives them when a dialog runs.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "support/linux/test_window.h"
#include "ui/dialog_shell.h"

namespace {

// Handles no message and ends nothing. Even the OK click leaves the dialog open, and the dialog
// manager cancels it once the driver has returned.
intptr_t VQ_CALLBACK quiet_procedure(void*, unsigned, uintptr_t, intptr_t)
{
    return 0;
}

// Runs a dialog as the plug-in does and copies the template the platform was handed.
std::vector<unsigned char> template_of(const char16_t* caption, uint16_t width, uint16_t height)
{
    test_window host;
    init_test_window(&host);
    std::vector<unsigned char> bytes;
    host.driver = [&](const headless_dialog_api* api, void* dialog) {
        // Copied inside the driver, while the dialog is open and its handle is valid.
        const unsigned char* block = (const unsigned char*)api->dialog_template(dialog);
        if (block) bytes.assign(block, block + dialog_template_bytes);
        api->click(dialog, vq_idok);
    };
    run_dialog(window_handle(&host), caption, width, height, quiet_procedure, 0);
    EXPECT_EQ(bytes.size(), (size_t)dialog_template_bytes) << "no dialog ran";
    // If no dialog ran, the filler gives callers a block of full size that they can index, with
    // bytes that do not match a template.
    bytes.resize(dialog_template_bytes, 0xAA);
    return bytes;
}

// The units of a text as little-endian bytes, with the terminating 0 unit.
void append_text(std::vector<unsigned char>* bytes, const char16_t* text)
{
    for (; *text; text++) {
        bytes->push_back((unsigned char)(*text & 0xFF));
        bytes->push_back((unsigned char)(*text >> 8));
    }
    bytes->push_back(0);
    bytes->push_back(0);
}

// Builds the expected block independently of the plug-in: 14 fixed bytes, width at byte 14, height
// at 16, two zero units, then the title from byte 22, the point size and the typeface. Numbers are
// little-endian.
std::vector<unsigned char> expected_template(const char16_t* title, uint16_t width, uint16_t height)
{
    std::vector<unsigned char> bytes = {0xC0, 0x08, 0xC8, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.push_back((unsigned char)(width & 0xFF));
    bytes.push_back((unsigned char)(width >> 8));
    bytes.push_back((unsigned char)(height & 0xFF));
    bytes.push_back((unsigned char)(height >> 8));
    bytes.insert(bytes.end(), {0, 0, 0, 0});  // menu, class
    append_text(&bytes, title);
    bytes.insert(bytes.end(), {0x09, 0x00});
    append_text(&bytes, u"MS Shell Dlg");
    // The block has a fixed size; what the texts do not use must be zero, and the comparison
    // covers that too.
    bytes.resize(dialog_template_bytes, 0);
    return bytes;
}

// Here 220 is 0xDC and 130 is 0x82. The title takes bytes 22 to 39 with its 0 unit, the point size
// 40 and 41, and the twelve-letter typeface with its 0 unit 42 to 67, which makes 68.
TEST(DialogTemplate, SettingsDialogTemplateIsTheSixtyEightByteExample)
{
    std::vector<unsigned char> block = template_of(u"Quaverly", 220, 130);
    const unsigned char first_68[] = {
        0xC0, 0x08, 0xC8, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xDC, 0x00, 0x82, 0x00, 0, 0, 0, 0,
        'Q', 0, 'u', 0, 'a', 0, 'v', 0, 'e', 0, 'r', 0, 'l', 0, 'y', 0, 0, 0,
        0x09, 0x00,
        'M', 0, 'S', 0, ' ', 0, 'S', 0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, ' ', 0, 'D', 0, 'l', 0, 'g', 0, 0, 0,
    };
    static_assert(sizeof first_68 == 68, "the example is 68 bytes");
    EXPECT_EQ(0, memcmp(block.data(), first_68, 68));
    for (size_t i = 68; i < block.size(); i++) ASSERT_EQ(block[i], 0) << "byte " << i;
}

TEST(DialogTemplate, CaptionsAreCutAtFortyUnits)
{
    struct caption_case {
        const char16_t* caption;
        const char16_t* title;  // what the template holds
    };
    // The two long captions test both sides of the limit: 40 units stay whole, 45 lose the last
    // five.
    const caption_case cases[] = {
        {u"", u""},
        {u"OctaMED module", u"OctaMED module"},
        {u"0123456789012345678901234567890123456789", u"0123456789012345678901234567890123456789"},
        {u"0123456789012345678901234567890123456789ABCDE", u"0123456789012345678901234567890123456789"},
        {u"\u00C4\u00DF\u4E2D caption", u"\u00C4\u00DF\u4E2D caption"},  // units above 0xFF keep both bytes
    };
    for (const caption_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caption of " << std::char_traits<char16_t>::length(c.caption) << " units");
        EXPECT_EQ(template_of(c.caption, 250, 170), expected_template(c.title, 250, 170));
    }
}

// Checks offsets for a title cut to 40 units. Unit n of the title lies at 22 + 2n, so the last is
// at byte 100 and the 0 unit at 102. The width 0xFFFF shows that both of its bytes are kept.
TEST(DialogTemplate, TheLongestCaptionFillsOneHundredThirtyTwoBytes)
{
    std::vector<unsigned char> block = template_of(u"0123456789012345678901234567890123456789ABCDE", 0xFFFF, 1);
    EXPECT_EQ(block[14], 0xFF);
    EXPECT_EQ(block[15], 0xFF);
    EXPECT_EQ(block[16], 0x01);
    EXPECT_EQ(block[17], 0x00);
    EXPECT_EQ(block[22 + 2 * 39], '9');
    EXPECT_EQ(block[22 + 2 * 40], 0);  // the title's 0 unit right after 40 units
    EXPECT_EQ(block[104], 0x09);       // point size
    EXPECT_EQ(block[128], 'g');
    EXPECT_EQ(block[130], 0);          // typeface's 0 unit ends at byte 132
    for (size_t i = 132; i < block.size(); i++) ASSERT_EQ(block[i], 0) << "byte " << i;
    EXPECT_NE(block[126], 0);
}

// The title shrinks to the two bytes 22 and 23, which moves the point size to 24 and the typeface
// to 26.
TEST(DialogTemplate, AnEmptyCaptionIsASingleZeroUnit)
{
    std::vector<unsigned char> block = template_of(u"", 220, 130);
    EXPECT_EQ(block[22], 0);
    EXPECT_EQ(block[23], 0);
    EXPECT_EQ(block[24], 0x09);  // the point size follows at once
    EXPECT_EQ(block[26], 'M');
}

}  // namespace
