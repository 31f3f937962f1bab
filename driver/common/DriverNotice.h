// Log lines written for a person rather than for a debugger: why a device
// did not start, why a stream got no filter, what was left out. Each starts
// with KX_DRIVER_NOTICE_PREFIX, so that a tool reading the log (the simulated
// PC's command line) can show them as they stand, one line each.
#pragma once

#define KX_DRIVER_NOTICE_PREFIX "KELVANEX: "

// DbgPrint with the prefix in front of `format` (a string literal).
#define KxNotice(format, ...) DbgPrint(KX_DRIVER_NOTICE_PREFIX format, ##__VA_ARGS__)
