// Note numbers by pitch: libxmp's formats place MED note numbers at different octaves.
#include "support/med_writer.h"

uint8_t med_note(med_format format, int midi_key)
{
    int note, lowest, highest;
    switch (format) {
    case med_format_med4: return 0;
    case med_format_mmd3:
        note = midi_key - 23;
        lowest = 13;
        highest = 96;
        break;
    default:
        note = midi_key - 47;
        lowest = 1;
        highest = 36;
        break;
    }
    return note >= lowest && note <= highest ? (uint8_t)note : 0;
}
