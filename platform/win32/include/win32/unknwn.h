// The component object base interface lives with the base types.
#pragma once

#include "base/unknwn.h"
