#pragma once
#include <span>

#include "vorpel.h"

namespace vorpel {

struct StatusEntry {
    ViStatus code;        // driver status
    ViStatus visaStatus;  // the VISA status it stands for, 0 for the library's own conditions
    const char* message;
};

std::span<const StatusEntry> StatusTable();

}  // namespace vorpel
