#pragma once
// Where the tool's own output goes, and where the library's trace lines go.
// The library prints its progress and trace lines (words written to pattern
// memory, settings applied) through the VORPEL_TRACE setting, on standard
// output by default. The tool keeps its own text on a copy of standard
// output and points file descriptor 1 where the library's lines belong, so
// they are hidden (or collected) whether or not the library honours
// VORPEL_TRACE.
#include <cstdio>
#include <string>

namespace vorpel::tool {

enum class TraceRoute {
    Hidden,  // VORPEL_TRACE=off, and standard output into the void
    Shown,   // the library's lines stay on standard output, mixed with the tool's
    ToFile,  // VORPEL_TRACE=stdout, and standard output into the open file `file`
};

// Once, before the first library call. False (and a message) when the
// route could not be set up; the tool then runs with the lines shown. The
// file for ToFile is the caller's to keep open and to close: the library
// writes to it by descriptor, so it needs no name (see "vorpel update").
bool RouteLibraryTrace(TraceRoute route, int file = -1);

// The tool's own output.
FILE* Out();

}  // namespace vorpel::tool
