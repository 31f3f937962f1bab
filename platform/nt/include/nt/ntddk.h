// Everything a kernel-mode driver of this project includes.
#pragma once

#include "nt/ntdef.h"
#include "nt/rtl.h"
#include "nt/ke.h"
#include "nt/ex.h"
#include "nt/ob.h"
#include "nt/ps.h"
#include "nt/dbg.h"
#include "nt/verifier.h"
#include "nt/sim.h"
#if __has_include("nt/io.h")
#include "nt/io.h"
#endif
#if __has_include("nt/zw.h")
#include "nt/zw.h"
#endif
#if __has_include("nt/pnp.h")
#include "nt/pnp.h"
#endif
