/*
 * Turns a DIB, a bitmap without its file header, into a complete BMP file in memory. bmp_from_dib
 * first works out from the header where the pixels begin and end, allowing for masks, a colour
 * table and a colour profile. It then writes a file header, an adjusted info header, the palette
 * if there is one, and the pixel bytes as they were. Sizes come from the data itself, so they are
 * computed in 64 bits and checked against the buffer before copying.
 */
#include "platform/win32/dib.hpp"

#include <algorithm>
#include <limits>

namespace glimtra {
namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t CORE_HEADER_SIZE = 12;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::uint32_t V5_HEADER_SIZE = 124;
// Field values as wingdi.h has them.
constexpr std::uint32_t COMPRESSION_BITFIELDS = 3;
constexpr std::uint32_t COLOUR_SPACE_SRGB = 0x73524742;  // 'sRGB'
constexpr std::uint32_t PROFILE_LINKED = 0x4c494e4b;     // 'LINK'
constexpr std::uint32_t PROFILE_EMBEDDED = 0x4d424544;   // 'MBED'

// Little-endian, whatever the machine: 28 00 00 00 reads as 40. There is no bounds check, so the
// caller must know that `at + size` lies within `bytes`.
std::uint32_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[at + i];
    return value;
}

void write_le32(std::uint8_t* out, std::uint64_t value) {
    // A value beyond 32 bits is stored as 0xffffffff instead of wrapping to a small, plausible
    // one.
    const auto clamped = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(clamped >> (8 * i));
}

