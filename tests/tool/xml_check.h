#pragma once
// A small well-formedness check of XML text: one root element, every
// element closed in order, attributes quoted and not repeated, only the
// five predefined entities and numeric references. Enough to know that a
// browser will open an SVG the tool wrote.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorpel::tool::testing {

struct XmlCheck {
    bool wellFormed = false;
    std::string error;
    std::map<std::string, int> elements;  // element name -> how many
    std::map<std::string, int> classes;   // class attribute value -> how many
};

XmlCheck CheckXml(const std::string& text);

}  // namespace vorpel::tool::testing
