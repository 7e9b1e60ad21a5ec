#include "playback/amiga_filter.h"

#include <string.h>

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AMIGA_FILTER_X86 1
#endif

// The A500's fixed first-order RC low-pass after Paula: R = 360 ohm, C = 0.1 uF, so
// fc = 1 / (2 pi R C) ~ 4421 Hz. Made digital at 44100 Hz by the bilinear transform with the
// corner kept in place: K = tan(pi fc / 44100) = 0.32578, y[n] = b (x[n] + x[n-1]) + a y[n-1]
// with b = K / (1 + K) = 0.24573 and a = (1 - K) / (1 + K) = 0.50854. That gives about
// -0.05 dB at 500 Hz, -3 dB at 4421 Hz, -6.9 dB at 8 kHz and -9 dB at 10 kHz.
//
// Run as written, every output waits for the one before it. Its impulse response is
// b (1 + z^-1) (1 + a z^-1 + a^2 z^-2 + ...), and the sum of the first sixteen powers of a
// factors as (1 + a z^-1)(1 + a^2 z^-2)(1 + a^4 z^-4)(1 + a^8 z^-8). So the filter is taken
// as four steps over the whole block, none of which depends on its own earlier outputs:
//   v[n] = b x[n] + b (1 + a) x[n-1] + a b x[n-2]
//   u[n] = v[n] + a^2 v[n-2]
//   t[n] = u[n] + a^4 u[n-4]
//   y[n] = t[n] + a^8 t[n-8]
// What is left out, a^16 and beyond, adds under 0.7 of a sample at full scale. On processors
// with 256- or 512-bit registers each step runs sixteen or thirty-two samples side by side.
//
// Weights are in 1/32768ths. Every product is rounded on its own to a whole sample,
// (x w + 16384) >> 15, which is what the processors' 16-bit rounding multiply (pmulhrsw) does,
// so every kernel, build and processor gives the same output. The weights are all positive,
// so each step can only rise with its inputs, and the largest output of any step is the one
// for a constant full-scale input: 32766, and -32766 at the other end (b (1 + a) was taken
// one down, from 12147, to leave that room). No 16-bit sum can wrap. A steady level passes
// unchanged, and each output is off the exact filter by a few samples at most.
static const int16_t first_weights[3] = {8052, 12146, 4095};  // x[n], x[n-1], x[n-2]
static const int16_t a2_weight = 8474, a4_weight = 2192, a8_weight = 147;

// Samples of memory each step keeps: the last step looks back eight frames, the others less.
enum { memory = 2 * amiga_filter_memory_frames };
static_assert(memory >= 16, "the last step looks back sixteen samples");
// Frames filtered per pass through the work buffers: one decode block.
enum { piece_frames = 576 };

void amiga_filter_reset(amiga_filter_state* state)
{
    if (!state) return;
    memset(state, 0, sizeof *state);
}

static inline int16_t rounded_product(int16_t x, int16_t weight)
{
    return (int16_t)(((int32_t)x * weight + 16384) >> 15);
}

// ---- the two shapes of step, one sample at a time ------------------------------------------

// v[i] for i in [0, n); x[-4] must be readable.
static void first_step_plain(const int16_t* x, int16_t* v, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        v[i] = (int16_t)(rounded_product(x[i], first_weights[0]) + rounded_product(x[i - 2], first_weights[1]) +
                         rounded_product(x[i - 4], first_weights[2]));
}

// out[i] = in[i] + weight * in[i - back] for i in [0, n); in[-back] must be readable.
static void later_step_plain(const int16_t* in, int16_t* out, int32_t n, int32_t back, int16_t weight)
{
    for (int32_t i = 0; i < n; i++) out[i] = (int16_t)(in[i] + rounded_product(in[i - back], weight));
}

