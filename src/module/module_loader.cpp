// Not built yet.
#include "module/module_loader.h"

void init_loader_lock(void) {}
void delete_loader_lock(void) {}
