// Entry points of the module writer: format dispatch and writing to files.
#include "support/med_writer.h"

#include <stdio.h>

#include "support/med_writer_internal.h"

std::vector<uint8_t> write_med_module(const med_module_design& design)
{
    switch (design.format) {
    case med_format_med2: return write_med2_module(design);
    case med_format_med3: return write_med3_module(design);
    case med_format_med4: return write_med4_module(design);
    default: return write_mmd_module(design);
    }
}

bool write_bytes_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty vector may have a null data pointer, so fwrite is skipped and an empty file counts
    // as success.
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only on closing, so a write error can first show here.
    if (fclose(file) != 0) ok = false;
    return ok;
}

bool write_med_file(const std::string& path, const med_module_design& design)
{
    return write_bytes_file(path, write_med_module(design));
}

bool write_med2_with_instruments(const std::string& folder, const std::string& module_file,
                                 const med_module_design& design, bool with_instruments)
{
    med_module_design med2 = design;
    // Set on the copy, so a description of another format can be passed and stays unchanged.
    med2.format = med_format_med2;
    if (!write_med_file(folder + "/" + module_file, med2)) return false;
    if (!with_instruments) return true;
    // Stops at the first failure and leaves the files already written. Instruments that share a
    // name share one file, and the last one's samples remain in it.
    for (const med_instrument& instrument : med_design_instruments(med2))
        if (!write_bytes_file(folder + "/" + instrument.name, med_instrument_sample(instrument))) return false;
    return true;
}
