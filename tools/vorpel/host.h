#pragma once
// What the tool needs from the operating system where POSIX and Windows
// spell it differently: one declaration here, host_posix.cpp and
// host_windows.cpp behind it (the build takes the one for its system).
#include <cstdio>
#include <string>
#include <vector>

namespace vorpel::tool::host {

// Sets a variable in the environment of this process, where the library
// and the VISA library it loads read it.
void SetEnvironment(const char* name, const char* value);

// The folder of the running tool's program file; empty when unknown.
std::string ProgramFolder();

// Whether `c` separates folders in a path ("/", and "\" on Windows).
bool IsPathSeparator(char c);

// A shared library (a VISA library): its handle, or null with the loader's
// own words in `reason` (when given); its symbols; and closing it.
void* OpenLibrary(const std::string& path, std::string* reason);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

// The name of the system's own VISA library, loaded by the system's rules.
const char* SystemVisaLibrary();

// Where the simulated card that comes with the tool may lie beside it (the
// program's folder given), most likely first; none where it is not meant to
// stand in for the system's VISA.
std::vector<std::string> BundledSimulatedCards(const std::string& programFolder);

// How to name the simulated card's library in a hint.
const char* SimulatedCardHint();

// The file this user's simulated card is kept in between runs; empty when
// the system names no folder for it.
std::string PerUserSimStateFile();

// A descriptor that discards what is written to it; -1 (errno set) when
// none can be had.
int OpenNullDevice();

// Has `stream` deliver each line as it is written (or each write, where
// the C library has no line buffering).
void DeliverLines(FILE* stream);

}  // namespace vorpel::tool::host
