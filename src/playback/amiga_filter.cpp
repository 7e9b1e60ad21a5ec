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
// unchanged (full scale comes out one under), and each output is off the exact filter by a
// few samples at most.
static const int16_t first_weights[3] = {8052, 12146, 4095};  // x[n], x[n-1], x[n-2]
static const int16_t a2_weight = 8474, a4_weight = 2192, a8_weight = 147;

// Samples of memory kept of each step. The plain kernel reads back at most sixteen; a wide
// kernel reads and writes the last two registers' worth.
enum { memory = 2 * amiga_filter_memory_frames };
static_assert(memory >= 64, "two 512-bit registers of samples");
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
    int16_t in[4 + 2 * piece_frames], v[memory + 2 * piece_frames], u[memory + 2 * piece_frames],
        t[memory + 2 * piece_frames];
    memcpy(in, state->input, sizeof state->input);
    memcpy(in + 4, x, sizeof(int16_t) * (size_t)samples);
    memcpy(v, state->sums[0], sizeof state->sums[0]);
    memcpy(u, state->sums[1], sizeof state->sums[1]);
    memcpy(t, state->sums[2], sizeof state->sums[2]);
    first_step_plain(in + 4, v + memory, samples);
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
// The wide kernels filter an even number (at least four) of whole groups of samples, a
// register's worth each, in place. Round g works out v for group g, u for g - 1, t for g - 2
// and y for g - 3, so that the four steps of a round do not wait on one another. Each step
// keeps its last two groups in a pair of registers and writes its result over the older one,
// so that two rounds in a row swap the pairs' roles instead of moving registers.
//
// The first rounds start from the memory: v of the two groups before the block, and u of the
// group before those; u and t of the groups in between are worked out again from them exactly
// as before. Group 0's inputs and the two frames before it are in `head`; later groups read
// theirs from `io`, which is written three groups behind the reading. The last rounds store
// the memory as each step finishes the block's last group.

// v for the group whose first sample is x[0]; x[-4] must be readable.
#define AMIGA_FILTER_FIRST_STEP(x) add(add(mulhrs(load(x), w0), mulhrs(load((x) - 2), w1)), mulhrs(load((x) - 4), w2))

// The four steps of a round, each writing over the older of its pair; a round is y to `out`,
// then t, u and v.
#define AMIGA_FILTER_Y(out, t_new, t_old) store(out, add(t_new, mulhrs(shift8(t_old, t_new), a8)));
#define AMIGA_FILTER_T(u_new, u_old, t_old) t_old = add(u_new, mulhrs(shift4(u_old, u_new), a4));
#define AMIGA_FILTER_U(v_new, v_old, u_old) u_old = add(v_new, mulhrs(shift2(v_old, v_new), a2));
#define AMIGA_FILTER_V(x, v_old) v_old = AMIGA_FILTER_FIRST_STEP(x);
#define AMIGA_FILTER_ROUND(x, out, v_new, v_old, u_new, u_old, t_new, t_old)                       \
    AMIGA_FILTER_Y(out, t_new, t_old)                                                              \
    AMIGA_FILTER_T(u_new, u_old, t_old)                                                            \
    AMIGA_FILTER_U(v_new, v_old, u_old)                                                            \
    AMIGA_FILTER_V(x, v_old)

// The first three rounds have no y to store (and round 0 no t worth having); the last three
// have no v, and the last two no u or neither u nor t.
#define AMIGA_FILTER_ROUNDS(vector)                                                                \
    const vector w0 = set1(first_weights[0]), w1 = set1(first_weights[1]), w2 = set1(first_weights[2]), \
                 a2 = set1(a2_weight), a4 = set1(a4_weight), a8 = set1(a8_weight);                 \
    const int16_t* newest = state->sums[0] + memory - lanes;                                       \
    vector v1 = load(newest), v2 = load(newest - lanes);                                           \
    vector u1 = load(state->sums[1] + memory - 2 * lanes), u2 = u1, t1 = set1(0), t2 = t1;         \
    AMIGA_FILTER_U(v1, v2, u2)                                                                     \
    AMIGA_FILTER_V(head + 4, v2)                                                                   \
    AMIGA_FILTER_T(u2, u1, t1)                                                                     \
    AMIGA_FILTER_U(v2, v1, u1)                                                                     \
    AMIGA_FILTER_V(io + lanes, v1)                                                                 \
    AMIGA_FILTER_T(u1, u2, t2)                                                                     \
    AMIGA_FILTER_U(v1, v2, u2)                                                                     \
    AMIGA_FILTER_V(io + 2 * lanes, v2)                                                             \
    AMIGA_FILTER_ROUND(io + 3 * lanes, io, v2, v1, u2, u1, t2, t1)                                 \
    for (int32_t g = 4; g < groups; g += 2) {                                                      \
        AMIGA_FILTER_ROUND(io + lanes * g, io + lanes * (g - 3), v1, v2, u1, u2, t1, t2)           \
        AMIGA_FILTER_ROUND(io + lanes * (g + 1), io + lanes * (g - 2), v2, v1, u2, u1, t2, t1)     \
    }                                                                                              \
    store(state->sums[0] + memory - lanes, v1);                                                    \
    store(state->sums[0] + memory - 2 * lanes, v2);                                                \
    AMIGA_FILTER_Y(io + lanes * (groups - 3), t1, t2)                                              \
    AMIGA_FILTER_T(u1, u2, t2)                                                                     \
    AMIGA_FILTER_U(v1, v2, u2)                                                                     \
    store(state->sums[1] + memory - lanes, u2);                                                    \
    store(state->sums[1] + memory - 2 * lanes, u1);                                                \
    AMIGA_FILTER_Y(io + lanes * (groups - 2), t2, t1)                                              \
    AMIGA_FILTER_T(u2, u1, t1)                                                                     \
    store(state->sums[2] + memory - lanes, t1);                                                    \
    store(state->sums[2] + memory - 2 * lanes, t2);                                                \
    AMIGA_FILTER_Y(io + lanes * (groups - 1), t1, t2)

