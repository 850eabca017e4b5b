// The one-shot channel: one value or a closed channel, never a wait, and a
// send into a dropped receiver that fails quietly.

#include "horavelle_core/renderer/svg/jobs/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace jobs = horavelle_core::renderer::svg::jobs;

// A channel that has given its value reads as closed, not as Pending: sending used up the sender,
// so nothing more can arrive.
TEST(OneshotChannel, GivesTheValueOnceThenReportsTheSenderGone) {
    auto [sender, receiver] = jobs::oneshot_channel<std::string>();
    // Empty and still Pending, because the sender is alive; the same emptiness without a sender
    // would read as Disconnected.
    EXPECT_TRUE(std::holds_alternative<jobs::Pending>(receiver.try_receive()));
    EXPECT_TRUE(std::move(sender).send("face"));
    auto got = receiver.try_receive();
    ASSERT_TRUE(std::holds_alternative<std::string>(got));
    EXPECT_EQ(std::get<std::string>(got), "face");
    EXPECT_TRUE(std::holds_alternative<jobs::Disconnected>(receiver.try_receive()));
}

TEST(OneshotChannel, ReadyTellsWhetherTryReceiveWouldGiveMoreThanPendingAndTakesNothing) {
    const struct {
        const char* name;
        int send;  // 1: sends 5, 0: drops the sender, -1: keeps it
        bool ready;
    } cases[] = {{"sent", 1, true}, {"sender gone", 0, true}, {"nothing yet", -1, false}};
    for (const auto& c : cases) {
        auto [sender, receiver] = jobs::oneshot_channel<int>();
        if (c.send == 1) {
            EXPECT_TRUE(std::move(sender).send(5));
        } else if (c.send == 0) {
            // The local takes over the sender and dies at the end of this branch, so the channel
            // is closed before ready() is asked.
            auto gone = std::move(sender);
        }
        EXPECT_EQ(receiver.ready(), c.ready) << c.name;
        // Asked twice, so that a ready() which took the 5 would show up here or in the
        // try_receive() below.
        EXPECT_EQ(receiver.ready(), c.ready) << c.name;
        auto got = receiver.try_receive();
        EXPECT_EQ(std::holds_alternative<int>(got), c.send == 1) << c.name;
        EXPECT_EQ(std::holds_alternative<jobs::Disconnected>(got), c.send == 0) << c.name;
    }
}

TEST(OneshotChannel, ASenderDroppedWithoutSendingClosesTheChannel) {
    auto [sender, receiver] = jobs::oneshot_channel<int>();
    { auto gone = std::move(sender); }
    EXPECT_TRUE(std::holds_alternative<jobs::Disconnected>(receiver.try_receive()));
}

TEST(OneshotChannel, ASendToADroppedReceiverFailsAndReleasesTheValueOnTheSendingThread) {
    auto [sender, receiver] = jobs::oneshot_channel<std::shared_ptr<int>>();
    { auto gone = std::move(receiver); }
    auto value = std::make_shared<int>(7);
    // A weak_ptr watches the int without keeping it alive, so it expires as soon as the last owner
    // lets go.
    std::weak_ptr<int> watch = value;
    // The only owner is moved into the call, so the expiry checked next proves that the refused
    // value was neither kept in the channel nor left with the caller.
    EXPECT_FALSE(std::move(sender).send(std::move(value)));
    EXPECT_TRUE(watch.expired());
}

TEST(OneshotChannel, AnUnreadValueIsReleasedWithTheReceiver) {
    auto [sender, receiver] = jobs::oneshot_channel<std::shared_ptr<int>>();
    auto value = std::make_shared<int>(7);
    std::weak_ptr<int> watch = value;
    // Here the send succeeds and the channel becomes the owner; dropping the receiver must then
    // destroy the 7 that nobody read.
    EXPECT_TRUE(std::move(sender).send(std::move(value)));
    { auto gone = std::move(receiver); }
    EXPECT_TRUE(watch.expired());
}

TEST(OneshotChannel, SendersOnOtherThreadsRaceReceiversThatPollOrLeave) {
    constexpr int rounds = 200;
    std::atomic<int> delivered{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    std::vector<jobs::Receiver<std::vector<int>>> receivers;
    for (int i = 0; i < rounds; ++i) {
        auto [sender, receiver] = jobs::oneshot_channel<std::vector<int>>();
        // The lambda is mutable because send() consumes the captured sender. The counters are
        // captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([sender = std::move(sender), i, &delivered, &refused]() mutable {
            (std::move(sender).send(std::vector<int>(64, i)) ? delivered : refused)++;
        });
        receivers.push_back(std::move(receiver));
        // The thread may already have sent, so an odd round can count as delivered or as refused.
        if (i % 2 == 1) receivers.back() = {};  // abandoned
    }
    int received = 0;
    // Ends after a pass in which no receiver is Pending, so the emptied slots of odd rounds must
    // not read as Pending. A value taken in one pass is not counted again in the next.
    for (bool pending = true; pending;) {
        pending = false;
        for (auto& r : receivers) {
            auto got = r.try_receive();
            if (std::holds_alternative<std::vector<int>>(got)) ++received;
            if (std::holds_alternative<jobs::Pending>(got)) pending = true;
        }
    }
    for (auto& t : threads) t.join();
    // Even rounds keep their receiver, which makes exactly 100 of 200. For the odd ones only the
    // sum of both counters is certain.
    EXPECT_EQ(received, rounds / 2);
    EXPECT_EQ(delivered + refused, rounds);
    EXPECT_GE(refused.load(), 0);
}

}  // namespace
