/*
 * Drives an echo effect for interleaved 16-bit stereo and compares its output and internal state
 * with figures worked out by hand. echo_create turns a type, a depth, a delay and a rate into an
 * echo_state; echo_process then changes the caller's buffer in place, while ring and position
 * carry the delayed sound from one call to the next. The first tests read gain, length and ring
 * straight from the state, so they depend on its layout as well as on the functions. Later ones
 * feed impulses, full-scale samples and noise, and the last two cover clearing and releasing.
 */
#include "playback/echo_mixer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Releases the state when the scope ends, including the early return of a failed ASSERT. A state
// that was never made is still null, which echo_destroy accepts. Don't copy a holder: both copies
// would destroy the same pointer.
struct echo_holder {
    echo_state* state = nullptr;
    ~echo_holder() { echo_destroy(&state); }
};

// Runs one impulse frame followed by silence and returns every output frame.
std::vector<int16_t> impulse_response(echo_state* echo, int16_t left, int16_t right, int frames)
{
    // The vector starts as silence and frame 0 is then written unconditionally, so frames must be
    // at least 1.
    std::vector<int16_t> audio((size_t)frames * 2, 0);
    audio[0] = left;
    audio[1] = right;
    echo_process(echo, audio.data(), frames);
    return audio;
}

TEST(EchoMixer, GainFollowsDepthAndOutOfRangeDepthIsFour)
{
    // The gain is 32768 shifted right by the depth: depth 1 gives 16384, one half, and depth 6
    // gives 512, one sixty-fourth. Depths outside 1 to 6 get the 2048 of depth 4.
    struct { int32_t depth; int32_t gain; } cases[] = {
        {1, 16384}, {2, 8192}, {3, 4096}, {4, 2048}, {5, 1024}, {6, 512}, {0, 2048}, {7, 2048}, {-3, 2048},
    };
    for (auto c : cases) {
        echo_holder echo;
        echo_create(&echo.state, 1, c.depth, 100, 44100);
        ASSERT_NE(echo.state, nullptr) << "depth " << c.depth;
        EXPECT_EQ(echo.state->gain, c.gain) << "depth " << c.depth;
    }
}

TEST(EchoMixer, DelayLengthInFramesFromMillisecondsAndRate)
{
    // Frames are ms * rate / 1000, rounded down: 1 ms at 44100 is 44.1, so 44. A delay of 0 or
    // less counts as 200 ms, more than 4000 ms as 4000, and a rate of 0 or less as 44100. One ms
    // at 500 comes to 0 frames and is raised to 1.
    struct { int32_t ms; int32_t rate; int32_t frames; } cases[] = {
        {200, 44100, 8820}, {0, 44100, 8820}, {-5, 44100, 8820}, {5000, 44100, 176400},
        {4000, 44100, 176400}, {1, 44100, 44}, {200, 0, 8820}, {200, -7, 8820}, {1, 500, 1},
        {1000, 536870, 536870},
    };
    for (auto c : cases) {
        echo_holder echo;
        echo_create(&echo.state, 2, 1, c.ms, c.rate);
        ASSERT_NE(echo.state, nullptr) << c.ms << " ms at " << c.rate;
        EXPECT_EQ(echo.state->length, c.frames) << c.ms << " ms at " << c.rate;
        EXPECT_EQ(echo.state->position, 0);
        EXPECT_EQ(echo.state->type, 2);
        // The ring holds two samples a frame. ASSERT stops at the first wrong one instead of
        // reporting up to 352,800 of them.
        for (int32_t i = 0; i < 2 * echo.state->length; i++) ASSERT_EQ(echo.state->ring[i], 0);
    }
}

TEST(EchoMixer, TypesOtherThanNormalAndCrossMakeNoState)
{
    for (int32_t type : {0, 3, -1, 255}) {
        // With a null start value the check below would pass even if echo_create left the pointer
        // alone.
        echo_state* echo = reinterpret_cast<echo_state*>(0x1);  // must be overwritten
        echo_create(&echo, type, 1, 200, 44100);
        EXPECT_EQ(echo, nullptr) << "type " << type;
    }
    echo_create(nullptr, 1, 1, 200, 44100);  // no destination: nothing to do, no crash
}

