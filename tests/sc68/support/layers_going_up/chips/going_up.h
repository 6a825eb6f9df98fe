// A chip that reaches up into the machine: what the layer check must refuse.
#include "machine/machine68.h"
