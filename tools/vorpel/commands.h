#pragma once
// The tool's commands besides the demo.

namespace vorpel::tool {

// "vorpel explain STATUS...": prints the text of each driver status, one per
// line, without opening anything, so the failure of an open (which leaves no
// session to ask) can be explained. 0, or 2 when an argument is not a number.
int Explain(int count, char** statuses);

}  // namespace vorpel::tool