TEST(EchoMixer, NullStateChangesNothing)
{
    int16_t audio[4] = {100, -100, 7, 8};
    echo_process(nullptr, audio, 2);
    EXPECT_EQ(audio[0], 100);
    EXPECT_EQ(audio[1], -100);
    EXPECT_EQ(audio[2], 7);
    EXPECT_EQ(audio[3], 8);
    echo_clear(nullptr);
    // echo_destroy takes the address of a pointer, so it meets two kinds of null: a pointer that
    // is null, and no address at all.
    echo_state* none = nullptr;
    echo_destroy(&none);
    EXPECT_EQ(none, nullptr);
    echo_destroy(nullptr);
}

TEST(EchoMixer, EmptyOrMissingInputLeavesBufferAndPositionAlone)
{
    echo_holder echo;
    echo_create(&echo.state, 1, 1, 1, 4000);  // four frames
    ASSERT_NE(echo.state, nullptr);
    // Two frames move the position off 0 first; from 0, a call that wrongly rewound could not be
    // told from one that did nothing.
    int16_t warm[4] = {1000, 1000, 0, 0};
    echo_process(echo.state, warm, 2);
    ASSERT_EQ(echo.state->position, 2);
    int16_t audio[2] = {123, -45};
    echo_process(echo.state, audio, 0);
    echo_process(echo.state, audio, -4);
    echo_process(echo.state, nullptr, 3);
    EXPECT_EQ(audio[0], 123);
    EXPECT_EQ(audio[1], -45);
    EXPECT_EQ(echo.state->position, 2);
}

// The repetitions of one impulse, frame by frame, at multiples of the delay.
TEST(EchoMixer, RepetitionsOfAnImpulse)
{
    struct repetition { int16_t left, right; };
    struct {
        const char* what;
        int32_t type, depth;
        int16_t left, right;
        // Each entry is the previous one times the gain, rounded down: -625 halves to -312.5 and
        // becomes -313. So -3 runs -2, -1, -1 and stays there, while 3 runs 1, 0. With type 2 each
        // pass also swaps the sides.
        std::vector<repetition> expected;  // at 0, L, 2L, ...
    } cases[] = {
        {"normal echo halves, odd negatives step away from zero", 1, 1, 10000, -10000,
         {{10000, -10000}, {5000, -5000}, {2500, -2500}, {1250, -1250}, {625, -625}, {312, -313}}},
        {"cross echo alternates the sides", 2, 1, 10000, 0,
         {{10000, 0}, {0, 5000}, {2500, 0}, {0, 1250}, {625, 0}}},
        {"depth 2 quarters", 1, 2, 16000, -16000, {{16000, -16000}, {4000, -4000}, {1000, -1000}, {250, -250}}},
        {"a negative tail stays at -1, a positive one reaches 0", 1, 1, 3, -3,
         {{3, -3}, {1, -2}, {0, -1}, {0, -1}, {0, -1}, {0, -1}, {0, -1}}},
    };
    const int32_t length = 4;  // 1 ms at 4000 frames per second
    for (auto& c : cases) {
        echo_holder echo;
        echo_create(&echo.state, c.type, c.depth, 1, 4000);
        ASSERT_NE(echo.state, nullptr);
        ASSERT_EQ(echo.state->length, length);
        int frames = (int)c.expected.size() * length;
        auto out = impulse_response(echo.state, c.left, c.right, frames);
        for (int f = 0; f < frames; f++) {
            // Frames between two multiples of the delay must be silent, so a repetition that lands
            // one frame early or late fails twice.
            int16_t want_left = 0, want_right = 0;
            if (f % length == 0) {
                want_left = c.expected[(size_t)(f / length)].left;
                want_right = c.expected[(size_t)(f / length)].right;
            }
            EXPECT_EQ(out[(size_t)f * 2], want_left) << c.what << ", frame " << f;
            EXPECT_EQ(out[(size_t)f * 2 + 1], want_right) << c.what << ", frame " << f;
        }
    }
}

TEST(EchoMixer, SumsSaturateInsteadOfWrapping)
{
    echo_holder echo;
    echo_create(&echo.state, 1, 1, 1, 1000);  // one-frame delay line
    ASSERT_EQ(echo.state->length, 1);
    // Each frame gets half of the one before: 32767 + 16383 is 49150 on the left and -32768 -
    // 16384 is -49152 on the right. Both lie outside 16 bits and must stop at the ends of the
    // range.
    int16_t audio[] = {32767, -32768, 32767, -32768, 32767, -32768};
    echo_process(echo.state, audio, 3);
    for (int f = 0; f < 3; f++) {
        EXPECT_EQ(audio[2 * f], 32767) << "frame " << f;
        EXPECT_EQ(audio[2 * f + 1], -32768) << "frame " << f;
    }
}

