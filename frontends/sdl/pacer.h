// The window's pace: each picture in a slot of 1/fps after the last one's. A
// picture more than a slot late starts the count afresh rather than hurrying
// the next ones. No SDL.
#pragma once

#include <chrono>
#include <thread>

namespace pc {

class Pacer {
  public:
    using Clock = std::chrono::steady_clock;
    // Waits for the next slot at `fps` pictures a second (0: none to wait for).
    void wait(int fps) {
        if (fps <= 0) return;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(1'000'000'000 / fps));
        const auto now = Clock::now();
        if (!paced_) {
            deadline_ = now;
            paced_ = true;
            return;
        }
        deadline_ += period;
        if (now > deadline_ + period)
            deadline_ = now;
        else if (now < deadline_)
            std::this_thread::sleep_until(deadline_);
    }
    // The next picture starts the count afresh (after a pause, a new pace).
    void restart() { paced_ = false; }

  private:
    bool paced_ = false; // deadline_ holds the last picture's slot
    Clock::time_point deadline_;
};

} // namespace pc
