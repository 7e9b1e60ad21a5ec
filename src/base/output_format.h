// The one audio format the plug-in renders and hands the player's output: 44.1 kHz, 16-bit,
// stereo. Lengths and clocks count frames of this rate.
#pragma once

enum {
    output_rate_hz = 44100,
    output_channels = 2,
    output_bits = 16,
    output_frame_bytes = output_channels * output_bits / 8,
};
