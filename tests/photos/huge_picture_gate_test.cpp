// Huge pictures are decoded one at a time in the whole program; smaller ones never wait.
#include "photos/PhotoImageIO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(HugePictureGate, HugeDecodesTakeTurnsAndSmallOnesPassFreely) {
    std::atomic<int> inside{0}, mostInside{0}, smallPassed{0};
    std::atomic<bool> holding{false};
    const auto huge = [&] {
        const photos::HugePictureGate gate(photos::kHugePictureBytes);
        // A thread may hold the gate again, as a reader inside a longer job does.
        const photos::HugePictureGate again(photos::kHugePictureBytes);
        const int now = ++inside;
        int seen = mostInside;
        while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
        }
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --inside;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back(huge);
    // Small pictures pass while a huge one holds the gate.
    while (!holding)
        std::this_thread::yield();
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            const photos::HugePictureGate gate(photos::kHugePictureBytes - 1);
            ++smallPassed;
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mostInside, 1);
    EXPECT_EQ(smallPassed, 4);
}