namespace avx2 {
enum { lanes = 16 };
#define TARGET __attribute__((target("avx2"), always_inline)) static inline
TARGET __m256i set1(int16_t w) { return _mm256_set1_epi16(w); }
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

__attribute__((target("avx2"))) static void groups(amiga_filter_state* state, const int16_t* head, int16_t* io,
                                                    int32_t groups)
{
    AMIGA_FILTER_ROUNDS(__m256i)
}
}  // namespace avx2

namespace avx512 {
enum { lanes = 32 };
#define TARGET __attribute__((target("avx512bw"), always_inline)) static inline
TARGET __m512i set1(int16_t w) { return _mm512_set1_epi16(w); }
TARGET __m512i load(const int16_t* p) { return _mm512_loadu_si512(p); }
TARGET void store(int16_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
TARGET __m512i add(__m512i a, __m512i b) { return _mm512_add_epi16(a, b); }
TARGET __m512i mulhrs(__m512i a, __m512i b) { return _mm512_mulhrs_epi16(a, b); }
// A frame is one 32-bit lane, so a move by whole frames is one lane shift across the pair.
// (The zero-masked forms say what the lanes not written hold, which the plain ones leave open.)
TARGET __m512i shift2(__m512i before, __m512i group) { return _mm512_maskz_alignr_epi32(0xffff, group, before, 14); }
TARGET __m512i shift4(__m512i before, __m512i group) { return _mm512_maskz_alignr_epi32(0xffff, group, before, 12); }
TARGET __m512i shift8(__m512i before, __m512i group) { return _mm512_maskz_alignr_epi32(0xffff, group, before, 8); }
#undef TARGET

__attribute__((target("avx512bw"))) static void groups(amiga_filter_state* state, const int16_t* head, int16_t* io,
                                                        int32_t groups)
{
    AMIGA_FILTER_ROUNDS(__m512i)
}
}  // namespace avx512
#undef AMIGA_FILTER_ROUNDS
#undef AMIGA_FILTER_ROUND
#undef AMIGA_FILTER_V
#undef AMIGA_FILTER_U
#undef AMIGA_FILTER_T
#undef AMIGA_FILTER_Y
#undef AMIGA_FILTER_FIRST_STEP

static int32_t lanes_of(amiga_filter_kernel kernel)
{
    return kernel == amiga_filter_avx512 ? (int32_t)avx512::lanes : (int32_t)avx2::lanes;
}

// An even number of whole groups by a wide kernel, then what is left by the plain one.
static void process_wide(amiga_filter_kernel kernel, amiga_filter_state* state, int16_t* frames, int32_t count)
{
    int32_t lanes = lanes_of(kernel), samples = 2 * count, groups = samples / lanes / 2 * 2;
    int32_t whole = groups * lanes;
    int16_t head[4 + avx512::lanes], input_after[4];
    memcpy(head, state->input, sizeof state->input);
    memcpy(head + 4, frames, (size_t)lanes * sizeof(int16_t));
    // The input's memory at the end of the whole groups, before they are overwritten.
    memcpy(input_after, frames + whole - 4, sizeof input_after);
    if (kernel == amiga_filter_avx512)
        avx512::groups(state, head, frames, groups);
    else
        avx2::groups(state, head, frames, groups);
    memcpy(state->input, input_after, sizeof input_after);
    filter_plain(state, frames + whole, samples - whole);
}

// Only kernels whose registers the operating system saves count, and the processor checks
// include that. 64-bit Windows is left out because GCC there cannot align the stack for the
// wide values it spills. Worked out once; any thread may be first, and all find the same.
static bool processor_runs(amiga_filter_kernel kernel)
{
#if defined(_WIN64)
    (void)kernel;
    return false;
#else
    static std::atomic<int> known{-1};
    int runs = known.load(std::memory_order_relaxed);
    if (runs < 0) {
        __builtin_cpu_init();
        runs = (__builtin_cpu_supports("avx2") ? 1 << amiga_filter_avx2 : 0) |
               (__builtin_cpu_supports("avx512bw") ? 1 << amiga_filter_avx512 : 0);
        known.store(runs, std::memory_order_relaxed);
    }
    return (runs >> kernel) & 1;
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
    return amiga_filter_kernel_runs(amiga_filter_avx512) ? amiga_filter_avx512
           : amiga_filter_kernel_runs(amiga_filter_avx2) ? amiga_filter_avx2
                                                          : amiga_filter_plain;
}

static void process_kernel(amiga_filter_kernel kernel, amiga_filter_state* state, int16_t* frames, int32_t count)
{
    if (!state || !frames || count <= 0) return;
#ifdef AMIGA_FILTER_X86
    // A block shorter than four registers of samples is left to the plain kernel.
    if (kernel != amiga_filter_plain && 2 * count >= 4 * lanes_of(kernel)) {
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