// The plain kernel over at most piece_frames frames. Each step's buffer starts with that
// step's memory, so that its first outputs can look back into the block before.
static void filter_plain_piece(amiga_filter_state* state, int16_t* x, int32_t samples)
{
    int16_t in[memory + 2 * piece_frames], v[memory + 2 * piece_frames], u[memory + 2 * piece_frames],
        t[memory + 2 * piece_frames];
    memcpy(in, state->input, sizeof state->input);
    memcpy(in + memory, x, sizeof(int16_t) * (size_t)samples);
    memcpy(v, state->sums[0], sizeof state->sums[0]);
    memcpy(u, state->sums[1], sizeof state->sums[1]);
    memcpy(t, state->sums[2], sizeof state->sums[2]);
    first_step_plain(in + memory, v + memory, samples);
    later_step_plain(v + memory, u + memory, samples, 4, a2_weight);
    later_step_plain(u + memory, t + memory, samples, 8, a4_weight);
    later_step_plain(t + memory, x, samples, 16, a8_weight);
    // The newest samples of each, which reach back into the memory for a short piece.
    memcpy(state->input, in + samples, sizeof state->input);
    memcpy(state->sums[0], v + samples, sizeof state->sums[0]);
    memcpy(state->sums[1], u + samples, sizeof state->sums[1]);
    memcpy(state->sums[2], t + samples, sizeof state->sums[2]);
}

static void filter_plain(amiga_filter_state* state, int16_t* x, int32_t samples)
{
    for (int32_t at = 0; at < samples; at += 2 * piece_frames) {
        int32_t n = samples - at < 2 * piece_frames ? samples - at : 2 * piece_frames;
        filter_plain_piece(state, x + at, n);
    }
}

#ifdef AMIGA_FILTER_X86
// ---- the same steps, many samples at a time -------------------------------------------------
// The wide kernels filter whole groups of samples (one register's worth) in place. Each round
// works out v for group g, u for g - 1, t for g - 2 and y for g - 3, so that the four steps of
// a round do not wait on one another. Before a round, v1 and v2 hold the last two groups of v
// worked out, u1 and u2 those of u, and t1 and t2 those of t. Group 0's inputs and the two
// frames before it are in `head`; later groups read theirs from `io`, which is written three
// groups behind the reading. On the way in and out, `sums` is the state's memory of v, u and t.

// v for the group whose first sample is x[0]; x[-4] must be readable.
#define AMIGA_FILTER_FIRST_STEP(load_x, x) add(add(mulhrs(load_x(x), w0), mulhrs(load_x((x) - 2), w1)), mulhrs(load_x((x) - 4), w2))

// One round for group g, the first three and the last three of them: the flags say which of
// its four steps have a group to work on. The newest of each pair is v1, u1 and t1.
#define AMIGA_FILTER_EDGE_ROUND(vector, load_x, g, do_y, do_t, do_u, do_v)                          \
    {                                                                                               \
        if (do_y) store(io + lanes * ((g) - 3), add(t1, mulhrs(shift8(t2, t1), a8)));                 \
        if (do_t) {                                                                                 \
            vector t = add(u1, mulhrs(shift4(u2, u1), a4));                                         \
            t2 = t1;                                                                                \
            t1 = t;                                                                                 \
        }                                                                                           \
        if (do_u) {                                                                                 \
            vector u = add(v1, mulhrs(shift2(v2, v1), a2));                                         \
            u2 = u1;                                                                                \
            u1 = u;                                                                                 \
        }                                                                                           \
        if (do_v) {                                                                                 \
            vector v = AMIGA_FILTER_FIRST_STEP(load_x, (g) ? io + lanes * (g) : head + 4);          \
            v2 = v1;                                                                                \
            v1 = v;                                                                                 \
        }                                                                                           \
    }

// A round with all four steps, writing each step's result over the older of its pair, so that
// two rounds in a row swap the pairs' roles instead of moving registers.
#define AMIGA_FILTER_FULL_ROUND(g, v_new, v_old, u_new, u_old, t_new, t_old)                        \
    store(io + lanes * ((g) - 3), add(t_new, mulhrs(shift8(t_old, t_new), a8)));                    \
    t_old = add(u_new, mulhrs(shift4(u_old, u_new), a4));                                           \
    u_old = add(v_new, mulhrs(shift2(v_old, v_new), a2));                                           \
    v_old = AMIGA_FILTER_FIRST_STEP(load, io + lanes * (g));

