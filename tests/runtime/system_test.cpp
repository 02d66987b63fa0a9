// The clock and the Escape test over the host's keyboard queues.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "dalvex/host.h"
#include "dalvex/platform.h"
#include "dalvex/system.h"
#include "host/host.h"

namespace {

using Clock = dvxtest::HostTest;
using EscapeTest = dvxtest::HostTest;

TEST_F(Clock, CountsSixtiethsOfASecondSince1970) {
    // Today's seconds times 60 exceed 32 bits, so the product is formed in 64 bits and then cut,
    // giving the same wrapped value that the 32-bit clock shows.
    const auto expected = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) * 60u);
    const uint32_t ticks = devClock();
    // Unsigned subtraction stays right across a wrap. A clock running behind would give a huge
    // difference and fail, so this checks both directions.
    EXPECT_LT(static_cast<uint32_t>(ticks - expected), 121u) << "within two seconds of time() x 60";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint32_t later = devClock();
    // 50 ms are three ticks; two are accepted for rounding, and up to 60 allow for a slow machine.
    EXPECT_GE(static_cast<uint32_t>(later - ticks), 2u);
    EXPECT_LE(static_cast<uint32_t>(later - ticks), 60u);
}

// Only the addresses of these objects are used, as window handles, so two objects alive together
// stand for two different windows.
struct Window {
    int id;
};

TEST_F(EscapeTest, TakesOneKeyboardEventOfTheMainWindowAtATime) {
    Window main{1}, other{2};
    hWndZorvi = reinterpret_cast<DVX_WINDOW>(&main);
    const DVX_WINDOW otherWindow = reinterpret_cast<DVX_WINDOW>(&other);
    EXPECT_FALSE(devAbortIsInQueue()) << "an empty queue";
    ASSERT_TRUE(dvxPostKey(hWndZorvi, DVX_KEY_DOWN, 'A'));
    ASSERT_TRUE(dvxPostKey(hWndZorvi, DVX_KEY_UP, DVX_KEY_ESCAPE));
    ASSERT_TRUE(dvxPostKey(hWndZorvi, DVX_KEY_CHAR, DVX_KEY_ESCAPE));
    ASSERT_TRUE(dvxPostKey(hWndZorvi, DVX_KEY_DOWN, DVX_KEY_ESCAPE));
    ASSERT_TRUE(dvxPostKey(otherWindow, DVX_KEY_DOWN, DVX_KEY_ESCAPE));
    EXPECT_EQ(dvxPendingKeys(hWndZorvi), 4);
    // Each call takes one event off the queue. 'A' down, Escape up and the Escape character answer
    // false, Escape down answers true, and the fifth call finds the queue empty.
    const bool answers[] = {false, false, false, true, false};
    for (bool answer : answers) EXPECT_EQ(devAbortIsInQueue(), answer);
    EXPECT_EQ(dvxPendingKeys(otherWindow), 1) << "another window's queue is left alone";
    // The queue is tied to the address of a local object, so it is emptied before that object goes
    // out of scope.
    dvxDropKeys(otherWindow);
    EXPECT_EQ(dvxPendingKeys(otherWindow), 0);
    hWndZorvi = nullptr;
    // Without a main window the answer is false.
    EXPECT_FALSE(devAbortIsInQueue());
}

TEST_F(EscapeTest, QueuesAreBoundedAndRefuseWhatIsNoKey) {
    Window window{3};
    const DVX_WINDOW handle = reinterpret_cast<DVX_WINDOW>(&window);
    EXPECT_FALSE(dvxPostKey(nullptr, DVX_KEY_DOWN, DVX_KEY_ESCAPE));
    // Kinds 0 and 4 are refused even with a valid window and key.
    EXPECT_FALSE(dvxPostKey(handle, 0, DVX_KEY_ESCAPE));
    EXPECT_FALSE(dvxPostKey(handle, 4, DVX_KEY_ESCAPE));
    // The limit of 1000 in the loop below ends it even if the queue never reports that it is full.
    int posted = 0;
    while (posted < 1000 && dvxPostKey(handle, DVX_KEY_DOWN, 'x')) ++posted;
    EXPECT_EQ(posted, 64);
    EXPECT_EQ(dvxPendingKeys(handle), 64);
    dvxDropKeys(handle);
    EXPECT_TRUE(dvxPostKey(handle, DVX_KEY_DOWN, 'x')) << "room again after the queue is dropped";
    dvxDropKeys(handle);
    EXPECT_EQ(dvxPendingKeys(nullptr), 0);
    // A null window has no pending keys, and dropping its keys must simply return.
    dvxDropKeys(nullptr);
}

TEST_F(EscapeTest, TheHostMayPostFromAnotherThread) {
    Window main{4};
    hWndZorvi = reinterpret_cast<DVX_WINDOW>(&main);
    std::thread poster([] {
        for (int i = 0; i < 20; ++i) dvxPostKey(hWndZorvi, DVX_KEY_DOWN, 'a');
        dvxPostKey(hWndZorvi, DVX_KEY_DOWN, DVX_KEY_ESCAPE);
    });
    // Joining before the first poll makes the count exact: all 21 events are queued, which is
    // below the limit of 64, and the 20 'a' events each cost one false answer before Escape is
    // reached.
    poster.join();
    int polls = 0;
    while (!devAbortIsInQueue() && polls < 100) ++polls;
    EXPECT_EQ(polls, 20);
    hWndZorvi = nullptr;
}

}  // namespace
