// Generated instrument samples. Integer arithmetic only, so that every platform (x87 or SSE,
// any libm) produces the same bytes and the committed demo module cannot drift.
#include "support/med_writer.h"

namespace {

const int64_t half_cycle = 32768;  // phase units in half a cycle

// Bhaskara's approximation of sin over one half cycle, in 1/65536 units (0..65536).
int64_t half_sine(int64_t phase_in_half)
{
    int64_t product = phase_in_half * (half_cycle - phase_in_half);
    return 16 * product * 65536 / (5 * half_cycle * half_cycle - 4 * product);
}

// One cycle is 65536 phase units; returns -65536..65536.
int64_t periodic_value(med_waveform waveform, int64_t phase)
{
    phase &= 65535;
    switch (waveform) {
    case med_wave_square: return phase < half_cycle ? 65536 : -65536;
    case med_wave_saw: return phase * 2 - 65536;
    case med_wave_triangle:
        return phase < half_cycle ? phase * 4 - 65536 : 65536 * 3 - phase * 4;
    case med_wave_sine:
    case med_wave_kick:
    default:
        return phase < half_cycle ? half_sine(phase) : -half_sine(phase - half_cycle);
    }
}

int sample_length(const med_instrument& instrument)
{
    int cycle = instrument.cycle_length < 2 ? 2 : instrument.cycle_length;
    int length = instrument.length > 0 ? instrument.length : cycle * 64;
    return (length + 1) & ~1;
}

}  // namespace

std::vector<uint8_t> med_instrument_sample(const med_instrument& instrument)
{
    const int length = sample_length(instrument);
    const int64_t cycle = instrument.cycle_length < 2 ? 2 : instrument.cycle_length;
    const int64_t peak = 127 * (int64_t)(instrument.amplitude < 1 ? 1 : instrument.amplitude > 100 ? 100 : instrument.amplitude) / 100;
    std::vector<uint8_t> out((size_t)length);
    uint32_t noise = instrument.seed;
    int64_t phase = 0;
    for (int i = 0; i < length; i++) {
        const int64_t left = length - i;  // samples left, for the envelopes
        int64_t value;
        if (instrument.waveform == med_wave_noise) {
            noise = noise * 1664525u + 1013904223u;
            value = ((int64_t)(noise >> 16) - 32768) * 2;
        } else if (instrument.waveform == med_wave_kick) {
            value = periodic_value(instrument.waveform, phase);
            // Starts four times higher and falls to its base pitch over the first half.
            int64_t falling = left * 2 > length ? left * 2 - length : 0;
            phase += (65536 / cycle) * (length + 3 * falling) / length;
        } else {
            value = periodic_value(instrument.waveform, (int64_t)i * 65536 / cycle);
        }
        int64_t level = value * peak / 65536;
        if (instrument.fade || instrument.waveform == med_wave_kick)
            level = level * left * left / ((int64_t)length * length);
        out[(size_t)i] = (uint8_t)(int8_t)level;
    }
    return out;
}

std::vector<med_instrument> med_design_instruments(const med_module_design& design)
{
    if (!design.with_samples) return {};
    if (!design.instruments.empty()) return design.instruments;
    med_instrument tone;
    tone.name = design.instrument_name;
    return {tone};
}
