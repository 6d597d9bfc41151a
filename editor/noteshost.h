#pragma once

namespace qb {

// What the editor asks of the window behind it.
class NotesHost {
public:
    virtual ~NotesHost() = default;
    // Reloads the active group's note index and refreshes the list.
    virtual void FillTListView(bool IgnoreSearchActive) = 0;
};

} // namespace qb
