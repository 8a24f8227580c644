#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>

#include "host.h"

namespace vorpel::tool::host {

namespace {

// FormatMessage's words for a Windows error, without the trailing line end.
std::string SystemText(DWORD error) {
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
        --length;
    }
    return length > 0 ? std::string(text, length) : "error " + std::to_string(error);
}

}  // namespace

void SetEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) {
        return {};
    }
    const std::string text(path, length);
    const size_t separator = text.find_last_of("/\\");
    return separator == std::string::npos ? std::string{} : text.substr(0, separator);
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

void* OpenLibrary(const std::string& path, std::string* reason) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr && reason != nullptr) {
        *reason = SystemText(GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

const char* SystemVisaLibrary() { return sizeof(void*) == 8 ? "visa64.dll" : "visa32.dll"; }

// On Windows, the card's home, the tool uses the system's VISA unless told:
// the simulated card (sim\visa64.dll in the ZIP) has the standard VISA name,
// and must never be taken for the real one.
std::vector<std::string> BundledSimulatedCards(const std::string&) { return {}; }

const char* SimulatedCardHint() {
    return sizeof(void*) == 8 ? "sim\\visa64.dll (in the ZIP)" : "sim\\visa32.dll (in the ZIP)";
}

std::string PerUserSimStateFile() {
    const char* local = std::getenv("LOCALAPPDATA");
    return local != nullptr && local[0] != '\0' ? std::string(local) + "\\vorpel\\simcard.state" : std::string();
}

int OpenNullDevice() { return _open("NUL", _O_WRONLY | _O_NOINHERIT); }

// The C library here buffers lines as whole blocks: unbuffered instead.
void DeliverLines(FILE* stream) { setvbuf(stream, nullptr, _IONBF, 0); }

}  // namespace vorpel::tool::host