#define AMIGA_FILTER_ROUNDS(vector, load_x, memory_of, store_memory)                                \
    vector v1 = memory_of(sums[0]), u1 = memory_of(sums[1]), t1 = memory_of(sums[2]);             \
    vector v2 = v1, u2 = u1, t2 = t1;                                                              \
    int32_t g = 0;                                                                                 \
    for (; g < 3 && g < groups + 3; g++)                                                           \
        AMIGA_FILTER_EDGE_ROUND(vector, load_x, g, g >= 3 && g < groups + 3, g >= 2 && g < groups + 2, \
                                g >= 1 && g < groups + 1, g < groups)                              \
    for (; g + 1 < groups; g += 2) {                                                               \
        AMIGA_FILTER_FULL_ROUND(g, v1, v2, u1, u2, t1, t2)                                         \
        AMIGA_FILTER_FULL_ROUND(g + 1, v2, v1, u2, u1, t2, t1)                                     \
    }                                                                                              \
    for (; g < groups + 3; g++)                                                                    \
        AMIGA_FILTER_EDGE_ROUND(vector, load_x, g, g >= 3, g >= 2 && g < groups + 2, g >= 1 && g < groups + 1, \
                                g < groups)                                                        \
    store_memory(sums[0], v1);                                                                     \
    store_memory(sums[1], u1);                                                                     \
    store_memory(sums[2], t1);

namespace avx2 {
enum { lanes = 16 };
#define TARGET __attribute__((target("avx2"), always_inline)) static inline
TARGET __m256i load(const int16_t* p) { return _mm256_loadu_si256((const __m256i*)p); }
TARGET void store(int16_t* p, __m256i v) { _mm256_storeu_si256((__m256i*)p, v); }
TARGET __m256i add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
TARGET __m256i mulhrs(__m256i a, __m256i b) { return _mm256_mulhrs_epi16(a, b); }
// The group with everything moved two, four or eight frames later, the group before
// filling in.
TARGET __m256i shift2(__m256i before, __m256i group)
{
    return _mm256_alignr_epi8(group, _mm256_permute2x128_si256(before, group, 0x21), 8);
}
TARGET __m256i shift4(__m256i before, __m256i group) { return _mm256_permute2x128_si256(before, group, 0x21); }
TARGET __m256i shift8(__m256i before, __m256i) { return before; }
#undef TARGET

__attribute__((target("avx2"))) static void groups(int16_t (*sums)[memory], const int16_t* head, int16_t* io,
                                                    int32_t groups)
{
    const __m256i w0 = _mm256_set1_epi16(first_weights[0]), w1 = _mm256_set1_epi16(first_weights[1]),
                  w2 = _mm256_set1_epi16(first_weights[2]), a2 = _mm256_set1_epi16(a2_weight),
                  a4 = _mm256_set1_epi16(a4_weight), a8 = _mm256_set1_epi16(a8_weight);
    AMIGA_FILTER_ROUNDS(__m256i, load, load, store)
}
}  // namespace avx2

