// The window's gamepads through SDL's own game controller API, with virtual
// pads (SDL_JoystickAttachVirtual): no hardware, no display.
#include "sdl_ui.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class SdlUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ui_.start();
    }
    void TearDown() override {
        for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
        SDL_Quit();
    }

    // A virtual pad with the standard controller's buttons and axes, as SDL
    // maps them; returns the handle that moves it.
    SDL_Joystick* attach() {
        const int device =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(device);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        handles_.push_back(j);
        pump();
        return j;
    }

    // Hands every queued event to the UI, as the window does; the bytes the
    // next hand-off would deliver.
    Bytes pump() {
        SDL_JoystickUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event)) ui_.handle(event, false, true);
        return ui_.take(false, {});
    }

    Bytes button(SDL_Joystick* j, SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
        return pump();
    }

    pc::WindowUi ui_{pc::UiOptions{}};
    std::vector<SDL_Joystick*> handles_;
};

TEST_F(SdlUiTest, PadsClaimPlayersInTheOrderTheyPressAndComeBackToTheirOwn) {
    SDL_Joystick* first = attach();
    SDL_Joystick* second = attach();
    // The second pad presses first: it plays player 1. B steps, A uses.
    EXPECT_EQ(button(second, SDL_CONTROLLER_BUTTON_A, true), Bytes{28});
    EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_B, true), Bytes{31});
    EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_B, false), Bytes{}); // the break follows a frame
    // The left stick and the d-pad move.
    SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_EQ(pump(), Bytes{77});
    EXPECT_EQ(button(first, SDL_CONTROLLER_BUTTON_DPAD_UP, true), Bytes{17});

    // Unplugged, a pad lets go of what it held; plugged in again it plays
    // player 1 again at once, before any press.
    SDL_JoystickClose(second);
    handles_.erase(handles_.begin() + 1);
    ASSERT_EQ(SDL_JoystickDetachVirtual(1), 0) << SDL_GetError();
    // (A's use was one press: its break comes with the next frame.)
    EXPECT_EQ(pump(), (Bytes{77 | 0x80}));
    SDL_Joystick* back = attach();
    EXPECT_EQ(button(back, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), Bytes{80});

    // Losing the focus lets go of what a pad holds; pressed again, it acts again.
    ui_.focus_lost();
    EXPECT_EQ(ui_.take(false, {}), (Bytes{17 | 0x80, 80 | 0x80})); // both pads
    button(back, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    EXPECT_EQ(button(back, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true), Bytes{80});

    // Start pauses the game and goes on with it; it sends nothing.
    EXPECT_EQ(button(back, SDL_CONTROLLER_BUTTON_START, true), Bytes{});
    EXPECT_TRUE(ui_.paused());
    button(back, SDL_CONTROLLER_BUTTON_START, false);
    button(back, SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_FALSE(ui_.paused());
}

} // namespace