TEST(EchoMixer, OneFrameDelayLineFeedsBackEveryFrame)
{
    echo_holder echo;
    echo_create(&echo.state, 1, 1, 1, 500);  // 0 frames by the formula, so one
    ASSERT_EQ(echo.state->length, 1);
    // On the left: 1000, then 1000 + 500 = 1500, then 0 + 750, then 375. The echo feeds on the
    // output, not the input, so the sound goes on after the input has ended.
    int16_t audio[] = {1000, 800, 1000, 800, 0, 0, 0, 0};
    echo_process(echo.state, audio, 4);
    // y[n] = x[n] + y[n-1] / 2
    const int16_t want[] = {1000, 800, 1500, 1200, 750, 600, 375, 300};
    for (int i = 0; i < 8; i++) EXPECT_EQ(audio[i], want[i]) << "sample " << i;
}

TEST(EchoMixer, SplitBlocksGiveTheSameOutputAsOneBlock)
{
    // The fixed seed gives a build the same noise on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<int16_t> input(1152 * 2 * 4);
    for (auto& s : input) s = (int16_t)sample(random);
    for (int32_t type : {1, 2}) {
        // A delay shorter than a block, and one longer, so the ring wraps inside and across calls.
        for (int32_t ms : {5, 30}) {
            // 5 ms are 220 frames, less than the 1152 of a block; 30 ms are 1323, more than one.
            echo_holder whole, split;
            echo_create(&whole.state, type, 1, ms, 44100);
            echo_create(&split.state, type, 1, ms, 44100);
            std::vector<int16_t> a = input, b = input;
            for (size_t at = 0; at < input.size(); at += 1152 * 2) {
                echo_process(whole.state, a.data() + at, 1152);
                echo_process(split.state, b.data() + at, 576);
                // Offsets count samples, not frames: the second half starts 576 * 2 samples into
                // the block.
                echo_process(split.state, b.data() + at + 576 * 2, 576);
            }
            EXPECT_EQ(a, b) << "type " << type << ", " << ms << " ms";
            EXPECT_NE(a, input) << "the echo must have changed something";
            EXPECT_EQ(whole.state->position, split.state->position);
        }
    }
}

TEST(EchoMixer, ClearSilencesTheTailAndRewinds)
{
    echo_holder echo;
    echo_create(&echo.state, 2, 1, 1, 4000);  // four frames
    std::vector<int16_t> noise(14, 0);
    // Samples from 1000 to 14000, none of them 0, fill the whole ring, so any entry that
    // echo_clear misses shows up. Seven frames on a ring of four leave the position at 3.
    for (size_t i = 0; i < noise.size(); i++) noise[i] = (int16_t)(1000 * (int)(i + 1));
    echo_process(echo.state, noise.data(), 7);
    ASSERT_EQ(echo.state->position, 3);
    echo_clear(echo.state);
    EXPECT_EQ(echo.state->position, 0);
    for (int i = 0; i < 8; i++) EXPECT_EQ(echo.state->ring[i], 0);
    // The next `length` frames pass unchanged; the one after carries the first one's echo.
    int16_t audio[10] = {100, 200, 300, 400, 500, 600, 700, 800, 0, 0};
    echo_process(echo.state, audio, 5);
    // Type 2 crosses the sides: frame 0 was 100 and 200, so frame 4 gets half of 200 on the left
    // and half of 100 on the right.
    const int16_t want[10] = {100, 200, 300, 400, 500, 600, 700, 800, 100, 50};
    for (int i = 0; i < 10; i++) EXPECT_EQ(audio[i], want[i]) << "sample " << i;
}

TEST(EchoMixer, DestroyReleasesAndForgets)
{
    echo_state* echo = nullptr;
    echo_create(&echo, 1, 3, 200, 44100);
    ASSERT_NE(echo, nullptr);
    // The pointer is set to null through its address; the second call below depends on that, as it
    // would otherwise release the same state twice.
    echo_destroy(&echo);
    EXPECT_EQ(echo, nullptr);
    echo_destroy(&echo);  // a second destroy is harmless
}

}  // namespace
