// Trace logger: one trace file per module (program or library), switched on by
// the marker file "##Trace.###" in the current directory at the first call.
// Every module that links tvx_trace gets state of its own (hidden symbols), so a
// program and the client library in one process write two files. Calls are
// serialised; any thread may call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#define TVX_TRACE_API __attribute__((visibility("hidden")))

// Appends the text to the trace file; the first call decides whether tracing is on.
TVX_TRACE_API void TraceWrite(const char* text);
// "[hh:mm:ss.mmm] " of the current UTC time of day.
TVX_TRACE_API void TraceTimeStamp();
// "{ xx xx ... }" of at most the first 128 bytes; len <= 0 gives "{ }".
TVX_TRACE_API void TraceHexDump(const void* data, int len);

// True when tracing is on (decides on the first call like TraceWrite), so that
// callers can skip building texts that nobody will read.
TVX_TRACE_API bool TraceIsOn();

// One whole line: time stamp, tag, ": ", text, optional hex dump, "\r\n",
// written without another thread's pieces in between.
TVX_TRACE_API void TraceLine(std::string_view tag, std::string_view text);
TVX_TRACE_API void TraceLine(std::string_view tag, std::string_view text, const void* data, int len);

// The name of this module's trace file, empty while tracing is off.
TVX_TRACE_API std::string TraceFileName();
