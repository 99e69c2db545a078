/*
 * Runs decode_image on real pictures and checks sizes, pixels and error texts. The fixture calls
 * the `convert` program through the shell, writes into a temporary directory and hands back the
 * file's bytes, which some tests patch or cut before decoding. A decoded image carries the
 * picture's own size apart from its pixel buffer, which is smaller when the side limit forces a
 * reduction. `convert` must be on the PATH.
 */
#include "images/decode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "fixtures/temp_dir.hpp"
#include "images/ico.hpp"

namespace skelvane::images {
namespace {

// Test pictures made by ImageMagick: `convert <arguments> <name>`.
class ImageFiles : public ::testing::Test {
protected:
    // `writer` names ImageMagick's coder where the file name's would not do ("BMP3").
    std::string make(const std::string& name, const std::string& arguments, const std::string& writer = "") {
        // An explicit writer goes in front of the path, as in "BMP3:/dir/a3.bmp". The whole target
        // sits in single quotes for the shell, so neither the name nor the directory may contain
        // one.
        const std::string target = (writer.empty() ? "" : writer + ":") + (dir_ / name).string();
        const std::string command = "convert " + arguments + " '" + target + "' 2>/dev/null";
        // An ASSERT cannot be used in a function that returns a value, so a failed command is
        // recorded and the read still runs.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return dir_.read(name);
    }
    // 40 × 30: the left half opaque red, the right half fully transparent.
    std::string half_red(const std::string& name, const std::string& options = "", const std::string& writer = "") {
        // Rectangle corners are inclusive: x 0 to 19 and y 0 to 29 cover 20 × 30 pixels. `options`
        // come after the drawing, so -flatten works on the finished picture.
        return make(name, "-size 40x30 xc:none -fill red -draw 'rectangle 0,0 19,29' " + options, writer);
    }

    // GoogleTest builds a new fixture for each test, so tests do not share this object.
    testing::TempDir dir_;
};

// Rows are packed with four bytes a pixel: (5, 5) in a picture 40 wide starts at byte (5 * 40 + 5)
// * 4 = 820. The caller must keep x and y inside the picture.
std::array<int, 4> pixel(const RgbaImage& image, int x, int y) {
    const auto* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(ImageFiles, EachFormatDecodesWithStraightAlpha) {
    struct Case {
        std::string name;
        std::string options;
        std::string writer;
        // False where the picture was flattened on white first: its right half must then be opaque
        // white instead of transparent.
        bool alpha;
    };
    const Case cases[] = {
        {"a.png", "", "", true},
        {"a.gif", "", "", true},
        {"a.webp", "-define webp:lossless=true", "", true},
        {"a.bmp", "", "", true},
        {"a3.bmp", "-background white -flatten -type TrueColor", "BMP3", false},
        {"a.jpg", "-background white -flatten", "", false},
        {"a.ico", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = half_red(c.name, c.options, c.writer);
        auto image = decode_image(bytes, VIEWER_MAX_SIDE);
        ASSERT_TRUE(image) << image.error().render();
        EXPECT_EQ(image->width, 40u);
        EXPECT_EQ(image->height, 30u);
        ASSERT_EQ(image->pixels.width, 40);
        ASSERT_EQ(image->pixels.pixels.size(), 40u * 30u * 4u);
        // The bounds leave room for JPEG loss. Both sampled points lie well away from the colour
        // edge at x = 20, which is why the white one can be compared exactly.
        const auto red = pixel(image->pixels, 5, 5);
        EXPECT_GE(red[0], 240);
        EXPECT_LE(red[1], 15);
        EXPECT_EQ(red[3], 255);
        if (c.alpha)
            EXPECT_EQ(pixel(image->pixels, 35, 5)[3], 0);
        else
            EXPECT_EQ(pixel(image->pixels, 35, 5), (std::array<int, 4>{255, 255, 255, 255}));
    }
}

TEST_F(ImageFiles, IconsShowTheirLargestEntryPngOrBitmap) {
    const std::string source = half_red("source.png");
    // The largest size stands in the middle, so taking the first or the last entry would fail.
    const std::string with_png =
        make("png.ico", "'" + (dir_ / "source.png").string() + "' -define icon:auto-resize=16,256,32");
    // An icon directory stores a side of 256 as the byte 0; comparing raw bytes would rank this
    // entry last.
    auto largest = largest_ico_entry(with_png);
    ASSERT_TRUE(largest);
    EXPECT_TRUE(largest->png);
    auto image = decode_image(with_png, VIEWER_MAX_SIDE);
    ASSERT_TRUE(image) << image.error().render();
    EXPECT_EQ(image->width, 256u);

    std::string bitmaps = make("bmp.ico", "'" + (dir_ / "source.png").string() + "' -define icon:auto-resize=16,48");
    largest = largest_ico_entry(bitmaps);
    ASSERT_TRUE(largest);
    EXPECT_FALSE(largest->png);
    image = decode_image(bitmaps, VIEWER_MAX_SIDE);
    ASSERT_TRUE(image) << image.error().render();
    EXPECT_EQ(image->width, 48u);
    // Halfway down, near the left and right edges: red on one side, transparent on the other.
    EXPECT_EQ(pixel(image->pixels, 2, 24)[0], 255);
    EXPECT_EQ(pixel(image->pixels, 45, 24)[3], 0);

    // An entry pointing past the end is passed over...
    const std::size_t entry = 6 + static_cast<std::size_t>(largest->index) * 16;
    // Bytes 12 to 15 of an entry are its data offset, low byte first. F0 FF makes it at least
    // 65520, beyond the end of this small file, so the 16-pixel entry is used.
    bitmaps[entry + 12] = '\xF0';
    bitmaps[entry + 13] = '\xFF';
    image = decode_image(bitmaps, VIEWER_MAX_SIDE);
    ASSERT_TRUE(image) << image.error().render();
    EXPECT_EQ(image->width, 16u);
    // ...and with none left, the icon fails.
    const std::size_t other = 6 + static_cast<std::size_t>(1 - largest->index) * 16;
    // The icon has two entries, so 1 - index is the other one. Bytes 8 to 10 are the low part of
    // its data size, now at least 16777215 bytes, more than the file holds.
    bitmaps[other + 8] = '\xFF';
    bitmaps[other + 9] = '\xFF';
    bitmaps[other + 10] = '\xFF';
    image = decode_image(bitmaps, VIEWER_MAX_SIDE);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().render(), "не удалось декодировать: файл изображения повреждён или обрезан");
}

TEST_F(ImageFiles, LargePicturesAreScaledDownToFit) {
    const std::string photo =
        make("photo.jpg", "-size 8000x6000 xc:'#3366aa' -fill white -draw 'rectangle 0,0 3999,2999' -quality 90");
    auto image = decode_image(photo, VIEWER_MAX_SIDE);
    ASSERT_TRUE(image) << image.error().render();
    // The reported size stays that of the file; the buffer alone shrinks, by 4096 / 8000 = 0.512,
    // and 6000 * 0.512 = 3072.
    EXPECT_EQ(image->width, 8000u);
    EXPECT_EQ(image->height, 6000u);
    EXPECT_EQ(image->pixels.width, 4096);
    EXPECT_EQ(image->pixels.height, 3072);
    // Target (100, 100) comes from about (195, 195), inside the white quarter; (4000, 3000) comes
    // from about (7812, 5859), in the blue.
    const auto white = pixel(image->pixels, 100, 100);
    EXPECT_GE(white[2], 250);
    const auto blue = pixel(image->pixels, 4000, 3000);
    EXPECT_NEAR(blue[0], 0x33, 3);
    EXPECT_NEAR(blue[2], 0xaa, 3);

    auto thumb = decode_image(photo, THUMB_MAX_SIDE);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->pixels.width, 384);
    EXPECT_EQ(thumb->pixels.height, 288);
}

TEST_F(ImageFiles, HugeDeclaredSizesAreRefusedBeforeDecoding) {
    // Small files whose headers claim gigapixel pictures.
    std::string png = half_red("lie.png");
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    const std::string big_png = std::string("\x00\x00\x75\x30\x00\x00\x75\x30", 8);  // 30000 × 30000
    // Width and height follow the 8-byte signature and the chunk's 4-byte length and 4-byte type.
    // The chunk's checksum is left as it was, so the size has to be refused before a checksum
    // error is reported.
    png.replace(16, 8, big_png);
    auto image = decode_image(png, THUMB_MAX_SIDE);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().render(), "не удалось декодировать: изображение слишком большое (30000 × 30000)");

