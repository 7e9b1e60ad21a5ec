// Placeholder until the writer lands.
#include "support/med_writer.h"
