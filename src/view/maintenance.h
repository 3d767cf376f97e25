// File maintenance of View/Edit: recovering every deleted record (after counting the deleted
// chain and building it anew, if asked), recomputing the calculated fields of every record and
// removing trailing blanks from every field of every record.
#pragma once

namespace vorn {

struct Session;

void undelete_all(Session& s);
void count_deleted_chain(Session& s);
void rebuild_deleted_chain(Session& s);
void recalculate_all(Session& s);
void remove_trailing_spaces(Session& s);

}  // namespace vorn
