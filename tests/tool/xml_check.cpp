/*
 * Checks XML text for well-formedness in one forward pass over offset i, keeping a stack of open
 * element names and a flag for whether the root has started. Character data is checked for a stray
 * '>', for its entity references and for non-blank text outside the root. Each tag is read as a
 * name followed by double-quoted attributes, and a closing tag must match the top of the stack.
 * Element names and class values are counted as tags are accepted, and wellFormed is set only when
 * the end is reached with one root and nothing left open.
 */
#include "xml_check.h"

#include <cctype>

namespace vorpel::tool::testing {

namespace {

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.'; }

// Each '&' must reach a ';' and name amp, lt, gt, quot or apos, or '#' followed by at least one
// character: "&amp;" passes, "&#;" gives the name "#" and fails, and an '&' with no later ';'
// fails.
bool EntitiesSound(const std::string& text) {
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        const size_t end = text.find(';', at);
        if (end == std::string::npos) {
            return false;
        }
        const std::string name = text.substr(at + 1, end - at - 1);
        const bool numeric = name.size() > 1 && name[0] == '#';
        if (!numeric && name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos") {
            return false;
        }
    }
    return true;
}

}  // namespace

XmlCheck CheckXml(const std::string& text) {
    XmlCheck check;
    std::vector<std::string> open;
    bool rootSeen = false;
    size_t i = 0;
    // i still points at the start of the text run or tag being read, and the copy returned keeps
    // the counts gathered before the failure.
    auto fail = [&](const std::string& why) {
        check.error = why + " at offset " + std::to_string(i);
        return check;
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            const size_t next = text.find('<', i);
            const std::string chars = text.substr(i, next - i);
            if (chars.find('>') != std::string::npos || !EntitiesSound(chars)) {
                return fail("bad character data");
            }
            if (open.empty() && chars.find_first_not_of(" \t\r\n") != std::string::npos) {
                return fail("text outside the root");
            }
            i = next == std::string::npos ? text.size() : next;
            continue;
        }
        if (text.compare(i, 2, "<?") == 0) {
            const size_t end = text.find("?>", i);
            if (end == std::string::npos || rootSeen) {
                return fail("bad declaration");
            }
            i = end + 2;
            continue;
        }
        const bool closing = text.compare(i, 2, "</") == 0;
        size_t j = i + (closing ? 2 : 1);
        const size_t nameStart = j;
        while (j < text.size() && NameChar(text[j])) {
            ++j;
        }
        const std::string name = text.substr(nameStart, j - nameStart);
        if (name.empty()) {
            return fail("element without a name");
        }
        std::set<std::string> attributes;
        while (true) {
            while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) {
                ++j;
            }
            if (j >= text.size()) {
                return fail("unclosed tag");
            }
            if (text[j] == '>' || text.compare(j, 2, "/>") == 0) {
                break;
            }
            const size_t attrStart = j;
            while (j < text.size() && NameChar(text[j])) {
                ++j;
            }
            const std::string attr = text.substr(attrStart, j - attrStart);
            // An attribute must be written name=" with no space around '=', and closing tags take
            // no attributes; the j + 1 test keeps text[j + 1] inside the text.
            if (closing || attr.empty() || j + 1 >= text.size() || text[j] != '=' || text[j + 1] != '"') {
                return fail("bad attribute in <" + name + ">");
            }
            const size_t valueEnd = text.find('"', j + 2);
            if (valueEnd == std::string::npos) {
                return fail("unclosed attribute value");
            }
            const std::string value = text.substr(j + 2, valueEnd - j - 2);
            if (value.find('<') != std::string::npos || !EntitiesSound(value) || !attributes.insert(attr).second) {
                return fail("bad attribute value in <" + name + ">");
            }
            // The whole value is one key, so class="a b" is counted under "a b".
            if (attr == "class") {
                ++check.classes[value];
            }
            j = valueEnd + 1;
        }
        const bool selfClosing = text[j] == '/';
        i = j + (selfClosing ? 2 : 1);
        if (closing) {
            // Only the innermost open element may close, so "<a><b></a>" fails at "</a>".
            if (open.empty() || open.back() != name) {
                return fail("</" + name + "> closes nothing open");
            }
            open.pop_back();
            continue;
        }
        if (open.empty() && rootSeen) {
            return fail("a second root element");
        }
        rootSeen = true;
        ++check.elements[name];
        if (!selfClosing) {
            open.push_back(name);
        }
    }
    if (!rootSeen || !open.empty()) {
        // open.back() is read only when a root was seen, and the condition then means open is not
        // empty; it names the innermost unclosed element.
        return fail(rootSeen ? "<" + open.back() + "> never closed" : "no root element");
    }
    check.wellFormed = true;
    return check;
}

}  // namespace vorpel::tool::testing
