#pragma once
// Files as a test puts them and as a person would see them afterwards, for
// checks that something was left exactly as it was.
#include <sys/types.h>

#include <string>

namespace vorpel::testing {

// The whole file, or "" when it cannot be read.
std::string Slurp(const std::string& path);

// Makes `path` a regular file holding `bytes`.
void PutFile(const std::string& path, const std::string& bytes);

// `head`, then zeros up to `size` bytes, without writing them.
void PutSparse(const std::string& path, const std::string& head, off_t size);

// What there is to see of `path` without following it: its kind and mode,
// identity, size and time of change, then a link's target or a digest of a
// small regular file's bytes ("nothing" when there is nothing).
std::string Snapshot(const std::string& path);

}  // namespace vorpel::testing
