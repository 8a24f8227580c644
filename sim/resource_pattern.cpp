#include "resource_pattern.h"

#include <cctype>

namespace sim {

namespace {

struct Atom {
    std::string_view text;  // the atom's own characters
    size_t length = 0;      // how many pattern characters it takes, quantifier excluded
    bool valid = false;
};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

Atom ReadAtom(std::string_view pattern) {
    Atom atom;
    if (pattern.empty() || pattern[0] == '*' || pattern[0] == '+') {
        return atom;
    }
    if (pattern[0] == '\\') {
        atom.length = pattern.size() >= 2 ? 2 : 0;
    } else if (pattern[0] == '[') {
        // A ']' right after '[' or '[^' belongs to the set.
        size_t close = pattern.size() > 1 && pattern[1] == '^' ? 2 : 1;
        close = pattern.find(']', close + 1);
        atom.length = close == std::string_view::npos ? 0 : close + 1;
    } else {
        atom.length = 1;
    }
    atom.text = pattern.substr(0, atom.length);
    atom.valid = atom.length > 0;
    return atom;
}

bool SetHolds(std::string_view set, char c) {
    for (size_t i = 0; i < set.size(); ++i) {
        if (i + 2 < set.size() && set[i + 1] == '-') {
            if (Lower(set[i]) <= c && c <= Lower(set[i + 2])) {
                return true;
            }
            i += 2;
        } else if (Lower(set[i]) == c) {
            return true;
        }
    }
    return false;
}

bool AtomMatches(const Atom& atom, char raw) {
    const char c = Lower(raw);
    switch (atom.text[0]) {
        case '?': return true;
        case '\\': return Lower(atom.text[1]) == c;
        case '[': {
            const bool negated = atom.text.size() > 2 && atom.text[1] == '^';
            const std::string_view set = atom.text.substr(negated ? 2 : 1, atom.text.size() - (negated ? 3 : 2));
            return SetHolds(set, c) != negated;
        }
        default: return Lower(atom.text[0]) == c;
    }
}

}  // namespace

bool MatchesResourcePattern(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) {
        return name.empty();
    }
    const Atom atom = ReadAtom(pattern);
    if (!atom.valid) {
        return false;
    }
    const char quantifier = atom.length < pattern.size() ? pattern[atom.length] : '\0';
    if (quantifier != '*' && quantifier != '+') {
        return !name.empty() && AtomMatches(atom, name[0]) &&
               MatchesResourcePattern(pattern.substr(atom.length), name.substr(1));
    }
    const std::string_view rest = pattern.substr(atom.length + 1);
    // Try every run length the atom can take, shortest first.
    size_t run = 0;
    while (true) {
        if ((quantifier == '*' || run >= 1) && MatchesResourcePattern(rest, name.substr(run))) {
            return true;
        }
        if (run >= name.size() || !AtomMatches(atom, name[run])) {
            return false;
        }
        ++run;
    }
}

}  // namespace sim
