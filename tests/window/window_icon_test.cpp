#include <gmock/gmock.h>
#include <QIcon>
#include <QImage>
#include <algorithm>

#include "window/app_fixture.h"

namespace vozelim::test {
namespace {

using ::testing::ElementsAre;

class WindowIconTest : public AppFixture {};

// The window carries the installed icon at every menu size, drawn rather than scaled.
TEST_F(WindowIconTest, WindowShowsTheProgramsIconAtEveryDrawnSize) {
    const QIcon icon = root->windowIcon();
    ASSERT_FALSE(icon.isNull());
    std::vector<int> sizes;
    for (const QSize& size : icon.availableSizes()) {
        EXPECT_EQ(size.width(), size.height());
        sizes.push_back(size.width());
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_THAT(sizes, ElementsAre(16, 32, 48, 64, 128, 256));

    // Not a blank square: the corners are clear, the middle is drawn.
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(32, 32)), 255);
}

}  // namespace
}  // namespace vozelim::test
