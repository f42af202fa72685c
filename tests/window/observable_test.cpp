/*
 * Checks that Observable calls its observers after every set, even when the new value equals the
 * old one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/observable.h"

namespace vozelim {
namespace {

TEST(ObservableTest, ObserversRunAfterEveryWriteAlsoOfAnUnchangedValue) {
    Observable<std::string> var{"x"};
    std::vector<std::string> seen;
    var.observe([&] { seen.push_back(var.get()); });
    var.set("y");
    var.set("y");
    EXPECT_THAT(seen, ::testing::ElementsAre("y", "y"));
}

}  // namespace
}  // namespace vozelim
