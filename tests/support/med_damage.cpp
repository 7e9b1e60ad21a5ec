// Where the parts of an MMD module lie, and damaged copies of a module.
#include "support/med_writer.h"

#include <string.h>

#include "support/byte_buffer.h"

namespace {

// A pointer is kept only if the 4 bytes it names lie inside the module.
uint32_t pointer_inside(const std::vector<uint8_t>& module, uint32_t position)
{
    // Position 0 means the part is absent. The sum is taken in 64 bits because 0xFFFFFFFE + 4
    // would wrap to 2 in 32 bits and pass as inside.
    return position != 0 && (uint64_t)position + 4 <= module.size() ? position : 0;
}

}  // namespace

med_layout med_module_layout(const std::vector<uint8_t>& module)
{
    med_layout layout;
    memset(&layout, 0, sizeof layout);
    layout.file_size = (uint32_t)module.size();
    // The size test must come first: it keeps the identifier check and the header reads up to byte
    // 35 within the module.
    if (module.size() < 52 || memcmp(module.data(), "MMD", 3) != 0 || module[3] < '0' || module[3] > '3') return layout;
    const bool mmd2_up = module[3] >= '2';
    layout.song_offset = pointer_inside(module, get_be32(module, 8));
    layout.block_array_offset = pointer_inside(module, get_be32(module, 16));
    layout.sample_array_offset = pointer_inside(module, get_be32(module, 24));
    layout.expansion_offset = pointer_inside(module, get_be32(module, 32));
    if (layout.song_offset && mmd2_up) layout.track_pans_offset = pointer_inside(module, get_be32(module, layout.song_offset + 524));
    if (layout.expansion_offset) {
        const uint32_t e = layout.expansion_offset;
        layout.annotation_offset = pointer_inside(module, get_be32(module, e + 12));
        layout.song_name_offset = pointer_inside(module, get_be32(module, e + 44));
        if (mmd2_up) {
            layout.mix_pointer_offset = pointer_inside(module, get_be32(module, e + 72));
            // Reached only with a non-zero pointer; from position 0 this would read the "MMD"
            // identifier itself as a list position.
            if (layout.mix_pointer_offset) layout.mix_tags_offset = pointer_inside(module, get_be32(module, layout.mix_pointer_offset));
        }
    }
    return layout;
}

std::vector<uint8_t> truncate_module(const std::vector<uint8_t>& module, size_t length)
{
    // A length beyond the end is cut to the module size and gives a full copy.
    return std::vector<uint8_t>(module.begin(), module.begin() + (long)(length < module.size() ? length : module.size()));
}

std::vector<uint8_t> patch_be32(const std::vector<uint8_t>& module, size_t offset, uint32_t value)
{
    // Works on a copy, so one intact module can serve for several damaged variants.
    std::vector<uint8_t> patched = module;
    put_be32(patched, offset, value);
    return patched;
}

std::vector<uint8_t> point_beyond_end(const std::vector<uint8_t>& module, size_t offset)
{
    // In a 1000-byte module the pointer becomes 5096, which med_module_layout then reports as 0.
    return patch_be32(module, offset, (uint32_t)module.size() + 4096);
}
