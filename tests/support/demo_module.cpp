// "Quaverly demo": melody, bass, arpeggio and drums from generated waveforms, written out as
// lists of eighth notes so that the tune can be read and changed here.
#include "support/demo_module.h"

#include <string.h>

namespace {

const int tracks = 4;
const int rows_per_bar = 16;
const int rows_per_slot = 2;  // one slot is an eighth note (a quaver)

enum demo_instrument { lead = 1, bass, kick, snare, hihat, arp };
enum demo_track { lead_track, bass_track, drum_track, arp_track };

const uint8_t command_misc = 0x0F;
const uint8_t param_note_off = 0xFF;

// A bar of the tune: its chord (root and the three chord tones above it, MIDI keys) and the
// lead melody as eight slot texts: a note such as "E5" or "G#4", "-" to hold, "." to stop.
struct demo_bar {
    int bass_root;
    int chord[4];
    const char* melody[8];
};

// Minor theme: Am F C G | Am F G E.
const demo_bar theme[8] = {
    {45, {57, 60, 64, 69}, {"E5", "-", "C5", "-", "A4", "-", "C5", "E5"}},
    {41, {53, 57, 60, 65}, {"F5", "-", "E5", "-", "C5", "-", "A4", "-"}},
    {48, {60, 64, 67, 72}, {"G5", "-", "E5", "-", "C5", "-", "E5", "G5"}},
    {43, {55, 59, 62, 67}, {"D5", "-", "-", "-", "B4", "-", "G4", "-"}},
    {45, {57, 60, 64, 69}, {"A4", "C5", "E5", "-", "A5", "-", "G5", "-"}},
    {41, {53, 57, 60, 65}, {"F5", "-", "E5", "-", "D5", "-", "C5", "-"}},
    {43, {55, 59, 62, 67}, {"B4", "-", "D5", "-", "G5", "-", "F5", "-"}},
    {40, {52, 56, 59, 64}, {"E5", "-", "B4", "-", "G#4", "-", ".", "."}},
};

// Major tune: C G Am F C G.
const demo_bar bright[6] = {
    {48, {60, 64, 67, 72}, {"C5", "-", "E5", "-", "G5", "-", "E5", "-"}},
    {43, {55, 59, 62, 67}, {"D5", "-", "G5", "-", "B4", "-", "D5", "-"}},
    {45, {57, 60, 64, 69}, {"C5", "-", "A4", "-", "E5", "-", "C5", "-"}},
    {41, {53, 57, 60, 65}, {"A4", "-", "C5", "-", "F5", "-", "E5", "D5"}},
    {48, {60, 64, 67, 72}, {"E5", "-", "G5", "-", "C6", "-", "G5", "-"}},
    {43, {55, 59, 62, 67}, {"B4", "-", "D5", "-", "G4", "-", ".", "."}},
};

// Quiet close: Dm G C Am, with the drums thinned out.
const demo_bar close[4] = {
    {38, {50, 53, 57, 62}, {"F5", "-", "-", "-", "E5", "-", "D5", "-"}},
    {43, {55, 59, 62, 67}, {"B4", "-", "-", "-", "D5", "-", "-", "-"}},
    {48, {60, 64, 67, 72}, {"E5", "-", "-", "-", "G5", "-", "E5", "-"}},
    {45, {57, 60, 64, 69}, {"C5", "-", "-", "-", "A4", "-", "-", "."}},
};

// "C5" → 72, "G#4" → 68; 0 for anything else.
int midi_key(const char* text)
{
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text[0] < 'A' || text[0] > 'G') return 0;
    int key = semitones[text[0] - 'A'];
    const char* octave = text + 1;
    if (*octave == '#') {
        key++;
        octave++;
    }
    return 12 * (*octave - '0' + 1) + key;
}

void set_note(std::vector<med_cell>& cells, int row, int track, int key, int instrument)
{
    med_cell& cell = cells[(size_t)(row * tracks + track)];
    cell.note = med_note(med_format_mmd3, key);
    cell.instrument = (uint8_t)instrument;
}

void set_note_off(std::vector<med_cell>& cells, int row, int track)
{
    med_cell& cell = cells[(size_t)(row * tracks + track)];
    cell.command = command_misc;
    cell.param = param_note_off;
}

