// The committer that puts a batch's finished files in place, group after group, on its own
// thread.

#include "cli/committer.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vozelim::cli {
namespace {

using Group = std::vector<int>;
using ::testing::ElementsAre;

// A commit that records the groups it is given and, while closed, holds the committer's
// thread inside the commit (a slow disk).
class Recorder {
  public:
    void commit(Group& group) {
        std::unique_lock<std::mutex> lock(_mutex);
        _entered.push_back(group);
        _changed.notify_all();
        _changed.wait(lock, [&] { return _open; });
        if (!group.empty() && group.front() == kFailing)
            throw std::runtime_error("disco cheio");
        _committed.push_back(group);
    }
    void open() {
        const std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    void wait_entered(std::size_t groups) {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [&] { return _entered.size() >= groups; });
    }
    std::vector<Group> committed() {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _committed;
    }

    static constexpr int kFailing = -1;

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
    std::vector<Group> _entered;
    std::vector<Group> _committed;
};

TEST(CommitterTest, PutsGroupsInPlaceInTheOrderTheyCame) {
    Recorder recorder;
    recorder.open();
    {
        Committer<Group> committer([&](Group& group) { recorder.commit(group); }, 100);
        committer.push({1, 2});
        committer.push({3});
        committer.finish();
        EXPECT_THAT(recorder.committed(), ElementsAre(Group{1, 2}, Group{3}));
        committer.push({4, 5, 6});
        // Ending puts in place what was handed over.
    }
    EXPECT_THAT(recorder.committed(), ElementsAre(Group{1, 2}, Group{3}, Group{4, 5, 6}));
}

TEST(CommitterTest, HandingOverWaitsOnlyOnceTheItemsWaitingReachTheLimit) {
    Recorder recorder;
    Committer<Group> committer([&](Group& group) { recorder.commit(group); }, 4);
    committer.push({1, 2});  // being put in place, held
    recorder.wait_entered(1);
    committer.push({3, 4});  // four waiting: the next must wait
    std::atomic<bool> handed{false};
    std::thread third([&] {
        committer.push({5});
        handed = true;
    });
    // Nothing lets it through while the disk holds the first group.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(handed);
    recorder.open();
    third.join();
    EXPECT_TRUE(handed);
    committer.finish();
    EXPECT_THAT(recorder.committed(), ElementsAre(Group{1, 2}, Group{3, 4}, Group{5}));
}

TEST(CommitterTest, AFailedCommitIsThrownAgainAndTheGroupsAfterItAreDropped) {
    Recorder recorder;
    Committer<Group> committer([&](Group& group) { recorder.commit(group); }, 100);
    committer.push({1});
    recorder.wait_entered(1);
    committer.push({Recorder::kFailing});
    committer.push({2});
    recorder.open();
    EXPECT_THROW(committer.finish(), std::runtime_error);
    EXPECT_THROW(committer.push({3}), std::runtime_error);
    EXPECT_THAT(recorder.committed(), ElementsAre(Group{1}));
}

}  // namespace
}  // namespace vozelim::cli