    std::string webp = half_red("lie.webp", "-define webp:lossless=true");
    // The patch below fits the lossless layout alone: 12 bytes of RIFF header, 4 of chunk name, 4
    // of length and 1 of signature put the dimensions at byte 21.
    ASSERT_EQ(webp.substr(12, 4), "VP8L");
    // 14 bits of width - 1, then 14 of height - 1: 16384 × 16384.
    webp.replace(21, 4, std::string("\xFF\xFF\xFF\x0F", 4));
    image = decode_image(webp, THUMB_MAX_SIDE);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().render(), "не удалось декодировать: изображение слишком большое (16384 × 16384)");

    std::string gif = half_red("lie.gif");
    // After the 6-byte signature come width and height, 16 bits each.
    gif.replace(6, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    image = decode_image(gif, THUMB_MAX_SIDE);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().render(), "не удалось декодировать: изображение слишком большое (65535 × 65535)");
}

TEST_F(ImageFiles, OtherFormatsAreRefusedWhateverTheirName) {
    const std::string refused = "не удалось декодировать: формат не поддерживается";
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50000\" height=\"50000\">"
        "<rect width=\"10\" height=\"10\"/></svg>";
    // decode_image receives bytes and no name, so the content decides. Empty input counts as an
    // unsupported format, not as a damaged file.
    for (const std::string& bytes : {half_red("a.tiff"), half_red("a.pcx"), half_red("a.xpm"), svg,
                                     std::string("just text, named photo.png"), std::string()}) {
        auto image = decode_image(bytes, VIEWER_MAX_SIDE);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().render(), refused);
    }
}

TEST_F(ImageFiles, CutFilesFailOrDecodeButNeverCrash) {
    for (const std::string& whole : {half_red("c.png"), half_red("c.gif"), half_red("c.webp"), half_red("c.bmp"),
                                     half_red("c.ico"), make("c.jpg", "-size 64x48 xc:orange")}) {
        // Each length up to 8 is tried, then the steps grow (8, 10, 12, 14, 16, 19), which covers
        // the headers closely without decoding at every byte.
        for (std::size_t cut = 0; cut < whole.size(); cut += 1 + cut / 8) {
            auto image = decode_image(whole.substr(0, cut), THUMB_MAX_SIDE);
            // A cut picture may still decode in part, so success is accepted and failures are
            // checked for the common prefix.
            if (!image) {
                EXPECT_TRUE(image.error().render().starts_with("не удалось декодировать: "));
            }
        }
    }
}

}  // namespace
}  // namespace skelvane::images
