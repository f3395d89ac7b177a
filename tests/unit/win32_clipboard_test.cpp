#include "platform/win32/clipboard_text.hpp"
#include "platform/win32/dib.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/picture/image_decode.hpp"

namespace glimtra {
namespace {

constexpr std::uint32_t RGB = 0, BITFIELDS = 3;
constexpr std::uint32_t PROFILE_EMBEDDED = 0x4d424544;

void put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint32_t> values, int size) {
    for (const std::uint32_t value : values) {
        bytes.resize(bytes.size() + static_cast<std::size_t>(size));
        put(bytes, bytes.size() - static_cast<std::size_t>(size), value, size);
    }
}

// A BITMAPINFOHEADER, or a later header of `size` bytes, of a 2 x `height` picture.
std::vector<std::uint8_t> info_header(std::uint32_t size, std::int32_t height, std::uint16_t bits,
                                      std::uint32_t compression, std::uint32_t colours_used = 0) {
    std::vector<std::uint8_t> bytes(size, 0);
    put(bytes, 0, size, 4);
    put(bytes, 4, 2, 4);
    put(bytes, 8, static_cast<std::uint32_t>(height), 4);
    put(bytes, 12, 1, 2);
    put(bytes, 14, bits, 2);
    put(bytes, 16, compression, 4);
    put(bytes, 32, colours_used, 4);
    return bytes;
}

// A BITMAPV5HEADER of a 2 x 2 32-bit picture with an alpha mask and an embedded profile.
std::vector<std::uint8_t> v5_header(std::uint32_t profile_at, std::uint32_t profile_size) {
    auto bytes = info_header(124, -2, 32, BITFIELDS);
    put(bytes, 40, 0x00ff0000, 4);
    put(bytes, 44, 0x0000ff00, 4);
    put(bytes, 48, 0x000000ff, 4);
    put(bytes, 52, 0xff000000, 4);
    put(bytes, 56, PROFILE_EMBEDDED, 4);
    put(bytes, 112, profile_at, 4);
    put(bytes, 116, profile_size, 4);
    return bytes;
}

// The 2 x 2 picture of most cases: red, green / blue, dark grey.
const std::vector<std::uint8_t> OPAQUE = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255};

struct ReadableDib {
    const char* name;
    std::vector<std::uint8_t> dib;
    std::uint32_t pixel_offset;  // in the BMP file: palette hints and profiles are left out
    std::vector<std::uint8_t> rgba;
};

