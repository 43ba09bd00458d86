// A private working directory per test, so each test's pictures and "Error Log.txt" are its own,
// and the pieces the reader tests share.
#ifndef LUMIVANE_TESTS_IMAGE_IMAGE_TEST_SUPPORT_H
#define LUMIVANE_TESTS_IMAGE_IMAGE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_fixtures.h"
#include "platform/error_log.h"
#include "support/scratch_directory.h"

using fixtures::Bytes;

class ImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch = std::make_unique<testing_support::ScratchDirectory>();
        ASSERT_FALSE(scratch->Path().empty());
        ASSERT_TRUE(errorLog.Reset("Error Log.txt"));
    }

    void TearDown() override { scratch.reset(); }

    static void Write(const std::string& name, const Bytes& bytes) {
        ASSERT_TRUE(fixtures::WriteFile(name, bytes)) << name;
    }

    // The log's lines, without their line endings.
    static std::vector<std::string> LogLines() {
        return testing_support::ReadLines("Error Log.txt");
    }

    static Bytes PixelsOf(const Image& image, std::size_t size) {
        if (image.pixels == nullptr)
            return {};
        return Bytes(image.pixels, image.pixels + size);
    }

    static void ExpectEmpty(const Image& image) {
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.bitsPerPixel, 0u);
        EXPECT_EQ(image.width, 0u);
        EXPECT_EQ(image.height, 0u);
        EXPECT_EQ(image.format, 0u);
    }

  private:
    std::unique_ptr<testing_support::ScratchDirectory> scratch;
};

using Reader = bool (Image::*)(const char*);

// A refused file: what is written, which operation reads it, the exact log and what the
// record keeps afterwards (never pixels).
struct Refusal {
    const char* name;
    Bytes bytes; // no file is written when empty
    Reader reader;
    std::vector<std::string> log;
    std::uint32_t bitsPerPixel, width, height;
    GLenum format;
};

inline void ExpectRefusals(const std::vector<Refusal>& cases) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(errorLog.Reset("Error Log.txt"));
        if (!c.bytes.empty()) {
            ASSERT_TRUE(fixtures::WriteFile(c.name, c.bytes));
        }
        Image image;
        EXPECT_FALSE((image.*c.reader)(c.name));
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.bitsPerPixel, c.bitsPerPixel);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(testing_support::ReadLines("Error Log.txt"), c.log);
    }
}

#endif