namespace avx512 {
enum { lanes = 32 };
#define TARGET __attribute__((target("avx512bw"), always_inline)) static inline
TARGET __m512i load(const int16_t* p) { return _mm512_loadu_si512(p); }
TARGET void store(int16_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
TARGET __m512i add(__m512i a, __m512i b) { return _mm512_add_epi16(a, b); }
TARGET __m512i mulhrs(__m512i a, __m512i b) { return _mm512_mulhrs_epi16(a, b); }
// A frame is one 32-bit lane, so a move by whole frames is one lane shift across the pair.
// (The zero-masked forms say what the lanes not written hold, which the plain ones leave open.)
TARGET __m512i shift2(__m512i before, __m512i group) { return _mm512_maskz_alignr_epi32(0xffff, group, before, 14); }
TARGET __m512i shift4(__m512i before, __m512i group) { return _mm512_maskz_alignr_epi32(0xffff, group, before, 12); }
TARGET __m512i shift8(__m512i before, __m512i group) { return _mm512_maskz_alignr_epi32(0xffff, group, before, 8); }
// The memory is the last eight frames: the upper half of a register, read and written with
// the lower half masked off.
TARGET __m512i memory_of(const int16_t* p) { return _mm512_maskz_loadu_epi16(0xffff0000u, p - 16); }
TARGET void store_memory(int16_t* p, __m512i v) { _mm512_mask_storeu_epi16(p - 16, 0xffff0000u, v); }
#undef TARGET

__attribute__((target("avx512bw"))) static void groups(int16_t (*sums)[memory], const int16_t* head, int16_t* io,
                                                        int32_t groups)
{
    const __m512i w0 = _mm512_set1_epi16(first_weights[0]), w1 = _mm512_set1_epi16(first_weights[1]),
                  w2 = _mm512_set1_epi16(first_weights[2]), a2 = _mm512_set1_epi16(a2_weight),
                  a4 = _mm512_set1_epi16(a4_weight), a8 = _mm512_set1_epi16(a8_weight);
    AMIGA_FILTER_ROUNDS(__m512i, load, memory_of, store_memory)
}
}  // namespace avx512
#undef AMIGA_FILTER_ROUNDS
#undef AMIGA_FILTER_FULL_ROUND
#undef AMIGA_FILTER_EDGE_ROUND
#undef AMIGA_FILTER_FIRST_STEP

// Whole groups by a wide kernel, then what is left by the plain one.
static void process_wide(amiga_filter_kernel kernel, amiga_filter_state* state, int16_t* frames, int32_t count)
{
    int32_t lanes = kernel == amiga_filter_avx512 ? (int32_t)avx512::lanes : (int32_t)avx2::lanes;
    int32_t samples = 2 * count, whole = samples - samples % lanes;
    int16_t head[4 + avx512::lanes], input_after[memory];
    memcpy(head, state->input + memory - 4, 4 * sizeof(int16_t));
    memcpy(head + 4, frames, (size_t)lanes * sizeof(int16_t));
    // The input's memory at the end of the whole groups, before they are overwritten.
    memcpy(input_after, frames + whole - memory, sizeof input_after);
    if (kernel == amiga_filter_avx512)
        avx512::groups(state->sums, head, frames, whole / lanes);
    else
        avx2::groups(state->sums, head, frames, whole / lanes);
    memcpy(state->input, input_after, sizeof input_after);
    filter_plain(state, frames + whole, samples - whole);
}

// Only kernels whose registers the operating system saves count, and the processor checks
// include that. 64-bit Windows is left out because GCC there cannot align the stack for the
// wide values it spills.
static bool processor_runs(amiga_filter_kernel kernel)
{
#if defined(_WIN64)
    (void)kernel;
    return false;
#else
    __builtin_cpu_init();
    if (kernel == amiga_filter_avx2) return __builtin_cpu_supports("avx2");
    return kernel == amiga_filter_avx512 && __builtin_cpu_supports("avx512bw");
#endif
}
#endif

bool amiga_filter_kernel_runs(amiga_filter_kernel kernel)
{
    if (kernel == amiga_filter_plain) return true;
#ifdef AMIGA_FILTER_X86
    return processor_runs(kernel);
#else
    return false;
#endif
}

static amiga_filter_kernel best_kernel(void)
{
    // Worked out once; any thread may be first, and all of them find the same answer.
    static std::atomic<int> known{-1};
    int kernel = known.load(std::memory_order_relaxed);
    if (kernel < 0) {
        kernel = amiga_filter_kernel_runs(amiga_filter_avx512) ? amiga_filter_avx512
                 : amiga_filter_kernel_runs(amiga_filter_avx2) ? amiga_filter_avx2
                                                                : amiga_filter_plain;
        known.store(kernel, std::memory_order_relaxed);
    }
    return (amiga_filter_kernel)kernel;
}

static void process_kernel(amiga_filter_kernel kernel, amiga_filter_state* state, int16_t* frames, int32_t count)
{
    if (!state || !frames || count <= 0) return;
#ifdef AMIGA_FILTER_X86
    // A block shorter than one register of samples is left to the plain kernel.
    int32_t lanes = kernel == amiga_filter_avx512 ? (int32_t)avx512::lanes : (int32_t)avx2::lanes;
    if (kernel != amiga_filter_plain && 2 * count >= lanes) {
        process_wide(kernel, state, frames, count);
        return;
    }
#endif
    filter_plain(state, frames, 2 * count);
}

void amiga_filter_process_with(amiga_filter_kernel kernel, amiga_filter_state* state, int16_t* frames, int32_t count)
{
    process_kernel(amiga_filter_kernel_runs(kernel) ? kernel : amiga_filter_plain, state, frames, count);
}

void amiga_filter_process(amiga_filter_state* state, int16_t* frames, int32_t count)
{
    process_kernel(best_kernel(), state, frames, count);
}