std::vector<ReadableDib> readable_dibs() {
    std::vector<ReadableDib> cases;
    {
        auto dib = info_header(40, 2, 24, RGB);
        append(dib, {0xff, 0, 0, 30, 20, 10, 0, 0}, 1);  // bottom row first, padded to 4 bytes
        append(dib, {0, 0, 0xff, 0, 0xff, 0, 0, 0}, 1);
        cases.push_back({"24-bit, rows bottom to top", dib, 54, OPAQUE});
    }
    {
        // The fourth byte of CF_DIB's 32-bit pixels is unused and mostly zero: opaque then.
        auto dib = info_header(40, -2, 32, RGB);
        append(dib, {0x00ff0000, 0x0000ff00, 0x000000ff, 0x000a141e}, 4);
        cases.push_back({"32-bit, rows top to bottom", dib, 54, OPAQUE});
    }
    {
        auto dib = info_header(40, -2, 16, BITFIELDS);
        append(dib, {0xf800, 0x07e0, 0x001f}, 4);  // the masks follow the header
        append(dib, {0xf800, 0x07e0, 0x001f, 0xffff}, 2);
        cases.push_back({"16-bit 5-6-5, masks after the header", dib, 66,
                         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
    }
    {
        auto dib = info_header(40, -2, 8, RGB, 4);
        append(dib, {0x00ff0000, 0x0000ff00, 0x000000ff, 0x000a141e}, 4);
        append(dib, {0, 1, 0, 0, 2, 3, 0, 0}, 1);
        cases.push_back({"8-bit, colours counted", dib, 54 + 16, OPAQUE});
    }
    {
        auto dib = info_header(40, -2, 4, RGB);  // not counted: a full table of 16
        for (std::uint32_t i = 0; i < 16; ++i) {
            append(dib, {i == 3 ? 0x00ff0000u : i == 7 ? 0x0000ff00u : i == 9 ? 0x000000ffu : i == 12 ? 0x000a141eu : 0u}, 4);
        }
        append(dib, {0x37, 0, 0, 0, 0x9c, 0, 0, 0}, 1);  // two pixels a byte, the left one high
        cases.push_back({"4-bit, full colour table", dib, 54 + 64, OPAQUE});
    }
    {
        // Above 8 bits a counted table is a palette hint that still sits before the pixels.
        auto dib = info_header(40, -2, 32, RGB, 3);
        append(dib, {0x11111111, 0x22222222, 0x33333333}, 4);
        append(dib, {0x00ff0000, 0x0000ff00, 0x000000ff, 0x000a141e}, 4);
        cases.push_back({"32-bit with a palette hint", dib, 54, OPAQUE});
    }
    {
        std::vector<std::uint8_t> dib(12, 0);
        put(dib, 0, 12, 4);
        put(dib, 4, 2, 2);
        put(dib, 6, 2, 2);
        put(dib, 8, 1, 2);
        put(dib, 10, 1, 2);
        append(dib, {0, 0, 0xff, 0xff, 0, 0}, 1);  // three bytes a colour: red, blue
        append(dib, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, 1);  // bottom row: blue, red; top row: red, blue
        cases.push_back({"core header, 1-bit, three-byte colours", dib, 14 + 40 + 8,
                         {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255}});
    }
    {
        auto dib = info_header(108, -2, 16, BITFIELDS);  // the masks are in the header
        put(dib, 40, 0x7c00, 4);
        put(dib, 44, 0x03e0, 4);
        put(dib, 48, 0x001f, 4);
        append(dib, {0x7c00, 0x03e0, 0x001f, 0x7fff}, 2);
        cases.push_back({"V4 header, 16-bit 5-5-5", dib, 14 + 108,
                         {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
    }
    const std::vector<std::uint8_t> with_alpha = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 64, 10, 20, 30, 0};
    {
        auto dib = v5_header(124 + 16, 8);
        append(dib, {0xffff0000, 0x8000ff00, 0x400000ff, 0x000a141e}, 4);
        append(dib, {0x50505050, 0x60606060}, 4);
        cases.push_back({"V5 header, profile after the pixels", dib, 14 + 124, with_alpha});
    }
    {
        auto dib = v5_header(124, 8);
        append(dib, {0x50505050, 0x60606060}, 4);
        append(dib, {0xffff0000, 0x8000ff00, 0x400000ff, 0x000a141e}, 4);
        cases.push_back({"V5 header, profile before the pixels", dib, 14 + 124, with_alpha});
    }
    return cases;
}

TEST(BmpFromDib, GivesAFileTheDecoderReads) {
    for (const ReadableDib& c : readable_dibs()) {
        SCOPED_TRACE(c.name);
        const auto file = bmp_from_dib(c.dib);
        ASSERT_TRUE(file);
        ASSERT_GE(file->size(), 14u);
        const auto le32 = [&](std::size_t at) {
            return std::uint32_t{(*file)[at]} | std::uint32_t{(*file)[at + 1]} << 8 |
                   std::uint32_t{(*file)[at + 2]} << 16 | std::uint32_t{(*file)[at + 3]} << 24;
        };
        EXPECT_EQ(le32(2), file->size());
        EXPECT_EQ(le32(10), c.pixel_offset);

        const auto decoded = decode_clipboard_image(*file, ClipboardImageFormat::Bmp);
        if (const auto* error = std::get_if<PlatformError>(&decoded)) {
            ADD_FAILURE() << error->detail;
            continue;
        }
        const auto& image = std::get<ClipboardImage>(decoded);
        EXPECT_EQ(image.width, 2u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.rgba, c.rgba);
    }
}

TEST(BmpFromDib, RefusesWhatIsNoDib) {
    std::vector<std::uint8_t> os2_header = info_header(64, 2, 24, RGB);
    os2_header.resize(64 + 16);
    std::vector<std::uint8_t> cut_header = info_header(40, 2, 24, RGB);
    cut_header.resize(30);
    std::vector<std::uint8_t> short_table = info_header(40, 2, 8, RGB);  // 256 colours, 1 KiB
    short_table.resize(40 + 512);
    std::vector<std::uint8_t> short_masks = info_header(40, 2, 32, BITFIELDS);
    short_masks.resize(40 + 8);
    std::vector<std::uint8_t> short_profile = v5_header(124, 64);
    short_profile.resize(124 + 32);
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"nothing", {}},
        {"three bytes", {40, 0, 0}},
        {"unknown header size", os2_header},
        {"cut header", cut_header},
        {"colour table cut", short_table},
        {"masks cut", short_masks},
        {"profile before the pixels cut", short_profile},
    };
    for (const auto& [name, dib] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(bmp_from_dib(dib));
    }
}

// Text from the clipboard is cleaned as any text from outside: its NULs go, the closing one and
// any a hostile owner put inside (a space between the words around them); CR LF becomes LF and a
// lone surrogate U+FFFD.
TEST(ClipboardText, ReadsAsAnyTextFromOutside) {
    struct Case {
        const char* name;
        std::wstring units;
        std::string text;
    };
    const Case cases[] = {
        {"the closing NUL", std::wstring(L"hello\0", 6), "hello"},
        {"a NUL inside", std::wstring(L"one\0two\0", 8), "one two"},
        {"NULs at the start, a run inside", std::wstring(L"\0\0a\0\0b\0", 7), "a b"},
        {"CR LF", std::wstring(L"a\r\nb\0", 5), "a\nb"},
        {"a lone surrogate", std::wstring{L'a', static_cast<wchar_t>(0xd800), L'b', L'\0'}, "a\xEF\xBF\xBD" "b"},
        {"a surrogate pair", std::wstring{static_cast<wchar_t>(0xd83d), static_cast<wchar_t>(0xde00)}, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_from_clipboard(c.units), c.text) << c.name;
    EXPECT_EQ(text_for_clipboard(std::string("a\nb\0c", 5)), L"a\r\nbc");
}

}  // namespace
}  // namespace glimtra