std::uint64_t magnitude(std::uint32_t field) {
    const auto value = static_cast<std::int32_t>(field);
    // Widened before negating, because the lowest 32-bit value has no positive counterpart:
    // 0x80000000 gives 2147483648, and 0xfffffff6, which is -10, gives 10.
    return value < 0 ? std::uint64_t{0} - static_cast<std::int64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> bmp_from_dib(std::span<const std::uint8_t> dib) {
    if (dib.size() < 4) return std::nullopt;
    const std::uint32_t header_size = read_le(dib, 0, 4);
    if (header_size != CORE_HEADER_SIZE && header_size != INFO_HEADER_SIZE && header_size != 52 &&
        header_size != 56 && header_size != 108 && header_size != V5_HEADER_SIZE) {
        return std::nullopt;
    }
    // The fixed offsets read below all lie inside the header size accepted here.
    if (dib.size() < header_size) return std::nullopt;

    std::uint64_t width = 0, height = 0, bits = 0, colours = 0, entry_size = 4;
    std::uint32_t compression = 0;
    if (header_size == CORE_HEADER_SIZE) {
        width = read_le(dib, 4, 2);
        height = read_le(dib, 6, 2);
        bits = read_le(dib, 10, 2);
        // 8 bits mean 256 colours. The test also keeps the shift in range, since `bits` is
        // whatever the data says.
        colours = bits <= 8 ? std::uint64_t{1} << bits : 0;
        entry_size = 3;
    } else {
        width = magnitude(read_le(dib, 4, 4));
        height = magnitude(read_le(dib, 8, 4));  // negative: rows top to bottom, as in a BMP file
        bits = read_le(dib, 14, 2);
        compression = read_le(dib, 16, 4);
        const std::uint32_t used = read_le(dib, 32, 4);
        // A stated count wins, even above 8 bits, where the table is only a hint but still takes
        // room before the pixels.
        colours = used != 0 ? used : bits <= 8 ? std::uint64_t{1} << bits : 0;
    }
    // Later headers hold the masks themselves.
    const std::uint64_t masks = header_size == INFO_HEADER_SIZE && compression == COMPRESSION_BITFIELDS ? 12 : 0;
    const std::uint64_t table = colours * entry_size;
    // With a 40-byte header, 8 bits and no stated count, the pixels start at 40 + 0 + 256 * 4 =
    // 1064.
    std::uint64_t pixels = header_size + masks + table;
    std::uint64_t end = dib.size();
    const bool v5 = header_size == V5_HEADER_SIZE;
    const std::uint32_t colour_space = v5 ? read_le(dib, 56, 4) : 0;
    if (colour_space == PROFILE_EMBEDDED || colour_space == PROFILE_LINKED) {
        // The profile usually follows the pixels; one placed where they would be comes first.
        const std::uint64_t profile_at = read_le(dib, 112, 4), profile_size = read_le(dib, 116, 4);
        // Never more than the data holds, which also keeps the product in range.
        const std::uint64_t stride = std::min<std::uint64_t>((width * bits + 31) / 32 * 4, dib.size());
        // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 =
        // 12 bytes.
        const std::uint64_t pixel_bytes = std::min<std::uint64_t>(stride * height, dib.size());
        // Two ranges overlap when each starts before the other ends. On overlap the pixels are
        // taken to start after the profile; a profile further on instead marks their end, so that
        // it is not copied as picture data.
        if (profile_size > 0 && profile_at < pixels + pixel_bytes && pixels < profile_at + profile_size) {
            pixels = profile_at + profile_size;
        } else if (profile_size > 0 && profile_at >= pixels) {
            end = std::min(end, profile_at);
        }
    }
    // `pixels` only ever grows past the header, masks and table, so this one check also covers the
    // copies of those below.
    if (pixels > end) return std::nullopt;

    const bool palette = bits <= 8;
    const bool core = header_size == CORE_HEADER_SIZE;
    // A core header becomes an info header, its three-byte colours four-byte ones.
    const std::uint64_t kept = (core ? INFO_HEADER_SIZE : header_size + masks) + (palette ? colours * 4 : 0);
    const std::uint64_t pixel_data = end - pixels;
    // Only the headers are laid down now, zeroed; colours and pixels are appended later in file
    // order. The reservation covers the whole file, so those appends do not move it.
    std::vector<std::uint8_t> file(FILE_HEADER_SIZE + (core ? INFO_HEADER_SIZE : header_size + masks), 0);
    file.reserve(FILE_HEADER_SIZE + kept + pixel_data);
    file[0] = 'B';
    file[1] = 'M';
    write_le32(file.data() + 2, FILE_HEADER_SIZE + kept + pixel_data);
    // Offset 10 tells a reader where the pixels start. It must agree with what is really written
    // before them, hence the shared `kept`.
    write_le32(file.data() + 10, FILE_HEADER_SIZE + kept);
    std::uint8_t* const info = file.data() + FILE_HEADER_SIZE;
    if (core) {
        write_le32(info, INFO_HEADER_SIZE);
        write_le32(info + 4, width);
        write_le32(info + 8, height);
        std::copy_n(dib.begin() + 8, 4, info + 12);  // planes and bits
        write_le32(info + 32, palette ? colours : 0);
        for (std::uint64_t i = 0; palette && i < colours; ++i) {
            const auto entry = dib.begin() + static_cast<std::ptrdiff_t>(header_size + i * 3);
            file.insert(file.end(), {entry[0], entry[1], entry[2], 0});
        }
    } else {
        std::copy_n(dib.begin(), header_size + masks, info);
        // The table is not copied for such a picture, so a count left here would announce colours
        // that are not there.
        if (!palette) write_le32(info + 32, 0);  // no palette hint
        if (v5) {
            // Nor a profile, which nothing here reads.
            write_le32(info + 56, COLOUR_SPACE_SRGB);
            write_le32(info + 112, 0);
            write_le32(info + 116, 0);
        }
        if (palette) {
            const auto at = dib.begin() + static_cast<std::ptrdiff_t>(header_size + masks);
            file.insert(file.end(), at, at + static_cast<std::ptrdiff_t>(table));
        }
    }
    // Row order and padding stay as they were, matching the height's sign in the header.
    file.insert(file.end(), dib.begin() + static_cast<std::ptrdiff_t>(pixels), dib.begin() + static_cast<std::ptrdiff_t>(end));
    return file;
}

}  // namespace glimtra
