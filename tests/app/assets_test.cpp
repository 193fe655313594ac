// The embedded artwork has the kinds and sizes the window relies on.

#include <cstdint>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include "app/window_resources.h"

namespace zorvan {
namespace {

// Loads the window's resources first so that the ":/" paths resolve, then returns the whole file.
// If the file will not open, it records a non-fatal failure and returns an empty array, which the
// callers' size checks then stop on.
QByteArray ResourceBytes(const QString& path) {
    LoadWindowResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return {};
    }
    return file.readAll();
}

// Reads the four bytes from `at` as an unsigned big-endian number, the byte order PNG uses for
// header fields. For example, the bytes 00 00 08 68 give 2152. No bounds are checked, so callers
// assert the size first.
std::uint32_t BigEndian32(const QByteArray& bytes, qsizetype at) {
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Reads `size` bytes from `at` as little-endian, starting from the last byte so that it ends up
// highest. For example, the bytes 06 00 with size 2 give 6. The value is 32 bits wide, so `size`
// must be 4 or less.
std::uint32_t LittleEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The eight-byte signature every PNG file begins with. It is used again to tell which images
// inside the .ico are stored as PNG.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

TEST(Assets, LogoIsA2152By1054OpaqueRgbaPngWithEightBitsPerChannel) {
    const QByteArray png = ResourceBytes(QStringLiteral(":/assets/logo.png"));
    // The signature, the IHDR length and type, and its 13 data bytes all end by byte 33. The reads
    // below go no further than byte 25.
    ASSERT_GT(png.size(), 33);
    ASSERT_TRUE(png.startsWith(kPngSignature));
    ASSERT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(BigEndian32(png, 16), 2152u);
    EXPECT_EQ(BigEndian32(png, 20), 1054u);
    EXPECT_EQ(static_cast<int>(png[24]), 8) << "bits per channel";
    EXPECT_EQ(static_cast<int>(png[25]), 6) << "colour type: RGB with alpha";

    // Converting to ARGB32 lets each pixel be read as a QRgb straight from the scan lines,
    // whatever format the decoder produced.
    const QImage image = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(2152, 1054));
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // The comparison adds 1 for every pixel whose alpha is below fully opaque, so a single
        // such pixel fails the check below.
        for (int x = 0; x < image.width(); ++x) transparent += qAlpha(line[x]) != 255;
    }
    EXPECT_EQ(transparent, 0);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "white background";
}

TEST(Assets, WindowIconIsOne32By32ImageWithAlpha) {
    QImageReader reader(QStringLiteral(":/assets/window-icon.png"));
    const QImage icon = reader.read();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_TRUE(icon.hasAlphaChannel());
}

TEST(Assets, MainIconHoldsSixSizesWithThe256PixelImageAsPng) {
    const QByteArray ico = ResourceBytes(QStringLiteral(":/assets/mainicon.ico"));
    ASSERT_GE(ico.size(), 6);
    // In the icon header, the word at 2 is the resource type and the word at 4 is the image count.
    // The 16-byte directory entries start at byte 6.
    ASSERT_EQ(LittleEndian(ico, 2, 2), 1u) << "icon resource type";
    const std::uint32_t count = LittleEndian(ico, 4, 2);
    ASSERT_EQ(count, 6u);
    std::vector<int> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Finds where entry `i` begins. For example, the third entry (i = 2) starts at 6 + 32 =
        // 38. Its width byte is at +0, its bits per pixel at +6 and its image offset at +12.
        const qsizetype entry = 6 + 16 * static_cast<qsizetype>(i);
        const int width = static_cast<std::uint8_t>(ico[entry]);
        // A width byte holds at most 255, so 0 stands for 256.
        const int size = width == 0 ? 256 : width;
        sizes.push_back(size);
        EXPECT_EQ(LittleEndian(ico, entry + 6, 2), 32u) << "bits per pixel of the " << size << "-pixel image";
        const qsizetype offset = LittleEndian(ico, entry + 12, 4);
        // Compares the first eight bytes at the entry's offset with the signature. Any image
        // stored another way fails the match.
        const bool png = ico.mid(offset, 8) == kPngSignature;
        EXPECT_EQ(png, size == 256) << "only the 256-pixel image is stored as PNG";
    }
    // The order is checked too: the directory must list the sizes largest first.
    EXPECT_EQ(sizes, (std::vector<int>{256, 128, 64, 48, 32, 16}));
}

TEST(Assets, TheApplicationIconOffersEverySize) {
    LoadWindowResources();
    // Each requested size must come back from the icon at exactly that size.
    const QIcon icon(QStringLiteral(":/assets/mainicon.ico"));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size)) << size;
    }
}

}  // namespace
}  // namespace zorvan

namespace zorvan {
namespace {

QString ManifestText() {
    // Reads the manifest from the asset folder given at build time, not from the resources. If the
    // open fails, the text is empty and each check below fails, naming the piece it looked for.
    QFile file(QStringLiteral(ZORVAN_ASSETS_DIR "/ZorvanConvert.manifest"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

TEST(Assets, ManifestAsksForVisualStylesDpiAwarenessAndTheInvokersLevel) {
    const QString manifest = ManifestText();
    for (const char* needed : {
             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")", R"(<dpiAware>true</dpiAware>)",
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(<ws2:longPathAware>false</ws2:longPathAware>)",
             "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
         }) {
        EXPECT_TRUE(manifest.contains(QString::fromUtf8(needed))) << needed;
    }
    // Exactly five supportedOS elements means the manifest lists none beyond the five ids above.
    EXPECT_EQ(manifest.count(QStringLiteral("<supportedOS ")), 5);
}

}  // namespace
}  // namespace zorvan