std::vector<med_cell> compose(const demo_bar* bars, int bar_count, bool full_drums)
{
    std::vector<med_cell> cells((size_t)(bar_count * rows_per_bar * tracks));
    for (int b = 0; b < bar_count; b++) {
        const demo_bar& bar = bars[b];
        const int top = b * rows_per_bar;
        for (int slot = 0; slot < 8; slot++) {
            const char* text = bar.melody[slot];
            int row = top + slot * rows_per_slot;
            if (strcmp(text, ".") == 0) set_note_off(cells, row, lead_track);
            else if (midi_key(text)) set_note(cells, row, lead_track, midi_key(text), lead);
        }
        // Bass: root, root, fifth, root, octave, fifth.
        const int bass_rows[6] = {0, 4, 8, 10, 12, 14};
        const int bass_steps[6] = {0, 0, 7, 0, 12, 7};
        for (int i = 0; i < 6; i++) set_note(cells, top + bass_rows[i], bass_track, bar.bass_root + bass_steps[i], bass);
        // Arpeggio in quavers: up and down the chord.
        const int arp_order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
        for (int slot = 0; slot < 8; slot++) set_note(cells, top + slot * rows_per_slot, arp_track, bar.chord[arp_order[slot]], arp);
        // Drums: kick on beats 1 and 3, snare on 2 and 4, hi-hat on the off-beats.
        set_note(cells, top + 0, drum_track, 36, kick);
        set_note(cells, top + 8, drum_track, 36, kick);
        if (full_drums) {
            set_note(cells, top + 4, drum_track, 72, snare);
            set_note(cells, top + 12, drum_track, 72, snare);
        }
        for (int row = 2; row < rows_per_bar; row += 4) set_note(cells, top + row, drum_track, 84, hihat);
    }
    return cells;
}

med_instrument make_instrument(const char* name, med_waveform waveform, int length, bool looped, bool fade, int volume, int amplitude)
{
    med_instrument instrument;
    instrument.name = name;
    instrument.waveform = waveform;
    instrument.cycle_length = 32;
    instrument.length = length;
    instrument.looped = looped;
    instrument.fade = fade;
    instrument.volume = volume;
    instrument.amplitude = amplitude;
    return instrument;
}

}  // namespace

med_module_design quaverly_demo_design()
{
    med_module_design design;
    design.format = med_format_mmd3;
    design.name = "Quaverly demo";
    design.annotation =
        "Quaverly demo: three short songs for the velloq MED/OctaMED player.\n"
        "1. Theme (A minor), 2. Bright (C major), 3. Close (D minor).\n"
        "Square lead, saw bass, sine arpeggio and noise drums, all generated waveforms.\n"
        "Mixing: normal echo, depth 3, 240 ms; stereo separation 2.\n";
    design.channels = tracks;
    design.tempo = 125;
    design.ticks_per_row = 6;
    design.rows_per_block = 64;
    design.instruments = {
        make_instrument("lead square", med_wave_square, 0, true, false, 34, 60),
        make_instrument("bass saw", med_wave_saw, 0, true, false, 44, 90),
        make_instrument("kick", med_wave_kick, 3200, false, true, 64, 100),
        make_instrument("snare", med_wave_noise, 2400, false, true, 30, 80),
        make_instrument("hihat", med_wave_noise, 1200, false, true, 16, 60),
        make_instrument("arp sine", med_wave_sine, 0, true, false, 30, 100),
    };
    design.instruments[hihat - 1].seed = 7;
    static_assert(sizeof theme / sizeof theme[0] == quaverly_demo_song_bars[0], "theme length");
    static_assert(sizeof bright / sizeof bright[0] == quaverly_demo_song_bars[1], "bright length");
    static_assert(sizeof close / sizeof close[0] == quaverly_demo_song_bars[2], "close length");
    design.song_rows.clear();
    for (int bars : quaverly_demo_song_bars) design.song_rows.push_back(bars * rows_per_bar);
    design.song_notes = {compose(theme, quaverly_demo_song_bars[0], true), compose(bright, quaverly_demo_song_bars[1], true),
                       compose(close, quaverly_demo_song_bars[2], false)};
    design.echo_type = 1;
    design.echo_depth = 3;
    design.echo_length = 240;
    design.stereo_separation = 2;
    design.song_flags = 0x02;  // free pan
    design.track_pans = true;
    design.track_pan_values = {-6, 0, 0, 6};
    return design;
}
