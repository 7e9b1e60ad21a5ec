// Writes the demo module: velloq_make_demo [output path], by default demo/quaverly-demo.mmd3
// (run it from the top of the source tree). The test suite checks that the committed file
// is exactly what this writes.
#include <stdio.h>

#include "support/demo_module.h"

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "demo/quaverly-demo.mmd3";
    if (!write_med_file(path, quaverly_demo_design())) {
        fprintf(stderr, "velloq_make_demo: cannot write %s\n", path);
        return 1;
    }
    printf("%s\n", path);
    return 0;
}
